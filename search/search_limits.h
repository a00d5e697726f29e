// The bounds of one search task.
//
// A SEARCH_LIMITS goes with a search to the driver (DISPATCHER::solve with limits). Every bound is
// optional; a default-constructed value bounds nothing but the depths, and a search under it is
// the unlimited search: the same node counts, scores, moves, report and trace lines.
//
// - Depths: iterations run from m_min_depth to m_max_depth plies. m_max_depth 0 (or m_infinite)
//   lifts the cap: the search then iterates until a bound below stops it, a mate score ends it, or
//   MAX_SEARCH_DEPTH is done. A cap below the first iteration runs the first iteration alone.
// - Time (wall clock, std::chrono::steady_clock, counted from m_start): the soft budget decides
//   whether to begin another iteration (not when the growth of the completed ones predicts it would
//   end after the soft budget); the hard budget stops the search inside an iteration.
// - Nodes: the search stops inside an iteration once it has counted m_nodes nodes (checked every
//   few thousand nodes, so it ends a little past the budget).
// - Stop flag: another thread may set *m_stop at any moment; the search ends soon after. The flag
//   is only read, never cleared, by the driver; its owner must outlive the search.
// - Clock: m_clock keeps the game clock that a front end turned into the budgets above (time left,
//   increment, moves to the next control, the latency reserve), so that an engine may plan its own
//   budgets from it; the driver itself goes by the budgets alone. No clock (a move time, fixed
//   limits): m_time_left_ms is negative.
// - Root moves: when m_root_moves names at least one legal move of the root (side-relative frame),
//   the root searches and answers only those, and the book is not asked; otherwise every move.
// The driver checks time, nodes and the flag together, at most every POLL_INTERVAL full-width nodes.
// A stopped search answers the move of its last completed iteration, else the best root move of the
// interrupted first one, else the first legal move.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/move.h"

struct SEARCH_LIMITS {
  using CLOCK = std::chrono::steady_clock;

  // A game clock as the protocol told it, in milliseconds.
  struct GAME_CLOCK {
    std::int64_t m_time_left_ms = -1;  // the side to move's time; negative: no clock
    std::int64_t m_increment_ms = 0;   // added after each move
    int m_moves_to_go = 0;             // moves to the next time control; 0: none
    std::int64_t m_overhead_ms = 0;    // latency reserve to keep out of every budget
    bool given() const { return m_time_left_ms >= 0; }
  };

  // Deepest iteration a search without a depth cap runs. Beyond this the per-ply arrays (MAX_PLY)
  // make every deeper iteration search the same tree.
  static constexpr int MAX_SEARCH_DEPTH = 25;

  int m_min_depth = 2;            // first iteration, plies (values below 2 count as 2)
  int m_max_depth = 0;            // last iteration, plies; 0: no cap
  bool m_infinite = false;        // no depth cap (the session also holds the result until stopped)
  std::int64_t m_soft_ms = 0;     // soft time budget, milliseconds after m_start; 0: none
  std::int64_t m_hard_ms = 0;     // hard time budget, milliseconds after m_start; 0: none
  std::uint64_t m_nodes = 0;      // node budget; 0: none
  std::atomic<bool>* m_stop = nullptr;  // set by another thread to stop; null: none
  // Pondering: while *m_ponder is true the search runs as an infinite one (no time budget, no depth
  // cap). When another thread clears it (ponderhit), the search goes on without restarting, now under
  // its budgets and depth cap, the budgets counted from the moment it sees the flag cleared (it looks
  // at least as often as at the stop flag). Null: not a ponder search.
  std::atomic<bool>* m_ponder = nullptr;
  CLOCK::time_point m_start{};    // when the budgets start; the epoch value means "when solve starts"
  GAME_CLOCK m_clock;             // the clock behind m_soft_ms and m_hard_ms; none by default
  std::vector<MOVE> m_root_moves; // the root moves to search; empty: all

  // Whether anything besides the depths can stop the search.
  bool can_stop() const {
    return m_soft_ms > 0 || m_hard_ms > 0 || m_nodes > 0 || m_stop != nullptr || m_ponder != nullptr;
  }
  // The last iteration to run.
  int last_depth() const { return m_infinite || m_max_depth == 0 ? MAX_SEARCH_DEPTH : m_max_depth; }
};
