// The readers of the xboard clock commands: the forms a GUI sends, and malformed text that must
// leave the clock alone.
#include <gtest/gtest.h>

#include <string>

#include "xboard/xboard_time.h"

namespace {

TEST(XboardTime, LevelReadsSessionsBaseAndIncrement) {
  // base_ms comes from a field in minutes, or minutes:seconds, while increment_ms comes from plain
  // seconds; "2:05" gives 2 * 60 + 5 = 125 s, so 125000, and "1.5" gives 90000.
  struct CASE {
    std::string arg;
    int moves;
    long base_ms;
    long increment_ms;
  };
  // Runs of spaces and tabs count as one separator, and a base too large to hold is capped at
  // MAX_MS instead of being refused.
  const CASE cases[] = {
      {"40 5 0", 40, 300000, 0},
      {"0 0:30 0.3", 0, 30000, 300},
      {"0 1 1", 0, 60000, 1000},
      {"  0   2:05\t12  ", 0, 125000, 12000},
      {"30 0:00 2.125", 30, 0, 2125},
      {"0 1.5 0", 0, 90000, 0},
      {"0 99999999999 0", 0, xboard_time::MAX_MS, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.arg);
    XBOARD_LEVEL level;
    ASSERT_TRUE(xboard_time::read_level(c.arg, level));
    EXPECT_EQ(level.m_moves_per_session, c.moves);
    EXPECT_EQ(level.m_base_ms, c.base_ms);
    EXPECT_EQ(level.m_increment_ms, c.increment_ms);
  }
}

TEST(XboardTime, MalformedTextIsRefusedAndChangesNothing) {
  for (const std::string arg : {"", "40 5", "40 5 0 1", "-1 5 0", "40 5: 0", "40 :30 0", "40 5 -1",
                                "40 5 0.", "x 5 0", "40 5 0s", "40 1:2:3 0"}) {
    SCOPED_TRACE(arg);
    XBOARD_LEVEL level;
    // Distinct non-zero values reveal a partial write: in "40 5 0s" the first two fields are
    // valid, yet neither may be stored once the third fails.
    level.m_moves_per_session = 7;
    level.m_base_ms = 8;
    level.m_increment_ms = 9;
    EXPECT_FALSE(xboard_time::read_level(arg, level));
    EXPECT_EQ(level.m_moves_per_session, 7);
    EXPECT_EQ(level.m_base_ms, 8);
    EXPECT_EQ(level.m_increment_ms, 9);
  }
  // Both readers must refuse each word, and the single check of value afterwards covers the two
  // calls.
  for (const std::string word : {"", "-", "1x", "--1", "+5", "1 2"}) {
    SCOPED_TRACE(word);
    long value = 42;
    EXPECT_FALSE(xboard_time::read_integer(word, value));
    EXPECT_FALSE(xboard_time::read_seconds(word, value));
    EXPECT_EQ(value, 42);
  }
}

TEST(XboardTime, SecondsAndIntegers) {
  long ms = 0;
  EXPECT_TRUE(xboard_time::read_seconds("5", ms));
  EXPECT_EQ(ms, 5000);
  EXPECT_TRUE(xboard_time::read_seconds("0.0015", ms));  // below a millisecond: rounded down
  EXPECT_EQ(ms, 1);
  // A leading minus is refused for seconds, though read_integer accepts it below.
  EXPECT_FALSE(xboard_time::read_seconds("-1", ms));
  long value = 0;
  EXPECT_TRUE(xboard_time::read_integer("-250", value));
  EXPECT_EQ(value, -250);
  // Too large an integer still succeeds, capped at MAX_MS.
  EXPECT_TRUE(xboard_time::read_integer("123456789012345", value));
  EXPECT_EQ(value, xboard_time::MAX_MS);
}

// The budgets of a move never reach into the reserve, and with almost nothing beyond it the search
// is told to answer at its first check.
TEST(XboardTime, ClockBudgetsKeepTheReserveAndAnswerAtOnceWithNothingLeft) {
  struct CASE {
    long left_ms;
    long increment_ms;
    int moves_to_go;
    bool at_once;
  };
  // The row with 500 left and a 2000 increment shows that the increment can't be spent in advance:
  // the hard budget stays within 500 - RESERVE_MS.
  const CASE cases[] = {
      {300000, 0, 40, false}, {1000, 0, 0, false}, {500, 2000, 0, false}, {100, 0, 0, true},
      {30, 0, 0, true},       {0, 0, 0, true},     {-500, 0, 0, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.left_ms);
    SEARCH_LIMITS limits;
    xboard_time::clock_limits(c.left_ms, c.increment_ms, c.moves_to_go, limits);
    EXPECT_GE(limits.m_soft_ms, 1);
    EXPECT_LE(limits.m_soft_ms, limits.m_hard_ms);
    if (c.at_once) {
      // As soft lies between 1 and hard, this pins soft to 1 as well.
      EXPECT_EQ(limits.m_hard_ms, 1);
      EXPECT_EQ(limits.m_nodes, 1u);
    } else {
      EXPECT_EQ(limits.m_nodes, 0u);
      EXPECT_LE(limits.m_hard_ms, c.left_ms - xboard_time::RESERVE_MS);
    }
  }
}

}  // namespace
