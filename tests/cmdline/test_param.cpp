// Command-line parsing in-process, for command lines that do not end the process.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cmdline/param.h"
#include "search/tt.h"

namespace {

// An argument vector whose strings live as long as the object.
class ARGV {
 public:
  // All words must be in m_words before the first pointer is taken, because a later insertion
  // could reallocate the vector and leave m_pointers dangling. Slot 0 holds a program name, so the
  // words of a test start at index 1.
  explicit ARGV(const std::vector<std::string>& args) : m_words{"zelkora"} {
    m_words.insert(m_words.end(), args.begin(), args.end());
    for (std::string& w : m_words) m_pointers.push_back(w.data());
    // As for main, the vector ends with a null pointer. argc() counts the words without it.
    m_pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(m_words.size()); }
  char** argv() { return m_pointers.data(); }

 private:
  // m_pointers points into these strings, so they must stay unchanged after construction, and an
  // ARGV is built in place rather than copied.
  std::vector<std::string> m_words;
  std::vector<char*> m_pointers;
};

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += " [" + a + "]";
  return s;
}

// Checks THE_TT as well as p, since building a PARAM also sizes that shared table. Call it before
// another PARAM is built. The default of 2 bits gives 2^2 = 4 entries and the mask 4 - 1 = 3.
void expect_defaults(const PARAM& p) {
  EXPECT_EQ(p.m_program_name, "Zelkora");
  EXPECT_EQ(p.m_mode, MODE_XBOARD);
  EXPECT_EQ(p.m_min_depth, 3);
  EXPECT_EQ(p.m_max_depth, 7);
  EXPECT_EQ(p.m_trace, -1);
  EXPECT_EQ(p.m_tt_bits, 2);
  EXPECT_EQ(p.m_n_workers, 0);
  // The seed has no fixed default, so the test can check no more than its range, 0 to 999999.
  EXPECT_GE(p.m_seed, 0);
  EXPECT_LT(p.m_seed, 1000000);
  EXPECT_EQ(p.m_debug_file, "");
  EXPECT_EQ(p.m_ogdb_file, "");
  EXPECT_EQ(p.m_epd_file, "");
  EXPECT_EQ(p.m_pgn_file, "");
  EXPECT_EQ(p.m_ogdb_out_file, "");
  EXPECT_EQ(THE_TT.m_size, 4u);
  EXPECT_EQ(THE_TT.m_mask, 3u);
}

TEST(Param, NoArgumentsGiveTheDefaults) {
  ARGV args({});
  const PARAM p(args.argc(), args.argv());
  // Index 1 is the first word after the program name, so nothing was consumed.
  EXPECT_EQ(p.m_cur_arg, 1);
  expect_defaults(p);

  char* empty[] = {nullptr};  // a process started with no argument at all, not even its name
  // The name must still be "Zelkora" here, so it cannot be taken from argv[0].
  expect_defaults(PARAM(0, empty));
}

// Both depths are raised to at least 2, and a repeated option keeps its last value. Text after the
// digits is ignored, so " 12plies" gives 12, while "deep" has no digits and ends at the lower
// bound 2. Equal depths are accepted, as in the row with 8 and 8.
TEST(Param, DepthsModesAndEpdFile) {
  struct CASE {
    std::vector<std::string> args;
    int mode;
    int min_depth;
    int max_depth;
    std::string epd_file;
  };
  const CASE cases[] = {
      // A maximal depth of 2 needs a minimal one below the default 3.
      {{"--max_depth", "1", "--min_depth", "2"}, MODE_XBOARD, 2, 2, ""},
      {{"--max_depth", "0", "--min_depth", "0"}, MODE_XBOARD, 2, 2, ""},
      {{"--min_depth", "1", "--max_depth", "deep"}, MODE_XBOARD, 2, 2, ""},
      {{"--min_depth", "-5"}, MODE_XBOARD, 2, 7, ""},
      {{"--max_depth", "9", "--max_depth", "4"}, MODE_XBOARD, 3, 4, ""},
      {{"--max_depth", " 12plies"}, MODE_XBOARD, 3, 12, ""},
      {{"--max_depth", "+8", "--min_depth", "8"}, MODE_XBOARD, 8, 8, ""},
      {{"xboard"}, MODE_XBOARD, 3, 7, ""},
      {{"self"}, MODE_SELF, 3, 7, ""},
      {{"debug"}, MODE_DEBUG, 3, 7, ""},
      {{"epd"}, MODE_EPD, 3, 7, ""},
      {{"epd", "a.epd"}, MODE_EPD, 3, 7, "a.epd"},
      {{"epd", "a.epd", "b.epd"}, MODE_EPD, 3, 7, "b.epd"},
      {{"epd", "f.epd", "--max_depth", "5"}, MODE_EPD, 3, 7, "5"},  // options after the command are names
      {{"--min_depth", "4", "--max_depth", "5", "epd", "x.epd"}, MODE_EPD, 4, 5, "x.epd"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(joined(c.args));
    ARGV args(c.args);
    const PARAM p(args.argc(), args.argv());
    EXPECT_EQ(p.m_mode, c.mode);
    EXPECT_EQ(p.m_min_depth, c.min_depth);
    EXPECT_EQ(p.m_max_depth, c.max_depth);
    EXPECT_EQ(p.m_epd_file, c.epd_file);
    // The parser must have consumed every word, including a command's file names.
    EXPECT_EQ(p.m_cur_arg, args.argc());
  }
}

TEST(Param, OtherOptionsAreStored) {
  ARGV args({"--debug_file", "log.txt", "--trace", "-3", "--tt_bits", "0", "--seed", "42",
             "--seed", "7", "--ogdb", "book.ogdb", "-j", "20", "self"});
  // The warning is printed while the PARAM is being built, so the capture has to start before that
  // line and end after it.
  testing::internal::CaptureStderr();
  const PARAM p(args.argc(), args.argv());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.m_mode, MODE_SELF);
  EXPECT_EQ(p.m_debug_file, "log.txt");
  EXPECT_EQ(p.m_trace, -3);
  EXPECT_EQ(p.m_tt_bits, 0);
  // Zero bits still give a table of 2^0 = 1 entry, with mask 1 - 1 = 0.
  EXPECT_EQ(THE_TT.m_size, 1u);
  EXPECT_EQ(THE_TT.m_mask, 0u);
  EXPECT_EQ(p.m_seed, 7);
  EXPECT_EQ(p.m_ogdb_file, "book.ogdb");
  // Accepted, but the engine has no worker threads: one warning, and the count becomes 0.
  EXPECT_EQ(p.m_n_workers, 0);
  EXPECT_EQ(err, "warning: -j 20: worker threads are not supported; running single-threaded\n");
}

// Values out of range are clamped, not refused: hash to 1 to 65536, threads to 1 to 256, and a
// negative move time to 0. m_engine_given separates an explicit "classic" from the default, as
// both leave m_engine_full false.
TEST(Param, EngineOptionsAreStoredWithinTheirRanges) {
  struct CASE {
    std::vector<std::string> args;
    bool full, given;
    int hash, threads, move_time;
  };
  const CASE cases[] = {
      {{}, false, false, 64, 1, 0},
      {{"--engine", "full", "--hash", "16", "--threads", "4", "--move_time", "250", "epd", "x.epd"}, true, true, 16, 4, 250},
      {{"--engine", "full", "--engine", "classic"}, false, true, 64, 1, 0},  // the later one wins
      {{"--hash", "0", "--threads", "-3", "--move_time", "-1"}, false, false, 1, 1, 0},
      {{"--hash", "999999", "--threads", "1000", "uci"}, false, false, 65536, 256, 0},
  };
  for (const CASE& c : cases) {
    ARGV args(c.args);
    const PARAM p(args.argc(), args.argv());
    SCOPED_TRACE(joined(c.args));
    EXPECT_EQ(p.m_engine_full, c.full);
    EXPECT_EQ(p.m_engine_given, c.given);
    EXPECT_EQ(p.m_hash_mb, c.hash);
    EXPECT_EQ(p.m_threads, c.threads);
    EXPECT_EQ(p.m_move_time_ms, c.move_time);
  }
}

// With epd the count is kept and nothing is printed. Other modes set it to 0 and warn with the
// number that was asked for.
TEST(Param, OnlyTheEpdModeKeepsItsWorkerCount) {
  struct CASE {
    std::vector<std::string> args;
    int workers;
    std::string err;
  };
  const std::string dropped = ": worker threads are not supported; running single-threaded\n";
  const CASE cases[] = {
      {{"-j", "1", "epd", "suite.epd"}, 1, ""},
      {{"-j", "20", "epd", "suite.epd"}, 20, ""},
      {{"-j", "0", "epd", "suite.epd"}, 0, ""},
      {{"-j", "8", "xboard"}, 0, "warning: -j 8" + dropped},
      {{"-j", "3", "gen_ogdb", "in.pgn", "out.ogdb"}, 0, "warning: -j 3" + dropped},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(joined(c.args));
    ARGV args(c.args);
    testing::internal::CaptureStderr();
    const PARAM p(args.argc(), args.argv());
    // Fetching the text also ends the capture, which must happen before the next case starts a new
    // one.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(p.m_n_workers, c.workers);
  }
}

// The two words after the command are stored in order, input first. The output name has its own
// field, apart from the m_ogdb_file that --ogdb sets.
TEST(Param, GenOgdbTakesBothFilesAndTheDepthLimit) {
  ARGV args({"--max_depth", "12", "gen_ogdb", "in.pgn", "out.ogdb"});
  const PARAM p(args.argc(), args.argv());
  EXPECT_EQ(p.m_mode, MODE_GEN_OGDB);
  EXPECT_EQ(p.m_pgn_file, "in.pgn");
  EXPECT_EQ(p.m_ogdb_out_file, "out.ogdb");
  EXPECT_EQ(p.m_max_depth, 12);
}

// 99999999999 does not fit in an int, whose maximum is 2147483647 where int has 32 bits, so the
// parser must stop at the limit instead of wrapping. The table check comes before the second PARAM
// is built because THE_TT is shared by both.
TEST(Param, NumbersBeyondTheIntRangeSaturate) {
  ARGV high({"--seed", "99999999999", "--tt_bits", "-7"});
  const PARAM p(high.argc(), high.argv());
  EXPECT_EQ(p.m_seed, INT_MAX);
  EXPECT_EQ(THE_TT.m_size, 0u);  // -7 is 2^32 - 7 bits: 57 mod 64, an empty table
  ARGV low({"--seed", "-99999999999"});
  EXPECT_EQ(PARAM(low.argc(), low.argv()).m_seed, INT_MIN);
}

}  // namespace
