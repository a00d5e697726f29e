// What the search tells its caller while it runs.
//
// The driver hands a SEARCH_REPORT to the caller's sink after every completed iteration and, inside
// an iteration, whenever the root's best move changes (m_complete false then: the figures are those
// of the iteration so far). The sink runs on the thread that searches and must be quick; the report
// is valid only during the call.
//
// Scores are the engine's own units (m_units_per_pawn) from the side to move at the root. A report
// with m_mate other than 0 is a mate: m_mate moves to mate (+) or to be mated (-), and the front ends
// show it as a mate whatever m_score holds; otherwise they show score_cp().
// The principal variation is collected in the full-width nodes: it ends where they end (the capture
// search is not part of it). Moves are in the side-relative frame of the side that plays them:
// moves 0, 2, 4, ... are the root side's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/board.h"
#include "core/move.h"
#include "notation/coordinate.h"

// Plies a principal variation holds at most (the full engine's ply limit; the classic driver's
// per-ply arrays hold fewer).
constexpr int MAX_PV_LENGTH = 128;

struct SEARCH_REPORT {
  // How the score relates to the true value: a search inside an aspiration window may report a
  // bound (fail high: LOWER, fail low: UPPER).
  enum BOUND { EXACT, LOWER, UPPER };

  int m_depth = 0;              // the iteration, plies
  int m_seldepth = 0;           // the deepest ply reached; 0 when the engine does not count it
  int m_multipv = 0;            // 1.. for the K-th best line of a MultiPV search; 0 for a single line
  BOUND m_bound = EXACT;
  int m_units_per_pawn = 128;   // the scale of m_score: 128 (classic), 100 (full: centipawns)
  int m_hashfull = -1;          // permille of the table in use; -1 when not known
  bool m_complete = false;      // the iteration finished
  std::int32_t m_score = 0;     // search units, root side's view
  int m_mate = 0;               // moves to mate (+) or to be mated (-); 0: no mate
  std::uint64_t m_nodes = 0;    // nodes counted since the search started
  std::int64_t m_elapsed_ms = 0;  // wall-clock milliseconds since the search started
  bool m_black_at_root = false; // black moves first in the PV (for real-rank move text)
  int m_pv_length = 0;
  MOVE m_pv[MAX_PV_LENGTH];

  // The score in centipawns (pawn 100), rounded toward zero. Only meaningful when m_mate is 0.
  int score_cp() const {
    return static_cast<int>(static_cast<std::int64_t>(m_score) * 100 / m_units_per_pawn);
  }
  // The principal variation in coordinate notation (e2e4 e7e5 g1f3), one space between moves.
  std::string pv_text() const;
  // The same with castling written as `castling` says (notation/coordinate.h); all but the king's
  // move onto its target need the positions along the line, made from root (the position
  // searched; the line must hold real moves, keep_real_moves).
  std::string pv_text(const BOARD& root, CASTLING_TEXT castling) const;
  // Makes the principal variation a line of moves pieces really make from root (the position
  // searched): each move becomes its real_move in the position it is played in, and the line ends
  // before the first that has none. A search may carry a move into a node where it means something
  // else (a killer's promotion field on a rook's move): the front ends show only real moves.
  void keep_real_moves(const BOARD& root);
};

class MOVE_MAKER;
// The legal move of legal's position (side-relative frame) that `move` makes there: move itself
// when it is legal; for a piece other than a pawn, whose move ignores the promotion field, the legal
// move between the same squares without it; otherwise the empty move.
MOVE real_move(const MOVE_MAKER& legal, MOVE move);
MOVE real_move(const BOARD& board, MOVE move);

// The caller's sink for reports.
using SEARCH_REPORT_SINK = std::function<void(const SEARCH_REPORT&)>;

// A score in the search's units (pawn 128) as centipawns (pawn 100): score * 100 / 128, rounded
// toward zero. The one conversion every protocol uses. The product is taken in 64 bits, so any
// 32-bit value converts without overflow.
inline int centipawns(std::int32_t score) { return static_cast<int>(static_cast<std::int64_t>(score) * 100 / 128); }
