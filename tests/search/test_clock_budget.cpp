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

TEST(ClockBudget, EdgesStayInsideTheClockLessTheReserve) {
  struct CASE {
    std::int64_t left, increment;
    int to_go;
    std::int64_t soft, hard;  // 0, 0: at once
  };
  const CASE cases[] = {
      {0, 0, 0, 0, 0},          // nothing left
      {-50, 0, 0, 0, 0},        // a clock already past zero
      {100, 0, 0, 0, 0},        // 70 ms after the reserve: a share of 1 ms would cost more than it finds
      {1000, 0, 0, 24, 48},     // 1 s sudden death, first move
      {100, 1000, 0, 35, 35},   // a large increment never takes more than half the time left after the reserve
      {8, 1000, 0, 0, 0},       // nor lets a budget past the reserve
      {60000, 1000, 0, 2249, 4498},
      {10000, 0, 40, 237, 474},   // 40 moves in 10 s
      {10000, 0, 1, 3323, 4985},  // last move before the control: at most half the time left
  };
  for (const CASE& c : cases) {
    const CLOCK_BUDGET b = CLOCK_BUDGET::for_clock(c.left, c.increment, c.to_go);
    EXPECT_EQ(b.m_at_once, c.hard == 0) << c.left << " " << c.increment << " " << c.to_go;
    if (c.hard == 0) continue;
    EXPECT_EQ(b.m_soft_ms, c.soft) << c.left << " " << c.increment << " " << c.to_go;
    EXPECT_EQ(b.m_hard_ms, c.hard) << c.left << " " << c.increment << " " << c.to_go;
  }
  // Whatever the clock, the budget stays within the time left less a reserve of at least 1 ms and
  // at most the overhead.
  for (const std::int64_t overhead : {0, 30, 200}) {
    for (std::int64_t left = 0; left <= 3000; ++left) {
      for (const std::int64_t increment : {0, 10, 1000}) {
        const CLOCK_BUDGET b = CLOCK_BUDGET::for_clock(left, increment, 0, overhead);
        if (b.m_at_once) continue;
        ASSERT_LE(b.m_hard_ms, left - std::max<std::int64_t>(1, std::min(overhead, left / 2))) << left << " " << overhead;
        ASSERT_LE(b.m_soft_ms, b.m_hard_ms);
        ASSERT_GE(b.m_soft_ms, 1);
      }
    }
  }
  EXPECT_EQ(CLOCK_BUDGET::for_clock(1000, 0, 0, 100).m_hard_ms, 44);  // 900 ms after the reserve
  // A move time keeps the overhead, at most a twentieth of it and at least 1 ms.
  struct MOVE_TIME {
    std::int64_t given, overhead, budget;  // budget 0: at once
  };
  const MOVE_TIME move_times[] = {{1000, 30, 970}, {200, 30, 190}, {15, 30, 14}, {10, 30, 9},
                                  {1, 30, 0},      {0, 30, 0},     {1000, 0, 999}, {1000, 200, 950}};
  for (const MOVE_TIME c : move_times) {
    const CLOCK_BUDGET b = CLOCK_BUDGET::for_move_time(c.given, c.overhead);
    EXPECT_EQ(b.m_at_once, c.budget == 0) << c.given;
    if (c.budget == 0) continue;
    EXPECT_EQ(b.m_soft_ms, c.budget) << c.given;
    EXPECT_EQ(b.m_hard_ms, c.budget) << c.given;
  }
  SEARCH_LIMITS limits;
  CLOCK_BUDGET::for_clock(1000, 0, 0).apply(limits);
  EXPECT_EQ(limits.m_soft_ms, 24);
  EXPECT_EQ(limits.m_hard_ms, 48);
  EXPECT_EQ(limits.m_nodes, 0u);
  // At once: the first check of the search ends it.
  CLOCK_BUDGET::for_clock(3, 0, 0).apply(limits);
  EXPECT_EQ(limits.m_nodes, 1u);
}

TEST(ClockBudget, SuddenDeathGamesOfHundredsOfMovesKeepTime) {
  // Every searching move overruns its soft budget by a millisecond, every move at once costs a
  // quarter of one (pipes, thread, a first iteration): 400 moves at 1 s and 150 at 100 ms.
  struct GAME {
    std::int64_t base_ms;
    int moves;
  };
  for (const GAME g : {GAME{1000, 400}, GAME{100, 150}}) {
    double left = static_cast<double>(g.base_ms);
    for (int move = 1; move <= g.moves; ++move) {
      const CLOCK_BUDGET b = CLOCK_BUDGET::for_clock(static_cast<std::int64_t>(left), 0, 0);
      left -= b.m_at_once ? 0.25 : static_cast<double>(b.m_soft_ms) + 1.0;
      ASSERT_GT(left, 0.0) << "lost on time at move " << move << " of a game of " << g.base_ms << " ms";
    }
    EXPECT_GT(left, 20.0) << g.base_ms;
  }
}

}  // namespace
