/*
 * Reads the argument vector once, left to right, into the fields of PARAM, then checks the result
 * as a whole and sizes the global transposition table. The constructor drives this: its loop hands
 * words to parse_word until a command word sets m_mode, and from then on handles what follows
 * itself. The cursor m_cur_arg is shared, so whichever function consumes a word must also move it.
 * Checks that compare two options or depend on the mode wait until the loop is over, because
 * options come in any order and the mode after them. Refusals and requests for help leave through
 * end_process.
 */
#include "cmdline/param.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <iostream>

#include "core/zk_assert.h"
#include "search/tt.h"

namespace {

constexpr int MAX_WORKERS = 20;
constexpr int MIN_DEPTH_LIMIT = 2;
constexpr int MAX_BENCH_DEPTH = 30;

// atoi's reading of a number, saturated to the int range instead of overflowing.
int parse_int(const char* text) {
  // strtol saturates to the range of long by itself, so the two comparisons matter where long is
  // wider than int: 3000000000 then becomes INT_MAX.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Raises a low depth silently instead of refusing it: 0 becomes 2, and 7 stays 7.
int clamp_depth(int depth) { return depth < MIN_DEPTH_LIMIT ? MIN_DEPTH_LIMIT : depth; }
int clamp(int value, int least, int most) { return value < least ? least : value > most ? most : value; }

// Callers rely on this never returning: take_value, for one, indexes m_argv straight after a
// failed bounds check that ends here.
[[noreturn]] void end_process(int status) {
  PARAM::EXIT_HOOK(status);
  std::exit(status);  // a hook that returns still ends the process
}

}  // namespace

void (*PARAM::EXIT_HOOK)(int status) = [](int status) { std::exit(status); };

PARAM::PARAM(int argc, char** argv)
    : m_program_name("Zelkora"),
      m_argc(argc),
      m_argv(argv),
      m_cur_arg(1),
      m_trace(-1),
      m_max_depth(7),
      m_min_depth(3),
      m_tt_bits(2),
      m_n_workers(0),
      m_seed(0),
      m_mode(MODE_NONE),
      m_max_depth_given(false),
      m_mode_given(false),
      m_engine_full(false),
      m_engine_given(false),
      m_hash_mb(DEFAULT_HASH_MB),
      m_threads(1),
      m_move_time_ms(0),
      m_bench_depth(0) {
  // Seconds reduced to 0 to 999999, which fits an int. It is set before the loop so that "--seed"
  // can replace it.
  m_seed = static_cast<int>(std::time(nullptr) % 1000000);

  // 1. Options and the command word, then the command's parameters. Every branch steps past at
  //    least one argument or ends the process, so the loop ends.
  while (m_cur_arg < m_argc) {
    if (m_mode == MODE_NONE) {
      parse_word();
    } else if (is_word("--help")) {
      write_help(std::cout, m_program_name);
      end_process(0);
    } else if (m_mode == MODE_EPD) {
      m_epd_file = m_argv[m_cur_arg];
      ++m_cur_arg;
    } else if (m_mode == MODE_BENCH && m_bench_depth == 0) {
      // A depth of 0 doubles as "none given yet", which works because 0 is refused here. In "bench
      // 12 5" the 12 is stored, so the 5 no longer matches this branch and gets the usage text;
      // "bench x" reads as 0 and is refused too.
      const int depth = parse_int(m_argv[m_cur_arg]);
      if (depth < 1 || depth > MAX_BENCH_DEPTH) usage(std::cout);
      m_bench_depth = depth;
      ++m_cur_arg;
    } else {
      usage(std::cout);  // nothing may follow a complete command
    }
  }
  // Must be recorded before the default mode is filled in, or a bare command line would look like
  // an explicit "xboard". The checks below need the final mode, so they come after both lines.
  m_mode_given = m_mode != MODE_NONE;
  if (m_mode == MODE_NONE) m_mode = MODE_XBOARD;

  // 2. Whole-line checks, then the table.
  check_depths();
  // Runs after the depth check, so a command line refused there allocates no table.
  size_transposition_table();
  drop_workers();
}

bool PARAM::is_word(const char* word) const {
  ZK_ASSERT(m_cur_arg < m_argc);
  return std::strcmp(m_argv[m_cur_arg], word) == 0;
}

// Returns the word after the option and leaves the cursor past both. The value is taken whatever
// it looks like: "--ogdb --seed" makes "--seed" the file name. The pointer refers into m_argv, not
// to a copy.
const char* PARAM::take_value() {
  ++m_cur_arg;  // past the option word
  if (m_cur_arg >= m_argc) usage(std::cout);
  return m_argv[m_cur_arg++];
}

int PARAM::take_number() { return parse_int(take_value()); }

// Handles the word at the cursor while no command has been seen. Option branches leave m_mode at
// MODE_NONE, so the constructor's loop comes back here; a command word sets it, which ends option
// parsing. A new branch must advance the cursor or end the process, or that loop would not finish.
void PARAM::parse_word() {
  if (is_word("--debug_file")) {
    m_debug_file = take_value();
  } else if (is_word("--max_depth")) {
    // Only the lower bound is applied here; the comparison with the other depth waits for
    // check_depths. "--max_depth 2" alone therefore parses, but with the default minimum of 3 it
    // is refused in the xboard, uci and epd modes.
    m_max_depth = clamp_depth(take_number());
    m_max_depth_given = true;
  } else if (is_word("--min_depth")) {
    m_min_depth = clamp_depth(take_number());
  } else if (is_word("--trace")) {
    m_trace = take_number();
  } else if (is_word("--tt_bits")) {
    m_tt_bits = take_number();
  } else if (is_word("--seed")) {
    m_seed = take_number();
  } else if (is_word("--ogdb")) {
    m_ogdb_file = take_value();
  } else if (is_word("-j")) {
    m_n_workers = take_number();
    // Refused rather than clamped, and before the mode is known, so "-j 21" ends the process even
    // with a mode that would have dropped the count.
    if (m_n_workers < 0 || m_n_workers > MAX_WORKERS) {
      std::cerr << "How many threads you think I can run, a?" << std::endl;
      end_process(1);
    }
  } else if (is_word("--engine")) {
    const char* name = take_value();
    if (std::strcmp(name, "full") == 0) m_engine_full = true;
    else if (std::strcmp(name, "classic") == 0) m_engine_full = false;
    else usage(std::cout);
    // Reached only for the two accepted names, since usage does not return. It tells an explicit
    // "classic" from the default, which leaves the same false in m_engine_full.
    m_engine_given = true;
  } else if (is_word("--hash")) {
    m_hash_mb = clamp(take_number(), 1, MAX_HASH_MB);
  } else if (is_word("--threads")) {
    m_threads = clamp(take_number(), 1, MAX_THREADS);
  } else if (is_word("--move_time")) {
    // Only negative values change here, to 0, as parse_int has already capped the upper end.
    m_move_time_ms = clamp(take_number(), 0, INT_MAX);
  } else if (is_word("--help")) {
    usage(std::cout);
  } else if (is_word("xboard")) {
    m_mode = MODE_XBOARD;
    ++m_cur_arg;
  } else if (is_word("uci")) {
    m_mode = MODE_UCI;
    ++m_cur_arg;
  } else if (is_word("epd")) {
    m_mode = MODE_EPD;
    ++m_cur_arg;
  } else if (is_word("gen_ogdb")) {
    m_mode = MODE_GEN_OGDB;
    ++m_cur_arg;
    // Both file names are taken in this one step, so the words left are counted first: with m_argc
    // 4 and the cursor at 2, exactly two remain.
    if (m_argc - m_cur_arg < 2) usage(std::cout);
    m_pgn_file = m_argv[m_cur_arg];
    m_ogdb_out_file = m_argv[m_cur_arg + 1];
    m_cur_arg += 2;
  } else if (is_word("debug")) {
    m_mode = MODE_DEBUG;
    ++m_cur_arg;
  } else if (is_word("self")) {
    m_mode = MODE_SELF;
    ++m_cur_arg;
  } else if (is_word("bench")) {
    m_mode = MODE_BENCH;
    ++m_cur_arg;
  } else if (is_word("help")) {
    write_help(std::cout, m_program_name);
    end_process(0);
  } else {
    usage(std::cout);
  }
}

// With the minimal depth above the maximal one every search ends without a move, which no mode
// can play or report.
void PARAM::check_depths() const {
  // Only the searching modes need a move from every search; gen_ogdb reads --max_depth as its ply
  // limit, and self and debug do not search.
  if ((m_mode == MODE_XBOARD || m_mode == MODE_UCI || m_mode == MODE_EPD) && m_min_depth > m_max_depth) {
    std::cerr << "--min_depth " << m_min_depth << " is greater than --max_depth " << m_max_depth
              << ": no search could end with a move" << std::endl;
    end_process(1);
  }
}

void PARAM::size_transposition_table() const {
  // The number reaches this point without a range check, and -1 becomes 4294967295 in the cast, so
  // the answer of resize decides. The message prints m_tt_bits as it was given.
  const auto bits = static_cast<std::uint32_t>(m_tt_bits);
  if (!THE_TT.resize(bits)) {
    std::cerr << "--tt_bits " << m_tt_bits << ": cannot allocate a transposition table of "
              << TT::size_for(bits) << " entries (" << TT::bytes_for(bits) << " bytes)"
              << std::endl;
    end_process(1);
  }
}

void PARAM::drop_workers() {
  // A count of 0 needs no warning, and the epd mode keeps its count.
  if (m_n_workers == 0 || m_mode == MODE_EPD) return;
  std::cerr << "warning: -j " << m_n_workers
            << ": worker threads are not supported; running single-threaded" << std::endl;
  m_n_workers = 0;
}

// Ends with status 0 even when a wrong word led here, so a calling script cannot tell the two
// cases apart by status.
void PARAM::usage(std::ostream& out) const {
  write_usage(out, m_program_name);
  end_process(0);
}

void PARAM::write_usage(std::ostream& out, const std::string& program_name) {
  struct OPTION_LINE {
    const char* option;
    const char* description;
  };
  static const OPTION_LINE OPTIONS[] = {
      {"--debug_file <file>", "name of debug file to create"},
      {"--max_depth <N>", "maximal search depth"},
      {"--tt_bits <N>", "number of entries in transposition table is 2^tt_bits"},
      {"--seed <N>", "random seed"},
      {"-j <N>", "number of worker threads"},
      {"--help", "show this help"},
  };
  out << "Usage: " << program_name << " [common parameters] [COMMAND [command paramaters] ]"
      << std::endl;
  out << "Commands are: xboard, epd, self, debug" << std::endl;
  out << "Common parameters:" << std::endl;
  // std::left stays in force on the stream after the loop, unlike setw, which covers one output;
  // the caller's flags are saved here and put back at the end.
  const std::ios_base::fmtflags flags = out.flags();
  for (const OPTION_LINE& line : OPTIONS) {
    out << '\t' << std::left << std::setw(28) << line.option << line.description << std::endl;
  }
  out.flags(flags);
}

// The defaults and ranges in this text are literals, so a change to the constructor's defaults,
// MAX_WORKERS or DEFAULT_HASH_MB has to be repeated here by hand.
void PARAM::write_help(std::ostream& out, const std::string& program_name) {
  out << "Usage: " << program_name << " [options] [MODE [mode parameters]]\n"
      << "\n"
      << "Modes:\n"
      << "  xboard               the xboard (CECP) engine protocol on standard input (the default)\n"
      << "  uci                  the UCI engine protocol (the full engine unless --engine classic)\n"
      << "  epd FILE             search every position of an EPD test suite and score the answers\n"
      << "  self                 play one game of random moves and print it (with --seed)\n"
      << "  gen_ogdb PGN OUT     build an opening database from a PGN collection\n"
      << "  debug                check that the opening database file \"ogdb\" loads\n"
      << "  bench [DEPTH]        the full engine's fixed-depth bench: its node count and speed\n"
      << "  help                 this text (also --help after a mode)\n"
      << "\n"
      << "Options (before the mode):\n"
      << "  --engine classic|full   the engine of the xboard and epd modes (classic by default)\n"
      << "  --hash MB               the full engine's transposition table (default 64)\n"
      << "  --threads N             the full engine's search threads (default 1)\n"
      << "  --move_time MS          the epd mode's time per position (default: the depth range)\n"
      << "  --max_depth N           the deepest iteration (default 7)\n"
      << "  --min_depth N           the first iteration that may answer (default 3)\n"
      << "  --tt_bits N             the classic engine's table has 2^N entries\n"
      << "  --seed N                the random seed (self mode, random openings)\n"
      << "  --ogdb FILE             the opening database to play from\n"
      << "  -j N                    the epd mode's worker threads (0 to 20)\n"
      << "  --debug_file FILE       a transcript of every line read and written (xboard, uci)\n"
      << "  --trace N               the classic search writes trace lines for nodes up to ply N\n"
      << "  --help                  the short usage text\n"
      << "\n"
      << "At the UCI prompt besides the protocol: d (the board), eval (the evaluation), bench [DEPTH],\n"
      << "legalmoves. The README describes every option of both protocols.\n";
  // The lines above end in "\n" without flushing, so this one call pushes the whole text out
  // before a caller ends the process.
  out.flush();
}
