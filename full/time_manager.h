// When the full engine stops: the limits' budgets, shaped the way strong engines use a clock.
//
// The soft budget is a target, not a wall: after each completed iteration the search stops once the
// time spent passes a share of it that shrinks while the best move stays the same and grows when the
// best move changes or the score falls. The hard budget ends the search inside an iteration. The
// clock is read only when a budget is set, so that a search under depth or node limits alone builds
// the same tree every time.
#pragma once

#include <cstdint>

#include "search/search_limits.h"

namespace full {

class TIME_MANAGER {
 public:
  using CLOCK = SEARCH_LIMITS::CLOCK;

  // Starts the budgets of limits at limits.m_start (or now when that is the epoch value).
  void start(const SEARCH_LIMITS& limits);
  // Counts the budgets again from now (a ponder search that has become a normal one).
  void restart() { m_start = CLOCK::now(); }

  bool timed() const { return m_soft_ms > 0 || m_hard_ms > 0; }
  std::int64_t elapsed_ms() const;
  bool hard_expired() const { return m_hard_ms > 0 && elapsed_ms() >= m_hard_ms; }
  // After an iteration: stable_iterations counts the completed iterations in a row with the same
  // best move (0: it has just changed); score_drop is the previous iteration's score minus this
  // one's, centipawns.
  bool soft_expired(int stable_iterations, int score_drop) const;

 private:
  CLOCK::time_point m_start{};
  std::int64_t m_soft_ms = 0, m_hard_ms = 0;
};

}  // namespace full
