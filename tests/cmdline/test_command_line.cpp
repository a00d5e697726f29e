// End-to-end checks of the command line: the engine is run as a process and its exit status,
// standard output and standard error are compared with what each command line must produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "full/bench.h"
#include "tests/engine_process.h"

namespace {

const char* const USAGE =
    "Usage: Zelkora [common parameters] [COMMAND [command paramaters] ]\n"
    "Commands are: xboard, epd, self, debug\n"
    "Common parameters:\n"
    "\t--debug_file <file>         name of debug file to create\n"
    "\t--max_depth <N>             maximal search depth\n"
    "\t--tt_bits <N>               number of entries in transposition table is 2^tt_bits\n"
    "\t--seed <N>                  random seed\n"
    "\t-j <N>                      number of worker threads\n"
    "\t--help                      show this help\n";

const char* const THREADS_REFUSED = "How many threads you think I can run, a?\n";

enum class HOW { ANY, EXACT, CONTAINS };
struct TEXT {
  HOW how;
  std::string text;
};
TEXT any() { return {HOW::ANY, ""}; }
TEXT exact(const std::string& t) { return {HOW::EXACT, t}; }
TEXT contains(const std::string& t) { return {HOW::CONTAINS, t}; }

void expect_text(const char* stream, const TEXT& want, const std::string& got) {
  if (want.how == HOW::EXACT) {
    EXPECT_EQ(got, want.text) << stream;
  } else if (want.how == HOW::CONTAINS) {
    EXPECT_NE(got.find(want.text), std::string::npos) << stream << ": " << got;
  }
}

struct CASE {
  std::vector<std::string> args;
  int status;
  TEXT out;
  TEXT err;
  bool small_memory = false;  // run with too little memory for a large table
};

// A 2^30-entry table needs 8 GiB. The engine gets at most 1 GiB: an address-space cap in a plain
// build; the sanitizer runtime reserves far more address space than that, so there the allocator
// is told to fail large requests instead.
void limit_memory(ENGINE_RUN_OPTIONS& options) {
#if defined(__SANITIZE_ADDRESS__)
  options.environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024");
#else
  options.address_space_limit = 1ULL << 30;
#endif
}

std::string joined(const std::vector<std::string>& args) {
  std::string s = "zelkora";
  for (const std::string& a : args) s += " [" + a + "]";
  return s;
}

TEST(CommandLine, ExitStatusAndMessages) {
  const std::string depth_refused = "--min_depth 3 is greater than --max_depth 2";
  const CASE cases[] = {
      // Usage text on standard output, status 0, nothing run.
      {{"--help"}, 0, exact(USAGE), exact("")},
      {{"--seed", "5", "--help", "self"}, 0, exact(USAGE), exact("")},
      {{"bogus"}, 0, exact(USAGE), exact("")},
      {{"--max_depth", "5", "Self"}, 0, exact(USAGE), exact("")},
      {{"--seed"}, 0, exact(USAGE), exact("")},
      {{"--debug_file"}, 0, exact(USAGE), exact("")},
      {{"gen_ogdb", "games.pgn"}, 0, exact(USAGE), exact("")},
      {{"gen_ogdb", "games.pgn", "out.ogdb", "extra"}, 0, exact(USAGE), exact("")},
      {{"self", "extra"}, 0, exact(USAGE), exact("")},
      {{"debug", "extra"}, 0, exact(USAGE), exact("")},
      {{"xboard", "--seed", "5"}, 0, exact(USAGE), exact("")},  // options only before the command
      {{"uci", "extra"}, 0, exact(USAGE), exact("")},
      {{"--engine", "strong", "uci"}, 0, exact(USAGE), exact("")},  // only classic and full
      {{"--engine"}, 0, exact(USAGE), exact("")},
      {{"bench", "0"}, 0, exact(USAGE), exact("")},
      {{"bench", "31"}, 0, exact(USAGE), exact("")},
      {{"bench", "5", "6"}, 0, exact(USAGE), exact("")},
      // The long help names today's modes; --help before a mode keeps the usage text.
      {{"help"}, 0, contains("  bench [DEPTH]"), exact("")},
      {{"uci", "--help"}, 0, contains("  uci  "), exact("")},
      {{"--engine", "full", "epd", "--help"}, 0, contains("--engine classic|full"), exact("")},
      // Worker counts: 0 to 20 pass, anything else is refused with status 1.
      {{"-j", "21"}, 1, exact(""), exact(THREADS_REFUSED)},
      {{"-j", "-1"}, 1, exact(""), exact(THREADS_REFUSED)},
      {{"-j", "99999999999", "--help"}, 1, exact(""), exact(THREADS_REFUSED)},
      {{"-j", "20", "debug"}, 0, any(), contains("running single-threaded\n")},
      {{"-j", "20", "epd", "none.epd"}, 1, exact(""), exact("can't open epd file \n")},  // no warning: epd uses them
      {{"-j", "0", "debug"}, 0, any(), any()},
      // Depths are compared after clamping, for the modes that search.
      {{"--max_depth", "1", "--min_depth", "3", "xboard"}, 1, exact(""), contains(depth_refused)},
      {{"--max_depth", "1", "--min_depth", "3", "uci"}, 1, exact(""), contains(depth_refused)},
      {{"--min_depth", "8", "epd", "none.epd"}, 1, exact(""), contains("greater than --max_depth 7")},
      {{"--min_depth", "8"}, 1, exact(""), contains("greater than --max_depth 7")},
      {{"--min_depth", "-5", "--max_depth", "0", "epd", "none.epd"}, 1, exact(""), exact("can't open epd file \n")},
      // A directory is no test file.
      {{"epd", "."}, 1, exact(""), exact("can't open epd file \n")},
      // gen_ogdb reads --max_depth as its ply limit only, and debug does not search.
      {{"--max_depth", "2", "gen_ogdb", "none.pgn", "out.ogdb"}, 1, exact(""), contains("cannot open PGN file")},
      {{"--min_depth", "8", "debug"}, 0, any(), any()},
      // Transposition table sizes: 32 and up (and negative values) give an empty table.
      {{"--tt_bits", "40", "debug"}, 0, any(), any()},
      {{"--tt_bits", "-1", "debug"}, 0, any(), any()},
      {{"--tt_bits", "30", "debug"}, 1, exact(""), contains("--tt_bits 30: cannot allocate"), true},
      // No arguments: the xboard front end, which ends with its input.
      {{}, 0, any(), any()},
  };
  SCRATCH_DIR dir;  // the debug mode looks for "ogdb" in its working directory
  for (const CASE& c : cases) {
    SCOPED_TRACE(joined(c.args));
    ENGINE_RUN_OPTIONS options;
    options.work_dir = dir.path();
    if (c.small_memory) limit_memory(options);
    const ENGINE_RUN run = run_engine(c.args, options);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.status, c.status) << run.err;
    expect_text("stdout", c.out, run.out);
    expect_text("stderr", c.err, run.err);
  }
}

// The testers' bench: the full engine's signature, and its "N nodes N nps" as the very last line.
TEST(CommandLine, BenchEndsWithTheSignatureLine) {
  const ENGINE_RUN run = run_engine({"bench"}, ENGINE_RUN_OPTIONS());
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
  const std::string nodes = std::to_string(full::FULL_BENCH_SIGNATURE) + " nodes ";
  EXPECT_EQ(last.compare(0, nodes.size(), nodes), 0) << last;
  EXPECT_EQ(last.substr(last.size() - 5), " nps\n") << last;
}

}  // namespace
