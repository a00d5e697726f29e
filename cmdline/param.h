// The command line.
//
// PARAM turns the argument vector into the run's parameters: common options first, in any order,
// then at most one command word with its parameters. Words match exactly and case-sensitively;
// numbers follow the atoi rules (leading blanks, optional sign, digits up to the first other
// character, 0 without digits; values beyond the int range saturate) and are never rejected as
// malformed. The constructor finally gives THE_TT its 2^m_tt_bits entries.
//
// The constructor ends the process when the command line asks for it or cannot be run:
//   - usage text on standard output, status 0: "--help", an unknown word, an option without its
//     value, "gen_ogdb" without both file names, or any word after a complete command;
//   - a message on standard error, status 1: "-j" outside 0 to 20, "--min_depth" above
//     "--max_depth" (no search could then end with a move), or a transposition table that cannot
//     be allocated.
// Only the epd mode has worker threads: it keeps "-j 1" to "-j 20" in m_n_workers and searches
// that many positions at once. The other modes accept them with a warning on standard error and
// store 0. Every search driver is built with no workers of its own.
//
// "uci" runs the UCI front end; like "xboard" it takes no parameters and needs min <= max depth.
//
// "--engine classic|full" (another name prints the usage text), "--hash MB", "--threads N" and
// "--move_time MS" choose and size the engine; numbers outside their range are taken as its nearest
// end. The usage text does not list them.
//
// "bench [DEPTH]" runs the full engine's bench (depth 1 to 30, FULL_BENCH_DEPTH without one; any
// other word after it prints the usage text). "help", or "--help" after a command word, writes every
// mode and option of the program (write_help) and ends the process with status 0; "--help" before
// any command word keeps the usage text.
//
// After the constructor, m_mode is never MODE_NONE, both depths are at least 2 and
// m_min_depth <= m_max_depth. An empty argument vector reads as a command line without arguments.
#pragma once

#include <ostream>
#include <string>

constexpr int MODE_NONE = 0;
constexpr int MODE_XBOARD = 1;
constexpr int MODE_EPD = 2;
constexpr int MODE_SELF = 3;
constexpr int MODE_GEN_OGDB = 4;
constexpr int MODE_DEBUG = 5;
constexpr int MODE_UCI = 6;
constexpr int MODE_BENCH = 7;

class PARAM {
 public:
  std::string m_program_name;
  int m_argc;
  char** m_argv;
  int m_cur_arg;
  std::string m_debug_file;
  int m_trace;
  int m_max_depth;
  int m_min_depth;
  int m_tt_bits;
  int m_n_workers;
  int m_seed;
  std::string m_ogdb_file;
  std::string m_epd_file;
  std::string m_pgn_file;
  std::string m_ogdb_out_file;
  int m_mode;
  bool m_max_depth_given;  // "--max_depth" was on the command line
  bool m_mode_given;       // a command word chose the mode (MODE_XBOARD is also the default)
  // The engine of the xboard and epd modes ("--engine classic|full", classic by default); given
  // before "uci" it is the default of the UCI option Engine (full otherwise).
  bool m_engine_full;
  bool m_engine_given;
  int m_hash_mb;       // "--hash": the full engine's table, MB (1 to MAX_HASH_MB)
  int m_threads;       // "--threads": the full engine's search threads (1 to MAX_THREADS)
  int m_move_time_ms;  // "--move_time": the epd mode's time per position, ms; 0: the depth range
  int m_bench_depth;   // "bench DEPTH"; 0: the bench's own depth

  static constexpr int DEFAULT_HASH_MB = 64;
  static constexpr int MAX_HASH_MB = 65536;
  static constexpr int MAX_THREADS = 256;

  PARAM(int argc, char** argv);

  // How the parser ends the process (usage text, refused values): std::exit by default. A driver
  // that runs the parser many times in one process, such as the command-line fuzz harness,
  // installs a function that throws instead. The function must not return.
  static void (*EXIT_HOOK)(int status);

  // Writes the usage text to `out` and ends the process with status 0.
  [[noreturn]] void usage(std::ostream& out) const;

  // The usage text itself.
  static void write_usage(std::ostream& out, const std::string& program_name);
  // Every mode and option of the program, for people who have no README at hand.
  static void write_help(std::ostream& out, const std::string& program_name);

 private:
  void parse_word();
  bool is_word(const char* word) const;
  const char* take_value();
  int take_number();
  void check_depths() const;
  void size_transposition_table() const;
  void drop_workers();
};
