// Time budgets of one move from a game clock.
//
// CLOCK_BUDGET turns what a protocol says about the clock into the soft and hard budgets of
// SEARCH_LIMITS. A reserve for process and pipe latency (the overhead, 30 ms unless the front end
// is told another) is kept out of every budget, so that the move reaches the other side before the
// clock runs out: no budget exceeds the time left less the reserve. With almost nothing left (a
// clock's hard budget below AT_ONCE_BELOW_MS, a move time within its reserve) the budget is "at
// once": the search stops at its first check and answers the best move it has by then, which costs
// a fraction of a millisecond, so that a clock lasts hundreds of moves after that (a sudden-death
// game of 1 s, 800 plies and more).
//
// - for_clock: time left and increment in milliseconds, moves to the next time control (0: the rest
//   of the game). The reserve is the overhead, but at most half the time left. The move gets its
//   share of the rest as the soft budget: the rest over the moves to go plus two (over
//   SUDDEN_DEATH_MOVES without a control), plus three quarters of the increment. The hard budget is
//   HARD_FACTOR times that, but never more than half the rest. Even a game whose every move runs to
//   its hard budget keeps time, and reaches a control with time to spare.
// - for_move_time: a fixed time per move: soft and hard both that time less the reserve, here the
//   overhead but at most a twentieth of the time, and at least 1 ms.
// apply also hands the clock a budget came from to the limits (SEARCH_LIMITS::m_clock), for an
// engine that plans its own time; a move time carries no clock.
#pragma once

#include <cstdint>

#include "search/search_limits.h"

struct CLOCK_BUDGET {
  // The default latency reserve (the UCI option Move Overhead sets another).
  static constexpr std::int64_t LATENCY_MS = 30;
  // The most of the time left (for_clock) and of a move time the reserve takes: 1 / fraction.
  static constexpr std::int64_t CLOCK_RESERVE_FRACTION = 2;
  static constexpr std::int64_t MOVE_TIME_RESERVE_FRACTION = 20;
  // A clock's hard budget below this many milliseconds answers at once.
  static constexpr std::int64_t AT_ONCE_BELOW_MS = 5;
  // Moves a clock without a time control is shared over.
  static constexpr std::int64_t SUDDEN_DEATH_MOVES = 40;
  // Moves added to the moves to go before a time control.
  static constexpr std::int64_t CONTROL_CUSHION_MOVES = 2;
  // The hard budget over the soft one.
  static constexpr std::int64_t HARD_FACTOR = 2;

  std::int64_t m_soft_ms = 1;
  std::int64_t m_hard_ms = 1;
  bool m_at_once = false;  // no time to think: answer the first move found
  SEARCH_LIMITS::GAME_CLOCK m_clock;  // what for_clock was given (clamped at zero); none from for_move_time

  static CLOCK_BUDGET for_clock(std::int64_t time_left_ms, std::int64_t increment_ms, int moves_to_go,
                                std::int64_t overhead_ms = LATENCY_MS);
  static CLOCK_BUDGET for_move_time(std::int64_t move_time_ms, std::int64_t overhead_ms = LATENCY_MS);

  // Writes both budgets and the clock into limits; "at once" as a node budget of 1.
  void apply(SEARCH_LIMITS& limits) const;
};
