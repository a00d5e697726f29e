#include "search/clock_budget.h"

#include <algorithm>

namespace {

// The reserve out of `available` milliseconds: the overhead, but at most `fraction` of the time
// available, and at least 1 ms.
std::int64_t reserve(std::int64_t available, std::int64_t overhead, std::int64_t fraction) {
  return std::max<std::int64_t>(1, std::min(std::max<std::int64_t>(overhead, 0), available / fraction));
}

CLOCK_BUDGET at_once() {
  CLOCK_BUDGET budget;
  budget.m_at_once = true;
  return budget;
}

// for_clock's budgets, before the clock is recorded in them.
CLOCK_BUDGET shares_of_clock(std::int64_t time_left_ms, std::int64_t increment_ms, int moves_to_go,
                             std::int64_t overhead_ms) {
  const std::int64_t left = std::max<std::int64_t>(time_left_ms, 0);
  const std::int64_t increment = std::max<std::int64_t>(increment_ms, 0);
  const std::int64_t usable = left - reserve(left, overhead_ms, CLOCK_BUDGET::CLOCK_RESERVE_FRACTION);
  // Before a time control two moves more than asked share the time, so that even a run of moves
  // that each use their whole hard budget reaches the control with time left.
  const std::int64_t moves = moves_to_go > 0 ? static_cast<std::int64_t>(moves_to_go) + CLOCK_BUDGET::CONTROL_CUSHION_MOVES
                                             : CLOCK_BUDGET::SUDDEN_DEATH_MOVES;
  // The increment comes back after the move; a quarter of it stays in the reserve.
  const std::int64_t share = std::max<std::int64_t>(usable, 0) / moves + increment * 3 / 4;
  CLOCK_BUDGET budget;
  budget.m_hard_ms = std::min(share * CLOCK_BUDGET::HARD_FACTOR, usable / 2);
  // A search this short costs more than it finds (it may end up to a millisecond past its budget,
  // which a long game pays hundreds of times): the time left is kept for the moves to come.
  if (budget.m_hard_ms < CLOCK_BUDGET::AT_ONCE_BELOW_MS) return at_once();
  budget.m_soft_ms = std::max<std::int64_t>(1, std::min(share, budget.m_hard_ms));
  return budget;
}

}  // namespace

CLOCK_BUDGET CLOCK_BUDGET::for_clock(std::int64_t time_left_ms, std::int64_t increment_ms, int moves_to_go,
                                     std::int64_t overhead_ms) {
  CLOCK_BUDGET budget = shares_of_clock(time_left_ms, increment_ms, moves_to_go, overhead_ms);
  budget.m_clock.m_time_left_ms = std::max<std::int64_t>(time_left_ms, 0);
  budget.m_clock.m_increment_ms = std::max<std::int64_t>(increment_ms, 0);
  budget.m_clock.m_moves_to_go = std::max(moves_to_go, 0);
  budget.m_clock.m_overhead_ms = std::max<std::int64_t>(overhead_ms, 0);
  return budget;
}

CLOCK_BUDGET CLOCK_BUDGET::for_move_time(std::int64_t move_time_ms, std::int64_t overhead_ms) {
  const std::int64_t available = std::max<std::int64_t>(move_time_ms, 0);
  const std::int64_t usable = available - reserve(available, overhead_ms, MOVE_TIME_RESERVE_FRACTION);
  if (usable < 1) return at_once();
  CLOCK_BUDGET budget;
  budget.m_hard_ms = budget.m_soft_ms = usable;
  return budget;
}

void CLOCK_BUDGET::apply(SEARCH_LIMITS& limits) const {
  limits.m_soft_ms = m_soft_ms;
  limits.m_hard_ms = m_hard_ms;
  limits.m_clock = m_clock;
  // A node budget of one ends the search at its first check (between the first two iterations, or
  // inside a first one of many nodes): the best move found by then is the answer.
  if (m_at_once) limits.m_nodes = 1;
}
