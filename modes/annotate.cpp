/*
 * Runs the annotate command: it parses the words, opens the input and outputs, then reads and
 * writes games while worker threads analyse them. Each game lives in a JOB that `in_flight` owns
 * and `queue` lends to a worker, and that comes back finished through `m_done`. Only the calling
 * thread reads the input, writes results and adds up the totals; one mutex guards what it shares
 * with the workers. The returns for bad arguments or files that do not open come before the
 * threads start, and the threads are joined before the final commit and summary.
 */
#include "modes/annotate.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "book/pgn_game_reader.h"
#include "core/file_replacement.h"
#include "full/full_engine.h"
#include "full/wdl.h"
#include "modes/annotated_pgn.h"
#include "modes/eval_graph.h"
#include "modes/game_analysis.h"
#include "notation/san_text.h"
#include "search/engine_options.h"
#include "search/search_limits.h"

namespace {

using CLOCK = std::chrono::steady_clock;

struct OPTIONS {
  std::string m_input;
  std::string m_out;
  std::string m_svg_dir;
  enum LIMIT { NODES, DEPTH, MOVETIME } m_limit = NODES;
  long long m_amount = 100000;
  int m_jobs = 1;
  int m_hash_mb = 16;
  bool m_players = false;  // the table by player at the end
};

constexpr int MAX_JOBS = 64;

bool parse_number(const std::string& text, long long least, long long most, long long& value) {
  // At most 18 digits keep std::stoll from overflowing, as 999999999999999999 still fits a long
  // long. Leading zeros count toward the 18, and the digit test refuses a sign.
  if (text.empty() || text.size() > 18) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  value = std::stoll(text);
  return value >= least && value <= most;
}

// False, with a message, when the words are no annotate command line.
bool parse_options(const std::vector<std::string>& args, OPTIONS& o, std::string& error) {
  bool limit_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    // Reads the current option's value and moves the loop's own index past it, so the value is not
    // taken for the next word. `word` still refers to the option afterwards, which the messages
    // rely on.
    auto number = [&](long long least, long long most, long long& value) {
      if (!has_value) {
        error = word + " needs a value";
        return false;
      }
      if (!parse_number(args[++i], least, most, value)) {
        error = word + " " + args[i] + ": a number from " + std::to_string(least) + " to " + std::to_string(most) + " is expected";
        return false;
      }
      return true;
    };
    if (word == "--movetime" || word == "--depth" || word == "--nodes") {
      if (limit_given) {
        error = "give at most one of --movetime, --depth and --nodes";
        return false;
      }
      limit_given = true;
      o.m_limit = word == "--movetime" ? OPTIONS::MOVETIME : word == "--depth" ? OPTIONS::DEPTH : OPTIONS::NODES;
      const long long most = o.m_limit == OPTIONS::DEPTH ? 100 : o.m_limit == OPTIONS::MOVETIME ? 86400000 : LLONG_MAX / 4;
      if (!number(1, most, o.m_amount)) return false;
    } else if (word == "--jobs") {
      long long v = 0;
      if (!number(1, MAX_JOBS, v)) return false;
      o.m_jobs = static_cast<int>(v);
    } else if (word == "--hash") {
      long long v = 0;
      if (!number(1, full::FULL_ENGINE::MAX_HASH_MB, v)) return false;
      o.m_hash_mb = static_cast<int>(v);
    } else if (word == "--players") {
      o.m_players = true;
    } else if (word == "--out" || word == "--svg") {
      if (!has_value) {
        error = word + " needs a value";
        return false;
      }
      (word == "--out" ? o.m_out : o.m_svg_dir) = args[++i];
    } else if (word.size() > 1 && word[0] == '-' && word != "-") {
      error = "unknown option " + word;
      return false;
    } else if (o.m_input.empty()) {
      o.m_input = word;
    } else {
      error = "one PGN file only (" + o.m_input + ", " + word + ")";
      return false;
    }
  }
  if (o.m_input.empty()) {
    error = "no PGN file given";
    return false;
  }
  return true;
}

SEARCH_LIMITS limits_of(const OPTIONS& o) {
  SEARCH_LIMITS limits;
  switch (o.m_limit) {
    case OPTIONS::NODES: limits.m_nodes = static_cast<std::uint64_t>(o.m_amount); break;
    case OPTIONS::DEPTH:
      limits.m_max_depth = static_cast<int>(o.m_amount);
      // The minimum is kept from exceeding the maximum: --depth 1 gives 1 and 1, --depth 12 gives
      // 2 and 12.
      limits.m_min_depth = std::min(2, limits.m_max_depth);
      break;
    case OPTIONS::MOVETIME: limits.m_soft_ms = limits.m_hard_ms = o.m_amount; break;
  }
  return limits;
}

std::string annotator_of(const OPTIONS& o) {
  const char* unit = o.m_limit == OPTIONS::NODES ? " nodes" : o.m_limit == OPTIONS::DEPTH ? " plies" : " ms";
  return "Zelkora annotate, full engine, " + std::to_string(o.m_amount) + unit + " a position";
}

std::string duration_text(double seconds) {
  // Rounds to the nearest second before splitting, so 59.6 becomes 0:01:00 and 3725 becomes
  // 1:02:05.
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// One game on its way through the workers.
struct JOB {
  std::size_t m_number = 0;      // in the input, from 1
  PGN_GAME m_game;
  std::uint64_t m_end_byte = 0;  // how far the input had been read after it
  std::string m_pgn;             // the annotated game
  std::string m_svg;             // its graph ("" without --svg)
  unsigned m_marks[4] = {0, 0, 0, 0};
  // By side (0 White, 1 Black): moves, the sum of their drops, their marks.
  unsigned m_side_moves[2] = {0, 0};
  double m_side_drop[2] = {0, 0};
  unsigned m_side_marks[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  // Set last and under the mutex; until it is true the writing thread reads none of the result
  // fields.
  bool m_done = false;
};

// A player's moves over the games, for the table of --players.
struct PLAYER_STATS {
  unsigned m_games = 0;
  unsigned m_moves = 0;
  double m_drop = 0;
  unsigned m_marks[4] = {0, 0, 0, 0};
};

// View i is the position before move i and view i + 1 the one after it, so the curve has a value
// for each view, while labels, marks and numbers have one for each move.
EVAL_GRAPH graph_of(const PGN_GAME& game, const GAME_ANALYSIS& a, const std::string& annotator) {
  EVAL_GRAPH g;
  auto name = [&](const char* tag) {
    const std::string v = game.tag(tag);
    return v.empty() ? std::string("?") : v;
  };
  g.m_title = name("White") + " \u2013 " + name("Black") + "   " + game.m_result;
  std::string sub;
  for (const char* tag : {"Event", "Site", "Date", "Round"}) {
    const std::string v = game.tag(tag);
    if (v.empty() || v == "?" || v == "-" || v == "????.??.??") continue;
    if (!sub.empty()) sub += ", ";
    sub += v;
  }
  g.m_subtitle = (sub.empty() ? "" : sub + " \u00b7 ") + annotator;
  int number = game.m_first_move_number;
  for (std::size_t i = 0; i < a.m_views.size(); ++i) g.m_white_expected.push_back(white_expected(a.m_views[i], a.m_boards[i]));
  for (std::size_t i = 0; i < game.m_moves.size(); ++i) {
    const bool black = a.m_boards[i].m_color == D;
    g.m_labels.push_back(move_number_text(number, black) + " " + san_text(a.m_boards[i], game.m_moves[i]));
    g.m_marks.push_back(a.m_marks[i]);
    g.m_move_numbers.push_back(number);
    if (black) ++number;
  }
  return g;
}

}  // namespace

void write_annotate_usage(std::ostream& out) {
  out << "Usage: zelkora annotate GAMES.pgn [--movetime MS | --depth D | --nodes N] [--jobs N]\n"
         "                        [--hash MB] [--out FILE.pgn] [--svg DIR]\n"
         "Judges every move of every game with the full engine: an [%eval] comment after each move,\n"
         "?! ? ?? ($6 $2 $4) by the drop in the mover's expected score, the better line after ? and ??.\n"
         "  GAMES.pgn      the games (- for standard input)\n"
         "  --movetime MS  search each position MS milliseconds\n"
         "  --depth D      search each position to depth D\n"
         "  --nodes N      search each position N nodes (the default, 100000)\n"
         "  --jobs N       games analysed at once, one thread each (1 to 64, default 1)\n"
         "  --hash MB      transposition table of each job (default 16)\n"
         "  --out FILE     the annotated games (default: standard output)\n"
         "  --svg DIR      one evaluation graph a game, DIR/game-N.svg\n"
         "  --players      at the end, a table by player: moves, mean drop, rates of ?! ? ??\n";
}

int run_annotate(const std::vector<std::string>& args) {
  OPTIONS o;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      write_annotate_usage(std::cout);
      return 0;
    }
  }
  std::string error;
  if (!parse_options(args, o, error)) {
    std::cerr << "annotate: " << error << '\n';
    write_annotate_usage(std::cerr);
    return 1;
  }

  std::ifstream file;
  if (o.m_input != "-") {
    file.open(o.m_input, std::ios::binary);
    if (!file) {
      std::cerr << "annotate: cannot open " << o.m_input << '\n';
      return 1;
    }
  }
  std::istream& in = o.m_input == "-" ? std::cin : file;
  std::uint64_t input_size = 0;
  {
    std::error_code ec;
    if (o.m_input != "-" && std::filesystem::is_regular_file(o.m_input, ec))
      input_size = std::filesystem::file_size(o.m_input, ec);
  }
  if (!o.m_svg_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.m_svg_dir, ec);
    // The error of create_directories is not looked at, as the question is only whether a
    // directory is there now; one that already existed passes.
    if (!std::filesystem::is_directory(o.m_svg_dir, ec)) {
      std::cerr << "annotate: cannot create the directory " << o.m_svg_dir << '\n';
      return 1;
    }
  }
  std::unique_ptr<FILE_REPLACEMENT> replacement;
  if (!o.m_out.empty()) {
    // Opened before any search, so a path that cannot be written is reported at once and not after
    // a long analysis.
    replacement.reset(new FILE_REPLACEMENT(o.m_out));
    if (!replacement->is_open()) {
      std::cerr << "annotate: cannot write " << o.m_out << ": " << replacement->error() << '\n';
      return 1;
    }
  }
  std::ostream& out = replacement ? replacement->stream() : std::cout;

  const std::string annotator = annotator_of(o);
  const SEARCH_LIMITS limits = limits_of(o);
  const bool with_svg = !o.m_svg_dir.empty();
  const bool progress = isatty(STDERR_FILENO) == 1;

  // The workers take jobs from `queue`; the reading thread (this one) writes them out in input
  // order from `in_flight`.
  std::mutex mutex;
  // `work` tells workers of a new job or of closing; `finished` tells the writing thread that some
  // job is done. Both go with `mutex`, which guards `queue`, `closing`, `moves_searched` and a
  // JOB's result fields until `m_done` is seen.
  std::condition_variable work, finished;
  std::deque<JOB*> queue;
  bool closing = false;
  std::uint64_t moves_searched = 0;  // positions searched, for the progress line
  auto worker = [&]() {
    // Engine and model belong to the thread, so the searches run without a lock.
    full::FULL_ENGINE engine;
    std::string message;
    engine.set_option(engine_option::HASH, std::to_string(o.m_hash_mb), message);
    engine.set_option(engine_option::THREADS, "1", message);
    const full::WDL_MODEL model;
    for (;;) {
      JOB* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        work.wait(lock, [&] { return closing || !queue.empty(); });
        // An empty queue after the wait can only mean closing, so jobs still queued are finished
        // before a worker leaves.
        if (queue.empty()) return;
        job = queue.front();
        queue.pop_front();
      }
      // The mutex must be free here, because the callback locks it from inside the analysis;
      // holding it would also make the games run one at a time.
      const GAME_ANALYSIS a = analyse_game(job->m_game, engine, limits, model, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++moves_searched;
      });
      std::ostringstream pgn;
      write_annotated_game(pgn, job->m_game, a, annotator, model);
      std::string svg;
      if (with_svg) {
        std::ostringstream s;
        write_svg(s, graph_of(job->m_game, a, annotator));
        svg = s.str();
      }
      std::lock_guard<std::mutex> lock(mutex);
      job->m_pgn = pgn.str();
      job->m_svg = std::move(svg);
      for (std::size_t i = 0; i < a.m_marks.size(); ++i) {
        const unsigned side = a.m_boards[i].m_color == D ? 1 : 0;
        ++job->m_marks[a.m_marks[i]];
        ++job->m_side_moves[side];
        job->m_side_drop[side] += a.m_drops[i];
        ++job->m_side_marks[side][a.m_marks[i]];
      }
      job->m_done = true;
      finished.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // From here to the joins there must be no return: destroying a std::thread that is still
  // joinable ends the program through std::terminate. The threads also hold references to this
  // function's locals.
  for (int i = 0; i < o.m_jobs; ++i) threads.emplace_back(worker);

  const CLOCK::time_point start = CLOCK::now();
  std::size_t games = 0, skipped = 0, numbered = 0;
  std::uint64_t moves = 0;
  unsigned marks[4] = {0, 0, 0, 0};
  std::map<std::string, PLAYER_STATS> players;
  bool write_failed = false;
  bool shown_progress = false;
  auto clear_progress = [&] {
    if (shown_progress) std::cerr << "\r\033[K" << std::flush;
    shown_progress = false;
  };
  // The time left is the time so far scaled by the input still to come: known only for a regular
  // file, and only once a game is written.
  auto show_progress = [&](std::uint64_t done_bytes) {
    if (!progress) return;
    const double elapsed = std::chrono::duration<double>(CLOCK::now() - start).count();
    std::uint64_t searched;
    {
      std::lock_guard<std::mutex> lock(mutex);
      searched = moves_searched;
    }
    std::string line = "annotate: " + std::to_string(games) + " games, " + std::to_string(searched) +
                       " positions, " + duration_text(elapsed);
    // For 30 s spent on 2 MB of a 10 MB input this gives 30 * 8 / 2 = 120 s, shown as 0:02:00.
    if (input_size > 0 && done_bytes > 0 && done_bytes <= input_size)
      line += ", about " + duration_text(elapsed * static_cast<double>(input_size - done_bytes) / done_bytes) + " left";
    std::cerr << "\r\033[K" << line << std::flush;
    shown_progress = true;
  };

  auto write_job = [&](JOB& job) {
    out << job.m_pgn;
    out.flush();
    if (!out) write_failed = true;
    if (!job.m_svg.empty()) {
      const std::string name = o.m_svg_dir + "/game-" + std::to_string(job.m_number) + ".svg";
      // The temporary file lies in the same directory so that the rename stays within one file
      // system and puts the finished graph under its name in one step.
      const std::string temp = o.m_svg_dir + "/.game-" + std::to_string(job.m_number) + ".svg.part";
      std::ofstream svg(temp, std::ios::binary | std::ios::trunc);
      svg << job.m_svg;
      svg.close();
      if (!svg || std::rename(temp.c_str(), name.c_str()) != 0) {
        std::remove(temp.c_str());
        clear_progress();
        std::cerr << "annotate: cannot write " << name << '\n';
        write_failed = true;
      }
    }
    ++games;
    moves += job.m_game.m_moves.size();
    for (int k = 0; k < 4; ++k) marks[k] += job.m_marks[k];
    for (unsigned side = 0; side < 2; ++side) {
      const std::string name = job.m_game.tag(side == 0 ? "White" : "Black");
      // The two sides are entered separately, and a missing name becomes "?"; a game with neither
      // tag therefore adds 2 to the games of "?".
      PLAYER_STATS& p = players[name.empty() ? "?" : name];
      ++p.m_games;
      p.m_moves += job.m_side_moves[side];
      p.m_drop += job.m_side_drop[side];
      for (int k = 0; k < 4; ++k) p.m_marks[k] += job.m_side_marks[side][k];
    }
  };

  PGN_GAME_READER reader(in);
  std::deque<std::unique_ptr<JOB>> in_flight;
  // Twice the jobs allows each worker a game in hand and one waiting: 8 games for --jobs 4.
  // Finished games held up behind a slow one count too, so reading then pauses until the oldest is
  // written.
  const std::size_t window = 2 * static_cast<std::size_t>(o.m_jobs);
  bool input_done = false;
  std::uint64_t written_bytes = 0;  // the input up to the end of the last game written
  while (!input_done || !in_flight.empty()) {
    while (!input_done && in_flight.size() < window) {
      std::unique_ptr<JOB> job(new JOB);
      const PGN_GAME_READER::STATUS status = reader.next(job->m_game);
      if (status == PGN_GAME_READER::END) {
        input_done = true;
        break;
      }
      // A refused game uses up its number too, so if game 2 is skipped the graphs are game-1.svg
      // and game-3.svg, matching the input.
      job->m_number = ++numbered;
      if (status == PGN_GAME_READER::BAD_GAME) {
        ++skipped;
        clear_progress();
        std::cerr << "annotate: game " << job->m_number << " (line " << job->m_game.m_line << ") skipped: "
                  << reader.error() << " (line " << reader.error_line() << ")\n";
        continue;
      }
      job->m_end_byte = reader.bytes();
      std::lock_guard<std::mutex> lock(mutex);
      // The queue gets a plain pointer and `in_flight` the ownership. Moving the unique_ptr leaves
      // the JOB where it is, so the pointer holds until pop_front; get() must come before the
      // move, which empties `job`.
      queue.push_back(job.get());
      in_flight.push_back(std::move(job));
      work.notify_one();
    }
    // Reached when the input has ended and nothing is left to write, for instance after an empty
    // file or a skipped last game; the loop condition then ends the loop.
    if (in_flight.empty()) continue;
    JOB& front = *in_flight.front();
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (progress) {
        // Wake every second for the progress line.
        while (!front.m_done) {
          finished.wait_for(lock, std::chrono::seconds(1));
          if (front.m_done) break;
          // show_progress locks the same mutex, which is not recursive, so it must be released
          // first.
          lock.unlock();
          show_progress(written_bytes);
          lock.lock();
        }
      } else {
        finished.wait(lock, [&] { return front.m_done; });
      }
    }
    // No lock is needed: once it has set m_done and released the mutex, the worker does not touch
    // the job again.
    write_job(front);
    written_bytes = front.m_end_byte;
    show_progress(written_bytes);
    in_flight.pop_front();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Changed under the mutex so that a worker between testing its condition and falling asleep
    // cannot miss the wake-up.
    closing = true;
    work.notify_all();
  }
  for (std::thread& t : threads) t.join();
  clear_progress();

  // A failed write, even of a graph, leaves the replacement uncommitted, so an existing --out file
  // keeps its old contents.
  if (replacement && !write_failed && !replacement->commit()) {
    std::cerr << "annotate: cannot write " << o.m_out << ": " << replacement->error() << '\n';
    return 1;
  }
  if (write_failed) {
    std::cerr << "annotate: writing failed" << (o.m_out.empty() ? "" : "; " + o.m_out + " left as it was") << '\n';
    return 1;
  }
  const double elapsed = std::chrono::duration<double>(CLOCK::now() - start).count();
  std::cerr << "annotate: " << games << " games, " << moves << " moves annotated, " << skipped << " skipped; "
            << "?! " << marks[MARK_INACCURACY] << ", ? " << marks[MARK_MISTAKE] << ", ?? " << marks[MARK_BLUNDER]
            << "; " << duration_text(elapsed) << '\n';
  if (o.m_players) {
    std::cerr << "annotate: by player: games, moves, mean drop in expected score a move, ?! ? ?? a hundred moves\n";
    for (const auto& [name, p] : players) {
      // A player whose games hold no moves gets a divisor of 1, so the line shows zeros instead of
      // dividing by zero.
      const double n = p.m_moves > 0 ? p.m_moves : 1;
      char line[160];
      // Rates are per hundred of the player's own moves: 3 mistakes in 120 moves print as 2.5. The
      // name is written separately, so the fixed buffer does not cut a long one.
      std::snprintf(line, sizeof line, "%6u %7u  %.4f  %5.1f %5.1f %5.1f  ", p.m_games, p.m_moves, p.m_drop / n,
                    100.0 * p.m_marks[MARK_INACCURACY] / n, 100.0 * p.m_marks[MARK_MISTAKE] / n,
                    100.0 * p.m_marks[MARK_BLUNDER] / n);
      std::cerr << line << name << '\n';
    }
  }
  return 0;
}
