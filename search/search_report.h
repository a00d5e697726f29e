// What the search tells its caller while it runs.
//
// The driver hands a SEARCH_REPORT to the caller's sink after every completed iteration and, inside
// an iteration, whenever the root's best move changes (m_complete false then: the figures are those
// of the iteration so far). The sink runs on the thread that searches and must be quick; the report
// is valid only during the call.
//
// Scores are the search's own units (a pawn is 128) from the side to move at the root. Mate scores
// (SCORE::MAX, SCORE::MIN) carry no distance: when the principal variation ends in a checkmate,
// m_mate holds the distance in moves, positive when the side to move mates, negative when it is
// mated; otherwise m_mate is 0 and the score is the plain mate score.
// The principal variation is collected in the full-width nodes: it ends where they end (the capture
// search is not part of it). Moves are in the side-relative frame of the side that plays them:
// moves 0, 2, 4, ... are the root side's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/board.h"
#include "core/move.h"

// Plies a principal variation holds at most (the driver's per-ply arrays).
constexpr int MAX_PV_LENGTH = 25;

struct SEARCH_REPORT {
  int m_depth = 0;              // the iteration, plies
  bool m_complete = false;      // the iteration finished
  std::int32_t m_score = 0;     // search units, root side's view
  int m_mate = 0;               // moves to mate (+) or to be mated (-); 0 when the PV shows no mate
  std::uint64_t m_nodes = 0;    // nodes counted since the search started
  std::int64_t m_elapsed_ms = 0;  // wall-clock milliseconds since the search started
  bool m_black_at_root = false; // black moves first in the PV (for real-rank move text)
  int m_pv_length = 0;
  MOVE m_pv[MAX_PV_LENGTH];

  // The principal variation in coordinate notation (e2e4 e7e5 g1f3), one space between moves.
  std::string pv_text() const;
};

// The caller's sink for reports.
using SEARCH_REPORT_SINK = std::function<void(const SEARCH_REPORT&)>;

// A score in the search's units (pawn 128) as centipawns (pawn 100): score * 100 / 128, rounded
// toward zero. The one conversion every protocol uses. The product is taken in 64 bits, so any
// 32-bit value converts without overflow.
inline int centipawns(std::int32_t score) { return static_cast<int>(static_cast<std::int64_t>(score) * 100 / 128); }
