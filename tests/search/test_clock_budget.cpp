// Clock budgets: whole games played out on paper with every move using its hard budget plus a
// latency, and the edges (no time, fixed move times, large increments).
#include <gtest/gtest.h>

#include <cstdint>

#include "search/clock_budget.h"
#include "search/search_limits.h"

namespace {

// Pipe, process and GUI latency a move costs beyond its search, generously.
constexpr std::int64_t LATENCY_MS = 2;

TEST(ClockBudget, SuddenDeathOfOneSecondKeepsAMarginAtMove60EvenAtHardBudgets) {
  std::int64_t left = 1000;
  for (int move = 1; move <= 60; ++move) {
    const CLOCK_BUDGET b = CLOCK_BUDGET::for_clock(left, 0, 0);
    ASSERT_LE(b.m_soft_ms, b.m_hard_ms) << move;
    ASSERT_LT(b.m_hard_ms + LATENCY_MS, left) << "lost on time at move " << move;
    if (move == 60) {
      EXPECT_GE(left - b.m_hard_ms - LATENCY_MS, 20) << "margin left at move 60";
    }
    left -= b.m_hard_ms + LATENCY_MS;
  }
  // Moves that end at their soft budget leave most of the time for a long game.
  left = 1000;
  for (int move = 1; move <= 60; ++move) left -= CLOCK_BUDGET::for_clock(left, 0, 0).m_soft_ms + LATENCY_MS;
  EXPECT_GT(left, 150);
}

TEST(ClockBudget, FortyMovesInTenSecondsReachEveryControlEvenAtHardBudgets) {
  std::int64_t left = 10000;
  for (int control = 0; control < 3; ++control) {
    for (int to_go = 40; to_go >= 1; --to_go) {
      const CLOCK_BUDGET b = CLOCK_BUDGET::for_clock(left, 0, to_go);
      ASSERT_LT(b.m_hard_ms + LATENCY_MS, left) << "lost on time with " << to_go << " to go";
      left -= b.m_hard_ms + LATENCY_MS;
    }
    EXPECT_GT(left, 10) << control;
    left += 10000;
  }
}

TEST(ClockBudget, EdgesStayPositiveAndInsideTheClock) {
  struct CASE {
    std::int64_t left, increment;
    int to_go;
    std::int64_t soft, hard;
  };
  const CASE cases[] = {
      {0, 0, 0, 1, 1},          // nothing left: the least budget
      {-50, 0, 0, 1, 1},        // a clock already past zero
      {1000, 0, 0, 24, 48},     // 1 s sudden death, first move
      {100, 1000, 0, 47, 47},   // a large increment never takes more than half the time left
      {60000, 1000, 0, 2249, 4498},
      {10000, 0, 40, 237, 474},  // 40 moves in 10 s
      {10000, 0, 1, 3323, 4985},  // last move before the control: at most half the time left
  };
  for (const CASE& c : cases) {
    const CLOCK_BUDGET b = CLOCK_BUDGET::for_clock(c.left, c.increment, c.to_go);
    EXPECT_EQ(b.m_soft_ms, c.soft) << c.left << " " << c.increment << " " << c.to_go;
    EXPECT_EQ(b.m_hard_ms, c.hard) << c.left << " " << c.increment << " " << c.to_go;
  }
  struct MOVE_TIME {
    std::int64_t given, budget;
  };
  for (const MOVE_TIME c : {MOVE_TIME{1000, 970}, MOVE_TIME{200, 190}, MOVE_TIME{10, 10}, MOVE_TIME{0, 1}}) {
    const CLOCK_BUDGET b = CLOCK_BUDGET::for_move_time(c.given);
    EXPECT_EQ(b.m_soft_ms, c.budget) << c.given;
    EXPECT_EQ(b.m_hard_ms, c.budget) << c.given;
  }
  SEARCH_LIMITS limits;
  CLOCK_BUDGET::for_clock(1000, 0, 0).apply(limits);
  EXPECT_EQ(limits.m_soft_ms, 24);
  EXPECT_EQ(limits.m_hard_ms, 48);
}

}  // namespace
