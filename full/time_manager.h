// When the full engine stops: its own plan of a move's time from the game clock, or the limits'
// budgets when there is no clock.
//
// From a clock (SEARCH_LIMITS::m_clock) the engine plans two figures of its own, plan_time:
// - the optimum, the time of an ordinary move: what is left after the latency reserve, shared over
//   EXPECTED_MOVES (over the moves to go plus CONTROL_CUSHION_MOVES before a time control, when
//   that is fewer), plus INCREMENT_PERCENT of the increment;
// - the maximum, the hard budget: MAXIMUM_OVER_OPTIMUM optimums, so that a difficult move may take
//   several times an ordinary one, but never more than 1 / REST_FRACTION of what is left after the
//   reserve. So no budget reaches past the time left less the reserve, and every move leaves at
//   least as much for the next one. A maximum below AT_ONCE_BELOW_MS answers at once: the search
//   stops at its first look at the limits, with the best move it has by then. So does a clock whose
//   shared budget is "at once" (search/clock_budget.h: its node budget of 1 ends this search too),
//   which keeps a sudden-death game of a second going for hundreds of moves.
// Without a clock (a move time, a test's own budgets) the limits' soft and hard budgets are used.
//
// The soft budget is a target, not a wall: after each completed iteration the search stops once the
// time spent passes a share of the optimum that shrinks while the best move stays the same and while
// the best move takes more than the usual two thirds of the iteration's nodes, and grows when the
// best move changes, when its rivals take more nodes than usual, or when the score falls. The hard budget ends the search inside an
// iteration. The clock is read only when a budget is set, so that a search under depth or node
// limits alone builds the same tree every time.
#pragma once

#include <cstdint>

#include "search/search_limits.h"

namespace full {

// A move's time planned from a clock, milliseconds.
struct TIME_PLAN {
  std::int64_t m_optimum_ms = 0;
  std::int64_t m_maximum_ms = 0;
  bool m_at_once = false;  // too little time for a search: answer at the first look at the limits
};

class TIME_MANAGER {
 public:
  using CLOCK = SEARCH_LIMITS::CLOCK;

  // Moves the time left is shared over in a game without time controls.
  static constexpr std::int64_t EXPECTED_MOVES = 25;
  // Moves added to the moves to go before a time control.
  static constexpr std::int64_t CONTROL_CUSHION_MOVES = 1;
  // The share of the increment the optimum spends, percent.
  static constexpr std::int64_t INCREMENT_PERCENT = 85;
  // The maximum: at most this many optimums, and at most 1 / REST_FRACTION of the time left after
  // the reserve.
  static constexpr std::int64_t MAXIMUM_OVER_OPTIMUM = 5;
  static constexpr std::int64_t REST_FRACTION = 2;
  // A maximum below this answers at once.
  static constexpr std::int64_t AT_ONCE_BELOW_MS = 5;

  static TIME_PLAN plan_time(const SEARCH_LIMITS::GAME_CLOCK& clock);

  // Starts the budgets of limits at limits.m_start (or now when that is the epoch value).
  void start(const SEARCH_LIMITS& limits);
  // Counts the budgets again from now (a ponder search that has become a normal one).
  void restart() { m_start = CLOCK::now(); }

  // The budgets in force: the plan's optimum and maximum, or the limits' soft and hard budgets.
  std::int64_t soft_ms() const { return m_soft_ms; }
  std::int64_t hard_ms() const { return m_hard_ms; }
  bool timed() const { return m_soft_ms > 0 || m_hard_ms > 0 || m_at_once; }
  std::int64_t elapsed_ms() const;
  bool hard_expired() const { return m_at_once || (m_hard_ms > 0 && elapsed_ms() >= m_hard_ms); }
  // After an iteration: stable_iterations counts the completed iterations in a row with the same
  // best move (0: it has just changed); score_drop is the previous iteration's score minus this
  // one's, centipawns; best_move_permille is the share of the iteration's root nodes that went to
  // the best move's subtree, per mille.
  bool soft_expired(int stable_iterations, int score_drop, int best_move_permille) const;
  // The soft budget's target in milliseconds after an iteration (see soft_expired); 0: none.
  std::int64_t soft_target_ms(int stable_iterations, int score_drop, int best_move_permille) const;

 private:
  CLOCK::time_point m_start{};
  std::int64_t m_soft_ms = 0, m_hard_ms = 0;
  bool m_at_once = false;
};

}  // namespace full
