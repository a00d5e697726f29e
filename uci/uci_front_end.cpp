#include "uci/uci_front_end.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <sstream>
#include <utility>

#include "core/zk_assert.h"
#include "full/bench.h"
#include "full/describe.h"
#include "full/strength_level.h"
#include "full/wdl.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"
#include "search/clock_budget.h"
#include "search/engine_options.h"

namespace {

using CLOCK = SEARCH_LIMITS::CLOCK;

constexpr int LEAST_DEPTH = 2;  // the search's first iteration is never shallower
constexpr int DEEPEST_DEPTH = SEARCH_LIMITS::MAX_SEARCH_DEPTH;
constexpr int FULL_DEEPEST_DEPTH = MAX_PV_LENGTH - 1;  // the full engine's deepest iteration
constexpr int MAX_MULTI_PV = 32;
const char* const EMPTY_STRING_OPTION = "<empty>";
constexpr std::int64_t MAX_MOVE_OVERHEAD_MS = 5000;
constexpr std::int64_t MAX_PERFT_DEPTH = 20;

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int clamp_depth(std::int64_t depth) {
  return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(depth, LEAST_DEPTH), DEEPEST_DEPTH));
}

// A whole word of an optional sign and digits, saturated at the 64-bit range.
bool parse_number(const std::string& word, std::int64_t& value) {
  const bool signed_word = !word.empty() && (word[0] == '-' || word[0] == '+');
  std::size_t i = signed_word ? 1 : 0;
  if (i == word.size()) return false;
  std::int64_t n = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    const int digit = word[i] - '0';
    n = n > (INT64_MAX - digit) / 10 ? INT64_MAX : n * 10 + digit;
  }
  value = signed_word && word[0] == '-' ? -n : n;
  return true;
}

std::string join(const std::vector<std::string>& words, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t i = first; i < last && i < words.size(); ++i) {
    if (!text.empty()) text += ' ';
    text += words[i];
  }
  return text;
}

// The text of line from its word number index (counted as split_words counts them) to its end, the
// blanks inside kept and the trailing ones dropped.
std::string text_from_word(const std::string& line, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t w = 0;; ++w) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (w == index || i == line.size()) break;
    while (i < line.size() && !is_blank(line[i])) ++i;
  }
  std::size_t end = line.size();
  while (end > i && is_blank(line[end - 1])) --end;
  return line.substr(i, end - i);
}

}  // namespace

std::string quote_input(const std::string& text) {
  // Input echoed in an info line: control bytes (and bytes past ASCII, which need not form UTF-8)
  // would reach the interface raw, and a line of megabytes would come back whole.
  static const char HEX[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool plain = byte >= 0x20 && byte < 0x7f;
    if (out.size() + (plain ? 1 : 4) > MAX_QUOTED_LENGTH) return out + "...";
    if (plain) {
      out += c;
    } else {
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    }
  }
  return out;
}

namespace {

bool is_command(const std::string& word) {
  static const char* const COMMANDS[] = {"uci",  "debug", "isready", "setoption", "register", "ucinewgame",
                                         "position", "go", "stop", "ponderhit", "quit", "legalmoves",
                                         "bench", "d", "eval"};
  return std::any_of(std::begin(COMMANDS), std::end(COMMANDS), [&](const char* c) { return word == c; });
}

// The go keywords and whether each takes a number.
struct GO_KEYWORD {
  const char* word;
  std::int64_t UCI_GO::*value;  // null for the flags and searchmoves
  bool is_time;                 // milliseconds, capped at UCI_GO::MAX_TIME_MS
};
const GO_KEYWORD GO_KEYWORDS[] = {
    {"wtime", &UCI_GO::m_wtime, true},
    {"btime", &UCI_GO::m_btime, true},
    {"winc", &UCI_GO::m_winc, true},
    {"binc", &UCI_GO::m_binc, true},
    {"movestogo", &UCI_GO::m_movestogo, false},
    {"movetime", &UCI_GO::m_movetime, true},
    {"depth", &UCI_GO::m_depth, false},
    {"nodes", &UCI_GO::m_nodes, false},
    {"mate", &UCI_GO::m_mate, false},
    {"infinite", nullptr, false},
    {"ponder", nullptr, false},
    {"searchmoves", nullptr, false},
};

const GO_KEYWORD* go_keyword(const std::string& word) {
  for (const GO_KEYWORD& k : GO_KEYWORDS)
    if (word == k.word) return &k;
  return nullptr;
}

constexpr int MAX_BENCH_DEPTH = 30;

std::string describe_board(const BOARD& board) {
  std::ostringstream text;
  full::write_board(text, board);
  return text.str();
}

std::string describe_evaluation(const BOARD& board, const full::FULL_ENGINE& engine) {
  std::ostringstream text;
  full::write_evaluation(text, board, engine);
  return text.str();
}

}  // namespace

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::size_t command_at(const std::vector<std::string>& words) {
  std::size_t at = 0;
  while (at < words.size() && !is_command(words[at])) ++at;
  return at;
}

UCI_GO parse_go(const std::vector<std::string>& words) {
  UCI_GO go;
  bool in_searchmoves = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const GO_KEYWORD* keyword = go_keyword(words[i]);
    if (keyword == nullptr) {
      (in_searchmoves ? go.m_searchmoves : go.m_ignored).push_back(words[i]);
      continue;
    }
    in_searchmoves = false;
    if (keyword->value != nullptr) {
      std::int64_t n = 0;
      if (i + 1 < words.size() && parse_number(words[i + 1], n)) {
        n = std::max<std::int64_t>(n, 0);
        if (keyword->is_time) n = std::min(n, UCI_GO::MAX_TIME_MS);
        go.*(keyword->value) = n;
        ++i;
      } else {
        go.m_ignored.push_back(words[i]);
      }
    } else if (words[i] == "infinite") {
      go.m_infinite = true;
    } else if (words[i] == "ponder") {
      go.m_ponder = true;
    } else {
      in_searchmoves = true;
    }
  }
  return go;
}

UCI::UCI(const PARAM& param, std::istream& input, std::ostream& output, std::ostream* log)
    : m_input(input),
      m_output(output),
      m_log(log),
      m_driver_out(nullptr),
      // Trace lines go to standard output, the protocol's channel: the UCI front end runs without.
      m_session(m_driver_out, -1),
      m_default_min_depth(clamp_depth(param.m_min_depth)),
      m_default_max_depth(clamp_depth(param.m_max_depth)),
      m_max_depth_given(param.m_max_depth_given),
      m_min_depth(m_default_min_depth),
      m_max_depth(m_default_max_depth),
      m_max_depth_set(m_max_depth_given),
      m_own_book(!param.m_ogdb_file.empty()),
      m_book_file(param.m_ogdb_file),
      m_move_overhead(CLOCK_BUDGET::LATENCY_MS),
      m_ponder_flag(false),
      m_pondering(false),
      m_have_report(false) {
  m_book.m_table.swap(THE_OGDB.m_table);
  // The UCI mode plays with the full engine unless the command line chose the classic one.
  m_session.set_engine(param.m_engine_given && !param.m_engine_full ? GAME_SESSION::CLASSIC : GAME_SESSION::FULL);
  m_default_hash_mb = param.m_hash_mb;
  m_default_threads = param.m_threads;
  m_session.set_engine_option(engine_option::HASH, std::to_string(param.m_hash_mb));
  m_session.set_engine_option(engine_option::THREADS, std::to_string(param.m_threads));
}

UCI::~UCI() {
  // The callbacks of a running search use the members below the session: end it first.
  finish_search();
  THE_OGDB.m_table.swap(m_book.m_table);
}

int UCI::run() {
  std::string line;
  while (std::getline(m_input, line)) {
    if (!handle(line)) return 0;
  }
  // The end of input: nobody is left to wait for a long search, so the running one stops as at
  // "stop" and answers.
  finish_search();
  return 0;
}

bool UCI::handle(const std::string& line) {
  if (m_log != nullptr) {
    std::lock_guard<std::mutex> lock(m_out_mutex);
    *m_log << "> " << line << std::endl;
  }
  const std::vector<std::string> words = split_words(line);
  // Unknown words before the command are skipped, as the protocol asks.
  const std::size_t at = command_at(words);
  if (at > 0) info_string("ignored: " + quote_input(join(words, 0, at)));
  if (at == words.size()) return true;

  const std::string& command = words[at];
  const std::size_t first = at + 1;
  const std::string rest = join(words, first, words.size());
  auto no_arguments = [&]() {
    if (!rest.empty()) info_string("ignored: " + quote_input(rest));
  };

  if (command == "uci") {
    no_arguments();
    cmd_uci();
  } else if (command == "isready") {
    no_arguments();
    say("readyok");
  } else if (command == "setoption") {
    cmd_setoption(line, words, first);
  } else if (command == "ucinewgame") {
    no_arguments();
    finish_search();
    m_session.set_start();
    m_game_start.clear();
    m_session.new_game();
  } else if (command == "position") {
    cmd_position(words, first);
  } else if (command == "go") {
    cmd_go(words, first);
  } else if (command == "stop") {
    no_arguments();
    cmd_stop();
  } else if (command == "ponderhit") {
    no_arguments();
    cmd_ponderhit();
  } else if (command == "legalmoves") {
    no_arguments();
    cmd_legalmoves();
  } else if (command == "bench") {
    cmd_bench(words, first);
  } else if (command == "d" || command == "eval") {
    no_arguments();
    say_text(command == "d" ? describe_board(m_session.board())
                             : describe_evaluation(m_session.board(), m_session.full_engine()));
  } else if (command == "quit") {
    finish_search();
    return false;
  }
  // "debug" and "register": nothing to switch on, nothing to register.
  return true;
}

void UCI::cmd_uci() {
  say("id name Zelkora");
  say("id author the Zelkora developers");
  const std::string depths = " min " + std::to_string(LEAST_DEPTH) + " max " + std::to_string(DEEPEST_DEPTH);
  say("option name MinDepth type spin default " + std::to_string(m_default_min_depth) + depths);
  say("option name MaxDepth type spin default " + std::to_string(m_default_max_depth) + depths);
  say(std::string("option name OwnBook type check default ") + (m_own_book ? "true" : "false"));
  say("option name BookFile type string default " + (m_book_file.empty() ? EMPTY_STRING_OPTION : m_book_file));
  say(std::string("option name Engine type combo default ") +
      (m_session.engine_kind() == GAME_SESSION::FULL ? "full" : "classic") + " var full var classic");
  say(std::string("option name ") + engine_option::HASH + " type spin default " + std::to_string(m_default_hash_mb) +
      " min 1 max " + std::to_string(PARAM::MAX_HASH_MB));
  say(std::string("option name ") + engine_option::CLEAR_HASH + " type button");
  say(std::string("option name ") + engine_option::THREADS + " type spin default " + std::to_string(m_default_threads) +
      " min 1 max " + std::to_string(PARAM::MAX_THREADS));
  say(std::string("option name ") + engine_option::MULTI_PV + " type spin default 1 min 1 max " +
      std::to_string(MAX_MULTI_PV));
  say(std::string("option name ") + engine_option::EVAL_FILE + " type string default " + EMPTY_STRING_OPTION);
  say("option name Ponder type check default false");
  say("option name Move Overhead type spin default " + std::to_string(CLOCK_BUDGET::LATENCY_MS) + " min 0 max " +
      std::to_string(MAX_MOVE_OVERHEAD_MS));
  say("option name UCI_ShowWDL type check default false");
  say("option name UCI_Chess960 type check default false");
  say(std::string("option name ") + engine_option::LIMIT_STRENGTH + " type check default false");
  say(std::string("option name ") + engine_option::ELO + " type spin default " +
      std::to_string(full::STRENGTH_LEVEL::MAX_ELO) + " min " + std::to_string(full::STRENGTH_LEVEL::MIN_ELO) +
      " max " + std::to_string(full::STRENGTH_LEVEL::MAX_ELO));
  say("uciok");
}

void UCI::cmd_setoption(const std::string& line, const std::vector<std::string>& words, std::size_t first) {
  // setoption name <words> [value <text>]: both may hold blanks; the value's are kept as they stand
  // (a file name may hold a run of them).
  std::size_t name_at = first;
  if (name_at < words.size() && words[name_at] == "name") ++name_at;
  else {
    info_string("setoption without a name: ignored");
    return;
  }
  std::size_t value_at = name_at;
  while (value_at < words.size() && words[value_at] != "value") ++value_at;
  const std::string name = join(words, name_at, value_at);
  const bool has_value = value_at < words.size();
  const std::string value = has_value ? text_from_word(line, value_at + 1) : std::string();
  const std::string key = lower(name);

  if (key == "mindepth" || key == "maxdepth") {
    std::int64_t n = 0;
    if (!parse_number(value, n)) {
      info_string("setoption " + quote_input(name) + ": the value must be a number; ignored");
      return;
    }
    if (n < LEAST_DEPTH || n > DEEPEST_DEPTH)
      info_string("setoption " + quote_input(name) + ": " + quote_input(value) + " is outside " +
                  std::to_string(LEAST_DEPTH) + ".." + std::to_string(DEEPEST_DEPTH) + "; " +
                  std::to_string(clamp_depth(n)) + " is used");
    if (key == "mindepth") set_min_depth(clamp_depth(n));
    else set_max_depth(clamp_depth(n));
  } else if (key == "ownbook" || key == "bookfile") {
    if (key == "bookfile") {
      set_book_file(value == EMPTY_STRING_OPTION ? std::string() : value);
    } else if (lower(value) == "true" || lower(value) == "false") {
      m_own_book = lower(value) == "true";
    } else {
      info_string("setoption " + quote_input(name) + ": the value must be true or false; ignored");
    }
  } else if (key == "ponder") {
    // The interface sends go ponder only to an engine that lists the option; pondering needs no
    // setting of its own.
    if (lower(value) != "true" && lower(value) != "false")
      info_string("setoption " + quote_input(name) + ": the value must be true or false; ignored");
  } else if (key == "uci_showwdl") {
    if (lower(value) == "true" || lower(value) == "false") m_show_wdl = lower(value) == "true";
    else info_string("setoption " + quote_input(name) + ": the value must be true or false; ignored");
  } else if (key == "uci_chess960") {
    if (lower(value) != "true" && lower(value) != "false") {
      info_string("setoption " + quote_input(name) + ": the value must be true or false; ignored");
      return;
    }
    finish_search();
    m_session.set_chess960(lower(value) == "true");
    m_game_start.clear();  // the next position is read again, in the new mode
  } else if (key == "uci_limitstrength") {
    if (lower(value) != "true" && lower(value) != "false") {
      info_string("setoption " + quote_input(name) + ": the value must be true or false; ignored");
      return;
    }
    finish_search();
    engine_option_said(m_session.set_engine_option(engine_option::LIMIT_STRENGTH, lower(value)));
  } else if (key == "uci_elo") {
    std::int64_t n = 0;
    if (!parse_number(value, n)) {
      info_string("setoption " + quote_input(name) + ": the value must be a number; ignored");
      return;
    }
    const std::int64_t used = std::min<std::int64_t>(std::max<std::int64_t>(n, full::STRENGTH_LEVEL::MIN_ELO),
                                                     full::STRENGTH_LEVEL::MAX_ELO);
    if (used != n)
      info_string("setoption " + quote_input(name) + ": " + quote_input(value) + " is outside " +
                  std::to_string(full::STRENGTH_LEVEL::MIN_ELO) + ".." + std::to_string(full::STRENGTH_LEVEL::MAX_ELO) +
                  "; " + std::to_string(used) + " is used");
    finish_search();
    engine_option_said(m_session.set_engine_option(engine_option::ELO, std::to_string(used)));
  } else if (key == "move overhead") {
    std::int64_t n = 0;
    if (!parse_number(value, n)) {
      info_string("setoption " + quote_input(name) + ": the value must be a number; ignored");
      return;
    }
    if (n < 0 || n > MAX_MOVE_OVERHEAD_MS)
      info_string("setoption " + quote_input(name) + ": " + quote_input(value) + " is outside 0.." +
                  std::to_string(MAX_MOVE_OVERHEAD_MS) + "; the nearest is used");
    m_move_overhead = std::min<std::int64_t>(std::max<std::int64_t>(n, 0), MAX_MOVE_OVERHEAD_MS);
  } else if (key == "engine") {
    const std::string kind = lower(value);
    if (kind != "full" && kind != "classic") {
      info_string("setoption " + quote_input(name) + ": the value must be full or classic; ignored");
      return;
    }
    finish_search();
    m_session.set_engine(kind == "full" ? GAME_SESSION::FULL : GAME_SESSION::CLASSIC);
  } else if (key == "evalfile") {
    // The engine answers every value: what it loaded, or why it keeps what it had.
    finish_search();
    engine_option_said(m_session.set_engine_option(engine_option::EVAL_FILE, value == EMPTY_STRING_OPTION ? "" : value));
  } else if (key == "clear hash") {
    finish_search();
    engine_option_said(m_session.set_engine_option(engine_option::CLEAR_HASH, ""));
  } else if (key == "hash" || key == "threads" || key == "multipv") {
    const std::int64_t most = key == "hash" ? PARAM::MAX_HASH_MB : key == "threads" ? PARAM::MAX_THREADS : MAX_MULTI_PV;
    std::int64_t n = 0;
    if (!parse_number(value, n)) {
      info_string("setoption " + quote_input(name) + ": the value must be a number; ignored");
      return;
    }
    const std::int64_t used = std::min<std::int64_t>(std::max<std::int64_t>(n, 1), most);
    if (used != n)
      info_string("setoption " + quote_input(name) + ": " + quote_input(value) + " is outside 1.." +
                  std::to_string(most) + "; " + std::to_string(used) + " is used");
    finish_search();
    const char* option = key == "hash" ? engine_option::HASH : key == "threads" ? engine_option::THREADS : engine_option::MULTI_PV;
    engine_option_said(m_session.set_engine_option(option, std::to_string(used)));
  } else {
    info_string("setoption: no option " + (name.empty() ? std::string("(no name)") : quote_input(name)) + "; ignored");
  }
}

void UCI::engine_option_said(const std::string& message) {
  if (!message.empty()) info_string(message);
}

void UCI::set_min_depth(int depth) {
  m_min_depth = depth;
  if (m_max_depth < depth) m_max_depth = depth;
}

void UCI::set_max_depth(int depth) {
  m_max_depth = depth;
  m_max_depth_set = m_max_depth_given || depth != m_default_max_depth;
  if (m_min_depth > depth) m_min_depth = depth;
}

void UCI::set_book_file(const std::string& file) {
  m_book.m_table.clear();
  m_book_file = file;
  if (file.empty()) {
    info_string("no book");
    return;
  }
  // A FIFO or a device would block the open (or never end): only a regular file is read.
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::status(file, error)) && !OGDB::is_regular_file(file)) {
    info_string("book " + quote_input(file) + ": not a regular file; nothing loaded");
    return;
  }
  m_book.read(file);  // reports on standard error
  if (m_book.m_table.empty()) info_string("book " + quote_input(file) + ": nothing loaded");
  else info_string("book " + quote_input(file) + ": " + std::to_string(m_book.m_table.size()) + " positions");
}

void UCI::cmd_position(const std::vector<std::string>& words, std::size_t first) {
  std::size_t i = first;
  std::vector<std::string> ignored;
  while (i < words.size() && words[i] != "startpos" && words[i] != "fen") ignored.push_back(words[i++]);
  if (!ignored.empty()) info_string("ignored: " + quote_input(join(ignored, 0, ignored.size())));
  if (i == words.size()) {
    info_string("position needs startpos or fen; position unchanged");
    return;
  }
  const bool from_fen = words[i] == "fen";
  ++i;
  std::size_t moves_at = i;
  while (moves_at < words.size() && words[moves_at] != "moves") ++moves_at;
  const std::string start = from_fen ? "fen " + join(words, i, moves_at) : std::string("startpos");
  std::size_t first_move = moves_at + 1;
  const std::size_t given = words.size() > moves_at ? words.size() - first_move : 0;
  // An interface sends the whole game before every go. When it only adds moves to the game the
  // session holds, those alone are played: replaying hundreds of moves would come off the clock.
  const bool continues = !m_game_start.empty() && start == m_game_start && given >= m_game_moves.size() &&
                         std::equal(m_game_moves.begin(), m_game_moves.end(), words.begin() + static_cast<std::ptrdiff_t>(first_move));
  if (continues) {
    if (!m_game_start_note.empty()) info_string(m_game_start_note);
    first_move += m_game_moves.size();
  } else if (from_fen) {
    const std::string fen = join(words, i, moves_at);
    std::string rest;
    if (!m_session.set_fen(fen, &rest)) {
      info_string("invalid FEN " + quote_input(fen) + "; position unchanged");
      return;
    }
    m_game_start = start;
    m_game_start_note.clear();
    m_game_moves.clear();
    // The move counters may follow; the engine keeps neither.
    const std::vector<std::string> tail = split_words(rest);
    std::int64_t n = 0;
    if (tail.size() > 2 || !std::all_of(tail.begin(), tail.end(), [&](const std::string& w) { return parse_number(w, n); }))
      info_string(m_game_start_note = "ignored after the FEN: " + quote_input(rest));
  } else {
    m_game_start = start;
    m_game_start_note.clear();
    m_game_moves.clear();
    if (moves_at > i) info_string(m_game_start_note = "ignored: " + quote_input(join(words, i, moves_at)));
    m_session.set_start();
  }
  for (std::size_t m = first_move; m < words.size(); ++m) {
    if (!m_session.play_move(words[m])) {
      info_string("illegal move " + quote_input(words[m]) + " (move " + std::to_string(m - moves_at) +
                  " of the list); the moves from it on are ignored");
      return;
    }
    m_game_moves.push_back(words[m]);
  }
}

void UCI::cmd_go(const std::vector<std::string>& words, std::size_t first) {
  if (first < words.size() && words[first] == "perft") {
    cmd_perft(words, first + 1);
    return;
  }
  const CLOCK::time_point received = CLOCK::now();
  const UCI_GO go = parse_go(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(first), words.end()));
  if (!go.m_ignored.empty()) info_string("ignored: " + quote_input(join(go.m_ignored, 0, go.m_ignored.size())));
  finish_search();  // a go during a search: that search answers first
  start_search(go, received);
}

void UCI::cmd_perft(const std::vector<std::string>& words, std::size_t first) {
  std::int64_t depth = 0;
  if (first >= words.size() || !parse_number(words[first], depth) || depth < 1 || depth > MAX_PERFT_DEPTH) {
    info_string("go perft needs a depth of 1.." + std::to_string(MAX_PERFT_DEPTH) + "; nothing counted");
    return;
  }
  if (first + 1 < words.size()) info_string("ignored: " + quote_input(join(words, first + 1, words.size())));
  finish_search();  // a go during a search: that search answers first
  const bool started = m_session.start_perft(static_cast<int>(depth), [this](const std::string& line) { say(line); });
  ZK_ASSERT(started);
}

void UCI::start_search(const UCI_GO& go, CLOCK::time_point received) {
  const BOARD board = m_session.board();
  const MOVE_MAKER legal(board);
  // Read by the search thread's report and answer; written only here, while no search runs.
  m_search_root = board;
  m_search_chess960 = m_session.chess960();

  std::vector<MOVE> root_moves;
  for (const std::string& text : go.m_searchmoves) {
    const MOVE m = read_coordinate_move(board, legal, text, m_search_chess960);
    if (m.empty()) info_string("searchmoves: " + quote_input(text) + " is no legal move; ignored");
    else if (std::find(root_moves.begin(), root_moves.end(), m) == root_moves.end()) root_moves.push_back(m);
  }

  m_have_report = false;
  m_pondering = go.m_ponder;

  // The book answers a game move at once; analysis (infinite, ponder, a chosen set of moves) searches.
  MOVE book_move = MOVE();
  if (m_own_book && !go.m_infinite && !go.m_ponder && go.m_searchmoves.empty() &&
      m_book.probe(board, legal, book_move)) {
    const std::string text = GAME_SESSION::move_text(board, book_move, m_session.chess960());
    info_string("book move " + text);
    say("bestmove " + text);
    return;
  }

  SEARCH_LIMITS limits = limits_for(go, board.m_color == L, received);
  limits.m_root_moves = std::move(root_moves);
  if (go.m_ponder) {
    // Cleared by ponderhit through the session; the search then goes on under the go line's budgets.
    m_ponder_flag.store(true);
    limits.m_ponder = &m_ponder_flag;
  }
  // The search's lines follow UCI_ShowWDL as it was at "go"; a later setoption acts on the next one.
  const int material = full::wdl_material(board);
  const bool show_wdl = m_show_wdl;
  const bool started = m_session.start(
      limits, [this, show_wdl, material](const SEARCH_REPORT& report) { on_report(report, show_wdl, material); },
      [this](MOVE move, const BOARD& root) { on_done(move, root); });
  ZK_ASSERT(started);  // only this thread starts searches, and none runs now
}

SEARCH_LIMITS UCI::limits_for(const UCI_GO& go, bool white_to_move, CLOCK::time_point received) {
  SEARCH_LIMITS limits;
  limits.m_start = received;
  if (go.m_infinite) {
    // Until stop. (A ponder search gets the go line's limits: the flag lifts them until ponderhit.)
    limits.m_infinite = true;
    limits.m_min_depth = m_min_depth;
    return limits;
  }
  bool budget = false;
  if (go.m_movetime >= 0) {
    CLOCK_BUDGET::for_move_time(go.m_movetime, m_move_overhead).apply(limits);
    budget = true;
  } else {
    const std::int64_t time_left = white_to_move ? go.m_wtime : go.m_btime;
    const std::int64_t increment = white_to_move ? go.m_winc : go.m_binc;
    if (time_left >= 0) {
      const int moves_to_go = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(go.m_movestogo, 0), INT_MAX));
      CLOCK_BUDGET::for_clock(time_left, std::max<std::int64_t>(increment, 0), moves_to_go, m_move_overhead)
          .apply(limits);
      budget = true;
    }
  }
  if (go.m_nodes >= 0) {
    // The smaller of the two when the clock already asked for an answer at once (a node budget of 1).
    const std::uint64_t nodes = static_cast<std::uint64_t>(std::max<std::int64_t>(go.m_nodes, 1));
    limits.m_nodes = limits.m_nodes == 0 ? nodes : std::min(limits.m_nodes, nodes);
    budget = true;
  }
  if (m_session.engine_kind() == GAME_SESSION::FULL) {
    // MinDepth and MaxDepth are the classic engine's: the full one goes as deep as its budget or
    // the go line allows.
    limits.m_max_depth = 0;  // no cap
    if (go.m_depth >= 0 || go.m_mate >= 0) {
      const std::int64_t depth = go.m_depth >= 0 ? go.m_depth : 2 * std::min<std::int64_t>(go.m_mate, 64) + 1;
      limits.m_max_depth = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(depth, 1), FULL_DEEPEST_DEPTH));
    }
    limits.m_min_depth = 1;
    return limits;
  }
  // The last iteration: what the go line names, else MaxDepth, which a budget may replace.
  int last = 0;
  if (go.m_depth >= 0) last = clamp_depth(go.m_depth);
  // A mate in n moves shows in the iteration of 2n + 1 plies: the mated side's node finds no move.
  else if (go.m_mate >= 0) last = clamp_depth(2 * std::min<std::int64_t>(go.m_mate, DEEPEST_DEPTH) + 1);
  else if (!budget || m_max_depth_set) last = m_max_depth;
  limits.m_max_depth = last;
  limits.m_min_depth = last == 0 ? m_min_depth : std::min(m_min_depth, last);
  return limits;
}

void UCI::on_report(const SEARCH_REPORT& report, bool show_wdl, int material) {
  // One line per completed iteration. A report from inside an iteration names a move the search
  // may still drop: a stopped search answers the last completed iteration's move.
  if (!report.m_complete) return;
  m_last_report = report;
  m_have_report = true;
  std::ostringstream line;
  line << "info depth " << report.m_depth;
  if (report.m_seldepth > 0) line << " seldepth " << report.m_seldepth;
  if (report.m_multipv > 0) line << " multipv " << report.m_multipv;
  line << " score ";
  // The full engine's score is the normalised one (full/wdl.h), and with UCI_ShowWDL its chances
  // follow; the classic engine's lines stay as they are.
  const bool full_engine = m_session.engine_kind() == GAME_SESSION::FULL;
  const full::WDL_MODEL model;
  if (report.m_mate != 0) line << "mate " << report.m_mate;
  else line << "cp " << (full_engine ? model.normalised_cp(report.score_cp()) : report.score_cp());
  if (full_engine && show_wdl) {
    const full::WDL chances = report.m_mate != 0 ? full::WDL_MODEL::wdl_of_mate(report.m_mate)
                                                 : model.wdl(report.score_cp(), material);
    line << " wdl " << chances.m_win << ' ' << chances.m_draw << ' ' << chances.m_loss;
  }
  if (report.m_bound == SEARCH_REPORT::LOWER) line << " lowerbound";
  else if (report.m_bound == SEARCH_REPORT::UPPER) line << " upperbound";
  const std::int64_t ms = report.m_elapsed_ms;
  const std::uint64_t nps = report.m_nodes * 1000 / static_cast<std::uint64_t>(ms > 0 ? ms : 1);
  line << " nodes " << report.m_nodes << " nps " << nps;
  if (report.m_hashfull >= 0) line << " hashfull " << report.m_hashfull;
  line << " time " << ms;
  if (report.m_pv_length > 0) line << " pv " << report.pv_text(m_search_root, m_search_chess960 ? CASTLING_TEXT::KING_TAKES_ROOK : CASTLING_TEXT::KING_TARGET);
  say(line.str());
}

void UCI::on_done(MOVE move, const BOARD& root) {
  if (move.empty()) {
    say("bestmove 0000");
    return;
  }
  const bool chess960 = m_search_chess960;
  std::string line = "bestmove " + GAME_SESSION::move_text(root, move, chess960);
  // The reply the engine expects, for the client's pondering: only a legal one.
  const SEARCH_RESULT result = m_session.last_result();
  if (!result.m_ponder.empty() && result.m_move == move) {
    const MOVE_MAKER legal(root);
    const unsigned i = legal.index_of(move);
    if (i < legal.m_count) {
      const MOVE_MAKER replies(legal.board(i));
      if (replies.index_of(result.m_ponder) < replies.m_count)
        line += " ponder " + GAME_SESSION::move_text(legal.board(i), result.m_ponder, chess960);
    }
  }
  say(line);
}

void UCI::cmd_stop() {
  // A ponder search stopped is over for good: a ponderhit after it finds nothing to hit.
  m_pondering = false;
  if (m_session.is_searching()) m_session.stop();
}

void UCI::cmd_ponderhit() {
  // The ponder search goes on, now on the engine's clock counted from here, in the position it
  // pondered (a "position" since then does not change what it searches); one that has already
  // ended answers at once.
  if (!m_pondering) return;
  m_pondering = false;
  m_session.ponderhit();
}

void UCI::cmd_legalmoves() {
  const BOARD board = m_session.board();
  std::string text = "legalmoves";
  const bool chess960 = m_session.chess960();
  for (const MOVE m : m_session.legal_moves()) text += " " + GAME_SESSION::move_text(board, m, chess960);
  info_string(text);
}

void UCI::cmd_bench(const std::vector<std::string>& words, std::size_t first) {
  int depth = full::FULL_BENCH_DEPTH;
  if (first < words.size()) {
    std::int64_t n = 0;
    if (parse_number(words[first], n) && n >= 1 && n <= MAX_BENCH_DEPTH) depth = static_cast<int>(n);
    else info_string("bench depth " + quote_input(words[first]) + " is not 1 to " + std::to_string(MAX_BENCH_DEPTH) + ": using " + std::to_string(depth));
    if (first + 1 < words.size()) info_string("ignored: " + quote_input(join(words, first + 1, words.size())));
  }
  finish_search();  // a search beside it would share the cores and spoil both figures
  std::ostringstream text;
  full::print_bench(text, depth);
  say_text(text.str());
}

void UCI::say_text(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    say(text.substr(at, end - at));
    at = end + 1;
  }
}

void UCI::finish_search() {
  m_pondering = false;
  if (!m_session.is_searching()) return;
  m_session.stop();
  m_session.wait();
}

void UCI::say(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_out_mutex);
  m_output << line << std::endl;
  if (m_log != nullptr) *m_log << "< " << line << std::endl;
}

void UCI::info_string(const std::string& text) { say("info string " + text); }
