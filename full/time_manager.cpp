#include "full/time_manager.h"

namespace full {

void TIME_MANAGER::start(const SEARCH_LIMITS& limits) {
  m_start = limits.m_start == CLOCK::time_point{} ? CLOCK::now() : limits.m_start;
  m_soft_ms = limits.m_soft_ms;
  m_hard_ms = limits.m_hard_ms;
}

std::int64_t TIME_MANAGER::elapsed_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(CLOCK::now() - m_start).count();
}

bool TIME_MANAGER::soft_expired(int stable_iterations, int score_drop) const {
  if (m_soft_ms <= 0) return false;
  // 1. Stability: a best move that has just changed gets more time, a settled one less (percent).
  static constexpr int STABILITY[6] = {160, 125, 105, 90, 80, 70};
  const int stability = STABILITY[stable_iterations < 5 ? stable_iterations : 5];
  // 2. A falling score asks for more time, up to half again.
  int drop = 100 + (score_drop > 0 ? score_drop : 0) / 2;
  if (drop > 150) drop = 150;
  // 3. The next iteration takes about as long as all before it: stop at three quarters of the
  //    target (measured against 55 %: +30 Elo, 95 % [+6, +54] over 400 games; SPRT 0,10 llr 1.66,
  //    inconclusive at the game limit, kept).
  const std::int64_t target = m_soft_ms * stability * drop / (100 * 100) * 75 / 100;
  return elapsed_ms() >= target;
}

}  // namespace full
