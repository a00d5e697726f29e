// Time budgets of one move from a game clock.
//
// CLOCK_BUDGET turns what a protocol says about the clock into the soft and hard budgets of
// SEARCH_LIMITS. A reserve for process and pipe latency is kept out of every budget, so that the
// move reaches the other side before the clock runs out, down to 1 s for a whole game without
// increment and 40 moves in 10 s. Budgets are at least 1 ms.
//
// - for_clock: time left and increment in milliseconds, moves to the next time control (0: the rest
//   of the game). The move gets its share of the time left as the soft budget: the time over the
//   moves to go plus two (over SUDDEN_DEATH_MOVES without a control), plus three quarters of the
//   increment. The hard budget is HARD_FACTOR times that, but never more than half the time left.
//   Even a game whose every move runs to its hard budget keeps time: the time left shrinks by a
//   twentieth a move without a control, and reaches a control with time to spare.
// - for_move_time: a fixed time per move: soft and hard both that time less the reserve.
#pragma once

#include <cstdint>

#include "search/search_limits.h"

struct CLOCK_BUDGET {
  // The latency reserve: LATENCY_MS, but never more than a twentieth of the time available.
  static constexpr std::int64_t LATENCY_MS = 30;
  // Moves a clock without a time control is shared over.
  static constexpr std::int64_t SUDDEN_DEATH_MOVES = 40;
  // Moves added to the moves to go before a time control.
  static constexpr std::int64_t CONTROL_CUSHION_MOVES = 2;
  // The hard budget over the soft one.
  static constexpr std::int64_t HARD_FACTOR = 2;

  std::int64_t m_soft_ms = 1;
  std::int64_t m_hard_ms = 1;

  static CLOCK_BUDGET for_clock(std::int64_t time_left_ms, std::int64_t increment_ms, int moves_to_go);
  static CLOCK_BUDGET for_move_time(std::int64_t move_time_ms);

  // Writes both budgets into limits.
  void apply(SEARCH_LIMITS& limits) const {
    limits.m_soft_ms = m_soft_ms;
    limits.m_hard_ms = m_hard_ms;
  }
};
