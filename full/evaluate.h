// The full engine's static evaluation.
//
// evaluate scores a position for the side to move (the board's ally) in centipawns: tapered between
// a middle-game and an end-game score by the material left, from one table of weights (see
// eval_weights.h) that the engine and the tuner read alike. It is deterministic and allocates
// nothing; PAWN_CACHE keeps the pawn-structure part of recent positions (one per search thread).
// |score| stays below EVAL_LIMIT, far from the search's mate scores.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace full {

constexpr int EVAL_LIMIT = 20000;

// A small per-thread cache of pawn-structure scores, keyed by the two sides' pawn sets.
struct PAWN_CACHE {
  static constexpr unsigned SIZE = 1u << 14;
  struct ENTRY {
    std::uint64_t m_ally_pawns = ~0ULL, m_enemy_pawns = ~0ULL;  // never two pawn sets at once
    std::int32_t m_mg = 0, m_eg = 0;
  };
  ENTRY m_entries[SIZE];
  void clear() { *this = PAWN_CACHE(); }
};

// The score of board for its side to move, centipawns.
int evaluate(const BOARD& board, PAWN_CACHE& cache);

}  // namespace full
