#include "search/clock_budget.h"

#include <algorithm>

namespace {

// The latency reserve out of `available` milliseconds.
std::int64_t reserve(std::int64_t available) { return std::min(CLOCK_BUDGET::LATENCY_MS, available / 20); }

std::int64_t at_least_1(std::int64_t ms) { return std::max<std::int64_t>(ms, 1); }

}  // namespace

CLOCK_BUDGET CLOCK_BUDGET::for_clock(std::int64_t time_left_ms, std::int64_t increment_ms, int moves_to_go) {
  const std::int64_t left = std::max<std::int64_t>(time_left_ms, 0);
  const std::int64_t increment = std::max<std::int64_t>(increment_ms, 0);
  const std::int64_t usable = left - reserve(left);
  // Before a time control two moves more than asked share the time, so that even a run of moves
  // that each use their whole hard budget reaches the control with time left.
  const std::int64_t moves = moves_to_go > 0 ? static_cast<std::int64_t>(moves_to_go) + CONTROL_CUSHION_MOVES
                                             : SUDDEN_DEATH_MOVES;
  // The increment comes back after the move; a quarter of it stays in the reserve.
  const std::int64_t share = usable / moves + increment * 3 / 4;
  CLOCK_BUDGET budget;
  budget.m_hard_ms = at_least_1(std::min(share * HARD_FACTOR, usable / 2));
  budget.m_soft_ms = at_least_1(std::min(share, budget.m_hard_ms));
  return budget;
}

CLOCK_BUDGET CLOCK_BUDGET::for_move_time(std::int64_t move_time_ms) {
  const std::int64_t available = std::max<std::int64_t>(move_time_ms, 0);
  CLOCK_BUDGET budget;
  budget.m_hard_ms = budget.m_soft_ms = at_least_1(available - reserve(available));
  return budget;
}
