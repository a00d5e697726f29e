// The weights of the full engine's evaluation: one table that the engine and the tuner read alike.
//
// Every term is a WEIGHT, a (middle-game, end-game) pair in centipawns; the evaluation tapers
// between the two halves by the game phase. EVAL_WEIGHTS groups the pairs in named arrays and holds
// nothing else, so it is also a flat array of N_WEIGHTS pairs (weight_index gives a pair's place);
// the traced evaluation counts how often each pair is used (its coefficient), and the tuner fits
// all of them at once. WEIGHT_GROUPS names the arrays in member order: the tuner writes
// eval_weights.cpp from it, in the layout of that file.
//
// Squares of piece_square are in the frame of the side that owns the piece: row 0 is its own first
// rank. The enemy's pieces are scored on the mirrored board, so one table serves both sides.
//
// The attack units of KING_ATTACK_UNITS are not tuned: they pick which king_attack entry a
// position uses, so the score is not linear in them (the entries themselves are, and are tuned).
#pragma once

#include <cstddef>

namespace full {

struct WEIGHT {
  int mg;
  int eg;
};

constexpr int PHASE_MAX = 24;  // knight and bishop 1, rook 2, queen 4; the start position's sum
constexpr int MOBILITY_N = 9, MOBILITY_B = 14, MOBILITY_R = 15, MOBILITY_Q = 28;
constexpr int KING_ATTACK_SIZE = 64;

struct EVAL_WEIGHTS {
  WEIGHT piece_value[6];           // by PIECE; the king's never counts (one a side)
  WEIGHT piece_square[6][64];      // by PIECE and square, own frame
  WEIGHT mobility_knight[MOBILITY_N];  // by the number of safe squares reached
  WEIGHT mobility_bishop[MOBILITY_B];
  WEIGHT mobility_rook[MOBILITY_R];
  WEIGHT mobility_queen[MOBILITY_Q];
  WEIGHT passed[8];                // passed pawn, by row
  WEIGHT connected[8];             // pawn defended by a pawn or beside one, by row
  WEIGHT isolated[1];              // no own pawn on a neighbouring file
  WEIGHT doubled[1];               // an own pawn further up the same file
  WEIGHT backward[1];              // no own pawn beside or behind on the neighbouring files, stop square hit by a pawn
  WEIGHT king_shield[4];           // per file around the own king: nearest own pawn 1, 2, 3+ rows ahead, none
  WEIGHT king_attack[KING_ATTACK_SIZE];  // by attack units on the enemy king's zone (two attackers or more)
  WEIGHT bishop_pair[1];
  WEIGHT rook_open[1];             // no pawn on the rook's file
  WEIGHT rook_half_open[1];        // only enemy pawns on it
  WEIGHT tempo[1];                 // the side to move
  WEIGHT threat_by_pawn[6];        // an enemy piece attacked by an own pawn, by the victim's PIECE
  WEIGHT threat_by_minor[6];       // by an own knight or bishop
  WEIGHT threat_by_rook[6];        // by an own rook
  WEIGHT hanging[1];               // an enemy piece (no pawn, no king) attacked and not defended
  WEIGHT passed_free[8];           // a passed pawn with nothing on its way to the last row, by row
  WEIGHT passed_own_king[8];       // per square of distance from the own king to the stop square, by row
  WEIGHT passed_their_king[8];     // the same for the enemy king
  WEIGHT outpost[2];               // a knight [0] or bishop [1] on rows 3-5, defended by a pawn, out of enemy pawns' reach
};

constexpr std::size_t N_WEIGHTS = sizeof(EVAL_WEIGHTS) / sizeof(WEIGHT);
static_assert(sizeof(EVAL_WEIGHTS) == N_WEIGHTS * sizeof(WEIGHT), "EVAL_WEIGHTS holds WEIGHT pairs only");

// Attack units per attacked square of the enemy king's zone, by PIECE (frozen, see above).
constexpr int KING_ATTACK_UNITS[6] = {0, 5, 3, 2, 2, 0};

// The compiled-in weights (eval_weights.cpp, written by tools/tune).
extern const EVAL_WEIGHTS WEIGHTS;

// The place of w (a member of WEIGHTS or of another EVAL_WEIGHTS based at base) in the flat array.
inline std::size_t weight_index(const EVAL_WEIGHTS& base, const WEIGHT& w) {
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&w) - reinterpret_cast<const char*>(&base)) /
         sizeof(WEIGHT);
}
inline const WEIGHT* flat(const EVAL_WEIGHTS& w) { return reinterpret_cast<const WEIGHT*>(&w); }
inline WEIGHT* flat(EVAL_WEIGHTS& w) { return reinterpret_cast<WEIGHT*>(&w); }

// The named arrays in member order: name, first flat index, rows (1 for a plain array), columns.
struct WEIGHT_GROUP {
  const char* name;
  std::size_t first;
  std::size_t rows;
  std::size_t cols;
};
extern const WEIGHT_GROUP WEIGHT_GROUPS[];
extern const std::size_t N_WEIGHT_GROUPS;

}  // namespace full
