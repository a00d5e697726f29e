// The full engine's static evaluation.
//
// evaluate scores a position for the side to move (the board's ally) in centipawns: tapered between
// a middle-game and an end-game score by the material left, from one table of weights (see
// eval_weights.h) that the engine and the tuner read alike. It is deterministic and allocates
// nothing; PAWN_CACHE keeps the pawn-structure part of recent positions (one per search thread).
// |score| stays below EVAL_LIMIT, far from the search's mate scores.
//
// The terms: material and piece-square tables, mobility by piece kind (safe squares: not own
// pieces, not attacked by enemy pawns), pawn structure (passed by row, connected by row, isolated,
// doubled, backward), king safety (attack units on the enemy king's zone into a table, pawn shield
// of the own king), bishop pair, rooks on open and half-open files, tempo.
//
// Each side is scored from its own view, the enemy on the mirrored board, and the two subtracted:
// a position and its colour-flipped twin give the same score by construction.
//
// evaluate_traced runs the same code (one template) and also counts, for every weight, how often
// it enters the score (ally uses +1, enemy uses -1): with mg = sum(coef * weight.mg) and
// eg = sum(coef * weight.eg) over all weights, taper(mg, eg, phase) equals evaluate(). The traced
// path never reads or writes a pawn cache.
#pragma once

#include <cstdint>

#include "core/board.h"
#include "full/eval_weights.h"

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

// The per-weight coefficients of one position, and its phase (0 bare kings and pawns .. PHASE_MAX).
struct EVAL_TRACE {
  int m_phase;
  std::int16_t m_coef[N_WEIGHTS];
};

// evaluate, filling trace (every coefficient written); the same score.
int evaluate_traced(const BOARD& board, EVAL_TRACE& trace);

// The tapered score of a middle-game and an end-game sum at phase, within the evaluation's limits.
inline int taper(int mg, int eg, int phase) {
  const int v = (mg * phase + eg * (PHASE_MAX - phase)) / PHASE_MAX;
  return v >= EVAL_LIMIT ? EVAL_LIMIT - 1 : v <= -EVAL_LIMIT ? -(EVAL_LIMIT - 1) : v;
}

}  // namespace full
