#include "xboard/xboard_front_end.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "io/line_input.h"
#include "core/constant_table.h"
#include "core/zk_assert.h"
#include "full/strength_level.h"
#include "full/wdl.h"
#include "movegen/attacks.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"
#include "search/clock_budget.h"
#include "search/engine_options.h"

namespace {

// The first feature line names the additions and holds the negotiation open; the second, the
// engine's original line, ends it with done=1.
const char* const FEATURES_FIRST = "feature done=0 myname=\"Zelkora\" ping=1 setboard=1 analyze=1";
const char* const FEATURES = "feature playother=1 colors=0 done=1 sigint=0 sigterm=0";
// The full engine also takes the table size and the thread count from the interface, plays
// Chess960,
const char* const FULL_FEATURES = " memory=1 smp=1 variants=\"normal,fischerandom\"";
// and its strength levels as options of the interface (full/strength_level.h), one line each.
std::vector<std::string> full_option_features() {
  const std::string elo = std::to_string(full::STRENGTH_LEVEL::MAX_ELO);
  return {std::string("feature option=\"") + engine_option::LIMIT_STRENGTH + " -check 0\"",
          std::string("feature option=\"") + engine_option::ELO + " -spin " + elo + " " +
              std::to_string(full::STRENGTH_LEVEL::MIN_ELO) + " " + elo + "\""};
}

// Informational commands: accepted without a reply or a log line of their own.
const char* const QUIET[] = {"hard", "easy", "random", "computer", "name", "rating", "ics", "accepted", "rejected"};

bool is_blank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

bool is_quiet(const std::string& cmd) {
  return std::find_if(std::begin(QUIET), std::end(QUIET), [&](const char* word) { return cmd == word; }) !=
         std::end(QUIET);
}

bool is_quit(const std::string& cmd) { return cmd == "q" || cmd == "quit"; }

// Castling as the protocol writes it in Chess960.
bool is_castling_text(const std::string& cmd) { return cmd == "O-O" || cmd == "O-O-O"; }

// Lines that drop a running move search when nothing waits before them: they act on the game as it
// stood before the search.
bool is_drop(const std::string& cmd) {
  return cmd == "force" || cmd == "new" || cmd == "setboard" || cmd == "undo" || cmd == "remove";
}

// Lines that change nothing a running search uses and get no reply (post and nopost take effect at
// the next search): they are handled while the engine thinks, so that a "?", "result" or quit
// after them still acts at once.
bool is_beside_search(const std::string& cmd) {
  return cmd == "post" || cmd == "nopost" || cmd == "." || is_quiet(cmd);
}

// The first word of text.
std::string first_word(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  return word;
}

// The command word of a line: its first run of non-blank characters.
std::string command_word(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  std::size_t end = i;
  while (end < line.size() && !is_blank(line[end])) ++end;
  return line.substr(i, end - i);
}

}  // namespace

CLI::CLI(const PARAM& param, std::istream& input, std::ostream& output, std::ostream& log)
    : m_param(param),
      m_input(input),
      m_force(false),
      m_has_position(false),
      m_output_target(output),
      m_log_target(log),
      m_output(m_output_target),
      m_log(m_log_target),
      m_search_output(m_output_target),
      m_search_log(m_log_target),
      m_reader_log(m_log_target),
      m_session(m_search_log, param.m_trace),
      m_full(param.m_engine_full),
      m_post(false),
      m_analysing(false),
      m_settled(true),
      m_line_time(),
      m_level(),
      m_has_level(false),
      m_has_time(false),
      m_time_left_ms(0),
      m_move_time_ms(0),
      m_depth_limit(0),
      m_move_owed(false),
      m_scanned(0),
      m_scanned_analyze(false) {
  if (m_full) {
    m_session.set_engine(GAME_SESSION::FULL);
    m_session.set_engine_option(engine_option::HASH, std::to_string(param.m_hash_mb));
    m_session.set_engine_option(engine_option::THREADS, std::to_string(param.m_threads));
  }
}

void CLI::run() {
  m_log << "seed = " << m_param.m_seed << std::endl;
  m_reader = std::thread(&CLI::read_input, this);
  INPUT_LINE input;
  while (next_line(input)) {
    m_line = std::move(input.m_text);
    m_line_time = input.m_time;
    split_line();
    meet_search();
    m_log << "***" << m_cmd << " --- " << m_arg << std::endl;

    if (m_cmd == "exit" && m_analysing) {
      m_analysing = false;
    } else if (m_cmd == "exit" || is_quit(m_cmd)) {
      end_process();
    } else if (m_cmd == "xboard" || m_cmd == "." || m_cmd == "?" || is_quiet(m_cmd)) {
      // "?" has done its work while the engine thought; "." asks for nothing this engine reports.
    } else if (m_cmd == "protover") {
      m_output << FEATURES_FIRST << (m_full ? FULL_FEATURES : "") << std::endl;
      if (m_full)
        for (const std::string& line : full_option_features()) m_output << line << std::endl;
      m_output << FEATURES << std::endl;
    } else if (m_cmd == "new") {
      cmd_new();
    } else if (m_cmd == "setboard") {
      cmd_setboard();
    } else if (m_cmd == "variant" && m_full && (first_word(m_arg) == "fischerandom" || first_word(m_arg) == "normal")) {
      // Comes after "new": the start position stays, only the rules of castling change.
      m_session.set_chess960(first_word(m_arg) == "fischerandom");
      m_log << "variant: " << first_word(m_arg) << std::endl;
    } else if (m_cmd == "variant") {
      m_log << "Not supported: " << m_cmd << std::endl;
    } else if (m_cmd == "time" || m_cmd == "otim" || m_cmd == "level" || m_cmd == "st" || m_cmd == "sd") {
      cmd_clock();
    } else if (m_cmd == "post" || m_cmd == "nopost") {
      m_post = m_cmd == "post";
    } else if (m_full && (m_cmd == "memory" || m_cmd == "cores")) {
      cmd_engine_option();
    } else if (m_full && m_cmd == "option") {
      cmd_option();
    } else if (m_cmd == "ping") {
      m_output << "pong " << m_arg << std::endl;
    } else if (m_cmd == "force") {
      m_force = true;
    } else if (m_cmd == "result") {
      m_analysing = false;
      m_force = true;
    } else if (m_cmd == "undo") {
      cmd_undo();
    } else if (m_cmd == "remove") {
      if (cmd_undo()) cmd_undo();
    } else if (m_cmd == "go") {
      cmd_go();
    } else if (m_cmd == "playother") {
      // The engine takes the side not on move: it answers the opponent's next move.
      m_analysing = false;
      m_force = false;
    } else if (m_cmd == "analyze") {
      if (m_has_position)
        m_analysing = true;
      else
        m_output << "Error (no position): " << m_cmd << std::endl;
    } else if (!cmd_parse_move()) {
      m_log << "UNKNOWN" << std::endl;
    }
    // An analysis stopped for this line goes on from the position it left.
    if (m_analysing && !m_session.is_searching()) start_analysis();
  }
  // The engine move in progress was made (the full engine's cut short) before the end of input
  // came up; an analysis just ends.
  if (m_analysing) m_session.stop();
  m_session.wait();
  m_reader.join();
}

void CLI::read_input() {
  while (m_input.good()) {
    INPUT_LINE line;
    line.m_text = read_command_line(m_input, m_reader_log);
    line.m_time = SEARCH_LIMITS::CLOCK::now();
    line.m_word = command_word(line.m_text);
    {
      std::lock_guard<std::mutex> lock(m_queue_mutex);
      m_queue.push_back(std::move(line));
    }
    m_queue_changed.notify_all();
  }
  INPUT_LINE end;
  end.m_end = true;
  {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    m_queue.push_back(std::move(end));
  }
  m_queue_changed.notify_all();
}

bool CLI::next_line(INPUT_LINE& line) {
  std::unique_lock<std::mutex> lock(m_queue_mutex);
  for (;;) {
    if (!m_move_owed) {
      if (m_queue.empty()) {
        m_queue_changed.wait(lock);
        continue;
      }
      line = std::move(m_queue.front());
      m_queue.pop_front();
      return !line.m_end;
    }
    // The engine thinks on its own move.
    // 1. The head of the queue: a line beside the search, or one that drops it, goes first (a "?"
    //    behind "remove" and a move is meant for the search the move starts).
    if (!m_queue.empty() && !m_queue.front().m_end) {
      const std::string& word = m_queue.front().m_word;
      if (is_beside_search(word)) {
        line = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_scanned > 0) --m_scanned;
        return true;
      }
      if (is_drop(word)) {
        const std::string text = m_queue.front().m_text;
        lock.unlock();
        drop_search(text);
        lock.lock();
        continue;
      }
    }
    // 2. The head waits for the move. Behind it "?", "result" and the quit commands act at once.
    //    Lines looked at before for this search hold none of them.
    bool dropped = false;
    while (m_scanned < m_queue.size() && !m_queue[m_scanned].m_end) {
      const std::string& word = m_queue[m_scanned].m_word;
      if (word == "analyze") m_scanned_analyze = true;
      if (word == "?" || is_quit(word) || (word == "exit" && !m_scanned_analyze)) {
        line = std::move(m_queue[m_scanned]);
        m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(m_scanned));
        return true;
      }
      if (word == "result") {
        // The search goes without a move; the line itself comes in its turn.
        const std::string text = m_queue[m_scanned].m_text;
        lock.unlock();
        drop_search(text);
        lock.lock();
        dropped = true;
        break;
      }
      ++m_scanned;
    }
    if (dropped) continue;
    // 3. The end of input, with the full engine: nobody is left to wait for a long think, so the
    //    move in progress is made at once, as after "?" (the end itself comes once the move is
    //    out). The classic engine's move is still searched to its end, as input piped to it
    //    expects.
    if (m_full && m_scanned < m_queue.size() && m_queue[m_scanned].m_end) {
      lock.unlock();
      m_session.stop();
      lock.lock();
      if (!m_move_owed) continue;
    }
    m_queue_changed.wait(lock);
  }
}

void CLI::drop_search(const std::string& why) {
  if (!m_settled.exchange(true)) m_log << "search dropped for: " << why << std::endl;
  m_session.stop();
  m_session.wait();
}

void CLI::split_line() {
  std::size_t i = 0;
  while (i < m_line.size() && is_blank(m_line[i])) ++i;
  std::size_t end = i;
  while (end < m_line.size() && !is_blank(m_line[end])) ++end;
  m_cmd = m_line.substr(i, end - i);
  while (end < m_line.size() && is_blank(m_line[end])) ++end;
  m_arg = m_line.substr(end);
}

void CLI::meet_search() {
  if (!m_session.is_searching()) return;
  if (m_analysing) {
    MOVE form = MOVE();
    const bool changes_position = m_cmd == "undo" || m_cmd == "remove" || m_cmd == "new" || m_cmd == "setboard" ||
                                  (m_full && (m_cmd == "memory" || m_cmd == "cores" || m_cmd == "option")) ||
                                  parse_coordinate_text(m_cmd, false, form) || is_castling_text(m_cmd);
    const bool leaves = m_cmd == "exit" || m_cmd == "go" || m_cmd == "playother" || m_cmd == "result";
    if (changes_position || leaves) {
      m_session.stop();
      m_session.wait();
    }
    return;  // anything else is handled beside the analysis (quit commands stop it themselves)
  }
  if (m_cmd == "?") {
    m_session.stop();  // the search thread makes the move
  } else if (m_cmd == "result") {
    end_search();
  } else if (!is_quit(m_cmd) && m_cmd != "exit" && !is_beside_search(m_cmd)) {
    m_session.wait();
  }
}

void CLI::cmd_engine_option() {
  long value = 0;
  if (!xboard_time::read_integer(first_word(m_arg), value) || value < 1) {
    m_output << "Error (bad arguments): " << m_cmd << std::endl;
    return;
  }
  const long most = m_cmd == "memory" ? PARAM::MAX_HASH_MB : PARAM::MAX_THREADS;
  const std::string used = std::to_string(std::min(value, most));
  const std::string message =
      m_session.set_engine_option(m_cmd == "memory" ? engine_option::HASH : engine_option::THREADS, used);
  m_log << m_cmd << ": " << used << (message.empty() ? "" : "; ") << message << std::endl;
}

void CLI::cmd_option() {
  // "option NAME=VALUE", as the feature lines announced: a check is 0 or 1, a spin a whole number
  // (clamped to its range).
  const std::size_t equals = m_arg.find('=');
  std::string name = m_arg.substr(0, equals);
  while (!name.empty() && is_blank(name.back())) name.pop_back();
  const std::string value = equals == std::string::npos ? std::string() : first_word(m_arg.substr(equals + 1));
  long n = 0;
  const bool number = xboard_time::read_integer(value, n);
  std::string engine_value;
  if (name == engine_option::LIMIT_STRENGTH && number && (n == 0 || n == 1)) {
    engine_value = n == 1 ? "true" : "false";
  } else if (name == engine_option::ELO && number) {
    engine_value = std::to_string(std::min<long>(std::max<long>(n, full::STRENGTH_LEVEL::MIN_ELO), full::STRENGTH_LEVEL::MAX_ELO));
  } else {
    m_output << "Error (bad arguments): " << m_cmd << std::endl;
    return;
  }
  const std::string message = m_session.set_engine_option(name, engine_value);
  m_log << "option: " << name << "=" << engine_value << (message.empty() ? "" : "; ") << message << std::endl;
}

void CLI::cmd_new() {
  if (m_full) m_session.new_game();
  m_session.set_chess960(false);  // "new" is standard chess; "variant" may follow
  m_session.set_start();
  m_has_position = true;
  // A new game: the clocks start again from the time control, and the depth limit goes.
  m_time_left_ms = m_level.m_base_ms;
  m_has_time = m_has_level;
  m_depth_limit = 0;
  begin_game("new: ");
}

void CLI::cmd_setboard() {
  if (!m_session.set_fen(m_arg)) {
    m_log << "setboard: illegal position" << std::endl;
    m_output << "tellusererror Illegal position" << std::endl;
    return;
  }
  m_has_position = true;
  begin_game("setboard: ");
}

void CLI::begin_game(const char* label) {
  // A new history: the table of reached positions counts this game.
  m_reached.clear();
  m_log << label << std::endl;
  m_session.board().show_board(m_log);
  m_log << std::endl;
}

bool CLI::cmd_undo() {
  if (!m_has_position) {
    m_output << "Error (no position): " << m_cmd << std::endl;
    return false;
  }
  // The table of reached positions keeps its counts.
  if (!m_session.undo()) {
    m_log << "UNDO: nothing to undo" << std::endl;
    return false;
  }
  m_log << "UNDO: ";
  m_session.board().show_board(m_log);
  m_log << std::endl;
  return true;
}

void CLI::cmd_go() {
  if (!m_has_position) {
    m_output << "Error (no position): " << m_cmd << std::endl;
    return;
  }
  m_analysing = false;
  m_force = false;
  tell_move();
}

void CLI::cmd_clock() {
  long value = 0;
  bool ok = true;
  if (m_cmd == "level") {
    ok = xboard_time::read_level(m_arg, m_level);
    if (ok) {
      // The last of "level" and "st" decides.
      m_move_time_ms = 0;
      m_has_level = m_has_time = true;
      m_time_left_ms = m_level.m_base_ms;
    }
  } else if (m_cmd == "st") {
    ok = xboard_time::read_seconds(first_word(m_arg), value);
    if (ok) m_move_time_ms = value;
  } else if (m_cmd == "sd") {
    ok = xboard_time::read_integer(first_word(m_arg), value);
    if (ok) m_depth_limit = std::max(value, 1L);
  } else if (m_cmd == "time") {
    // Centiseconds; negative once the flag has fallen.
    ok = xboard_time::read_integer(first_word(m_arg), value);
    if (ok) {
      m_has_time = true;
      m_time_left_ms = value > xboard_time::MAX_MS / 10 ? xboard_time::MAX_MS : value * 10;
    }
  } else {
    // "otim": the opponent's clock plays no part in the budget, but it must have the form.
    ok = xboard_time::read_integer(first_word(m_arg), value);
  }
  // "time" and "otim" were always taken without a reply, whatever their text: a malformed one still
  // gets none (and changes nothing); the newer clock commands say that they were refused.
  const bool always_silent = m_cmd == "time" || m_cmd == "otim";
  if (!ok && !always_silent) m_output << "Error (bad arguments): " << m_cmd << std::endl;
}

bool CLI::cmd_parse_move() {
  const BOARD board = m_session.board();
  MOVE parsed = MOVE();
  const bool chess960 = m_session.chess960();
  const bool castling_text = chess960 && is_castling_text(m_cmd);
  if (!castling_text && !parse_coordinate_text(m_cmd, m_has_position && board.m_color == D, parsed)) return false;
  if (!m_has_position) {
    m_output << "Illegal move (no position): " << m_cmd << std::endl;
    return true;
  }

  const MOVE_MAKER legal(board);
  // In Chess960 castling is O-O / O-O-O or the king taking its rook.
  const MOVE move = castling_text ? board.parse_SAN(m_cmd) : read_coordinate_move(board, legal, m_cmd, chess960);
  const unsigned i = move.empty() ? legal.m_count : legal.index_of(move);
  if (i == legal.m_count) {
    m_log << "rejected move " << " " << m_cmd << std::endl;
    board.show_board(m_log);
    m_log << std::endl;
    m_output << "Illegal move: " << m_cmd << std::endl;
    return true;
  }

  m_log << "opponent move made: " << legal.move(i) << std::endl;
  legal.board(i).show_board(m_log);
  m_log << std::endl;
  const bool played = m_session.play(legal.move(i));
  ZK_ASSERT(played);
  record_position(m_log);
  if (!m_force && !m_analysing) tell_move();
  return true;
}

void CLI::tell_move() {
  m_log << "CLI::tell_move() " << std::endl;
  const BOARD board = m_session.board();
  const MOVE_MAKER legal(board);
  if (legal.m_count == 0) {
    if (board.king_attacked()) {
      // The side to move is checkmated: the other colour wins.
      m_output << (board.m_color == L ? "RESULT 0-1" : "RESULT 1-0") << std::endl;
      m_log << "I lost" << std::endl;
    } else {
      m_output << "RESULT 1/2-1/2" << std::endl;
      m_log << "I have no legal moves" << std::endl;
    }
    return;
  }

  SEARCH_REPORT_SINK sink;
  if (m_post) sink = [this](const SEARCH_REPORT& report) { post_thinking(report); };
  // The search before this one has answered; its thread only has to end.
  m_session.wait();
  m_think_root = board;
  m_think_castling = castling_text();
  m_settled = false;
  {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    m_move_owed = true;
    m_scanned = 0;
    m_scanned_analyze = false;
  }
  const bool started = m_session.start(move_limits(), sink, [this](MOVE best, const BOARD& root) {
    if (!m_settled.exchange(true)) finish_move(best, root);
    {
      std::lock_guard<std::mutex> lock(m_queue_mutex);
      m_move_owed = false;
    }
    m_queue_changed.notify_all();
  });
  ZK_ASSERT(started);
}

void CLI::finish_move(MOVE best, const BOARD& root) {
  const MOVE_MAKER legal(root);
  const unsigned i = legal.index_of(best);
  if (i == legal.m_count) {
    // Only a search with no depth to run ends without a move; the command line refuses that.
    if (best.empty()) {
      m_search_output << "Error (no move found): go" << std::endl;
      return;
    }
    ZK_ASSERT(0);
  }

  const std::string text = move_text(root, legal.move(i), castling_text());
  m_search_output << "move " << text << std::endl;
  const bool played = m_session.play(legal.move(i));
  ZK_ASSERT(played);
  record_position(m_search_log);
  m_search_log << "My move: " << text << std::endl;
  legal.board(i).show_board(m_search_log);
  m_search_log << std::endl;
}

SEARCH_LIMITS CLI::move_limits() const {
  SEARCH_LIMITS limits;
  if (m_full) {
    // The full engine plays by the clock: a depth cap only from --max_depth or "sd".
    long cap = m_param.m_max_depth_given ? m_param.m_max_depth : 0;
    if (m_depth_limit > 0) cap = cap == 0 ? m_depth_limit : std::min(cap, m_depth_limit);
    limits.m_max_depth = static_cast<int>(std::min<long>(cap, MAX_PV_LENGTH - 1));
    limits.m_min_depth = 1;
  } else {
    // The command line's depths, the upper one lowered by "sd" (but never below 2).
    limits.m_max_depth = m_param.m_max_depth;
    if (m_depth_limit > 0) limits.m_max_depth = static_cast<int>(std::min<long>(limits.m_max_depth, std::max(m_depth_limit, 2L)));
    limits.m_min_depth = std::min(m_param.m_min_depth, limits.m_max_depth);
  }
  limits.m_start = m_line_time;
  if (m_move_time_ms > 0) {
    CLOCK_BUDGET::for_move_time(m_move_time_ms).apply(limits);
  } else if (m_has_time) {
    // Moves to the next time control: what is left of the engine's session of m_moves_per_session.
    int moves_to_go = 0;
    if (m_level.m_moves_per_session > 0) {
      const int made = static_cast<int>(m_session.ply_count() / 2);
      moves_to_go = m_level.m_moves_per_session - made % m_level.m_moves_per_session;
    }
    xboard_time::clock_limits(m_time_left_ms, m_level.m_increment_ms, moves_to_go, limits);
  }
  return limits;
}

void CLI::start_analysis() {
  SEARCH_LIMITS limits;
  limits.m_min_depth = m_param.m_min_depth;
  limits.m_infinite = true;
  m_session.wait();
  m_think_root = m_session.board();
  m_think_castling = castling_text();
  const bool started = m_session.start(
      limits, [this](const SEARCH_REPORT& report) { post_thinking(report); },
      GAME_SESSION::DONE_CALLBACK());
  ZK_ASSERT(started);
}

CASTLING_TEXT CLI::castling_text() const {
  return m_session.chess960() ? CASTLING_TEXT::O_O : CASTLING_TEXT::KING_TARGET;
}

void CLI::post_thinking(const SEARCH_REPORT& report) {
  // Completed iterations only: the depth a line shows is then one the search finished, which is
  // what a GUI records with the move.
  if (report.m_complete)
    m_search_output << thinking_line(report, m_think_root, m_think_castling, m_session.engine_kind() == GAME_SESSION::FULL)
                    << std::endl;
}

std::string CLI::thinking_line(const SEARCH_REPORT& report, bool normalised) {
  return thinking_line(report, BOARD(), CASTLING_TEXT::KING_TARGET, normalised);
}

std::string CLI::thinking_line(const SEARCH_REPORT& report, const BOARD& root, CASTLING_TEXT castling, bool normalised) {
  std::ostringstream line;
  line << report.m_depth << ' ';
  if (report.m_mate > 0)
    line << 100000 + report.m_mate;
  else if (report.m_mate < 0)
    line << -100000 + report.m_mate;
  else
    line << (normalised ? full::WDL_MODEL().normalised_cp(report.score_cp()) : report.score_cp());
  line << ' ' << report.m_elapsed_ms / 10 << ' ' << report.m_nodes << ' ' << report.pv_text(root, castling);
  return line.str();
}

void CLI::record_position(std::ostream& log) {
  const bb_t key = m_session.board().zobrist_hash(CONSTANT_TABLE::random_values);
  ++m_reached[key];
  log << "rpt: " << m_reached.size() << " " << m_session.board().fen() << std::endl;
}

void CLI::end_search() {
  m_settled = true;
  m_session.stop();
  m_session.wait();
}

void CLI::end_process() {
  end_search();
  m_session.join();
  // The reader may be blocked on the input for good; it ends with the process.
  m_reader.detach();
  m_output.flush();
  m_log.flush();
  m_search_output.flush();
  m_search_log.flush();
  std::exit(0);
}
