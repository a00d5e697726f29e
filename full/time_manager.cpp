#include "full/time_manager.h"

#include <algorithm>

namespace full {

namespace {

// Clock figures are clamped here (some 30 years), so that no product below can overflow.
constexpr std::int64_t LONGEST_MS = 1000LL * 1000 * 1000 * 1000;

std::int64_t clamped(std::int64_t ms) { return std::min(std::max<std::int64_t>(ms, 0), LONGEST_MS); }

}  // namespace

TIME_PLAN TIME_MANAGER::plan_time(const SEARCH_LIMITS::GAME_CLOCK& clock) {
  TIME_PLAN plan;
  const std::int64_t usable = clamped(clock.m_time_left_ms) - clamped(clock.m_overhead_ms);
  if (usable <= 0) {
    plan.m_at_once = true;
    return plan;
  }
  const std::int64_t moves =
      clock.m_moves_to_go > 0 ? std::min<std::int64_t>(clock.m_moves_to_go + CONTROL_CUSHION_MOVES, EXPECTED_MOVES)
                              : EXPECTED_MOVES;
  const std::int64_t optimum = usable / moves + clamped(clock.m_increment_ms) * INCREMENT_PERCENT / 100;
  plan.m_maximum_ms = std::min(optimum * MAXIMUM_OVER_OPTIMUM, usable / REST_FRACTION);
  if (plan.m_maximum_ms < AT_ONCE_BELOW_MS) {
    plan = TIME_PLAN();
    plan.m_at_once = true;
    return plan;
  }
  plan.m_optimum_ms = std::max<std::int64_t>(1, std::min(optimum, plan.m_maximum_ms));
  return plan;
}

void TIME_MANAGER::start(const SEARCH_LIMITS& limits) {
  m_start = limits.m_start == CLOCK::time_point{} ? CLOCK::now() : limits.m_start;
  m_at_once = false;
  if (limits.m_clock.given()) {
    const TIME_PLAN plan = plan_time(limits.m_clock);
    m_soft_ms = plan.m_optimum_ms;
    m_hard_ms = plan.m_maximum_ms;
    m_at_once = plan.m_at_once;
  } else {
    m_soft_ms = limits.m_soft_ms;
    m_hard_ms = limits.m_hard_ms;
  }
}

std::int64_t TIME_MANAGER::elapsed_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(CLOCK::now() - m_start).count();
}

std::int64_t TIME_MANAGER::soft_target_ms(int stable_iterations, int score_drop, int best_move_permille) const {
  if (m_soft_ms <= 0) return 0;
  // 1. Stability: a best move that has just changed gets more time, a settled one less (percent).
  static constexpr int STABILITY[6] = {160, 125, 105, 90, 80, 70};
  const int stability = STABILITY[stable_iterations < 5 ? std::max(stable_iterations, 0) : 5];
  // 2. A falling score asks for more time, up to half again.
  int drop = 100 + (score_drop > 0 ? score_drop : 0) / 2;
  if (drop > 150) drop = 150;
  // 3. The best move's share of the nodes: two thirds, about the usual share, changes nothing; a
  //    move that took all of them is clear (half the time), one that took none of them, its rivals
  //    taking the iteration, is contested (twice the time).
  const int effort = 200 - std::min(std::max(best_move_permille, 0), 1000) * 3 / 20;
  // 4. The next iteration takes about as long as all before it: stop at three quarters of the
  //    target (measured against 55 %: +30 Elo, 95 % [+6, +54] over 400 games; SPRT 0,10 llr 1.66,
  //    inconclusive at the game limit, kept).
  return std::min(m_soft_ms, LONGEST_MS) * stability * drop / (100 * 100) * effort / 100 * 75 / 100;
}

bool TIME_MANAGER::soft_expired(int stable_iterations, int score_drop, int best_move_permille) const {
  if (m_soft_ms <= 0) return false;
  return elapsed_ms() >= soft_target_ms(stable_iterations, score_drop, best_move_permille);
}

}  // namespace full
