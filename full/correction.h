// Correction of the static evaluation, per search thread: what the searches of similar positions
// found the evaluation to miss, added to it before the search prunes by it.
//
// Three kinds of tables, each indexed by the real colour to move: the pawn structure (PART_KEYS'
// pawn key), each colour's other pieces (its pieces key), and the last two moves (the piece and
// target of the move two plies back, then of the last move; the colour is in each). An entry is
// an integrator in 1/16 centipawn units or finer: after a node's search, the difference between its
// score and the corrected evaluation moves every entry of the position towards closing it, by a
// bonus that grows with the depth (the gravity update, which keeps |entry| <= LIMIT). The
// correction of a position is the weighted sum of its entries, at most MAX_CORRECTION centipawns
// either way, and the corrected evaluation stays within the evaluation's limits, far from the mate
// scores whatever the tables hold.
//
// Which nodes teach the tables, and with which score, is the search's choice (full/search.cpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "full/evaluate.h"
#include "full/history.h"
#include "full/position_key.h"

namespace full {

struct CORRECTION {
  static constexpr unsigned SIZE = 1u << 14;  // entries of a pawn or pieces table, per colour to move
  static constexpr int LIMIT = 1024;          // |entry|
  static constexpr int MAX_BONUS = LIMIT / 4;
  // An entry at LIMIT adds LIMIT * weight / 32 centipawns: 64 for the pawns, 32 for the others.
  static constexpr int PAWN_WEIGHT = 2, PIECES_WEIGHT = 1, CONTINUATION_WEIGHT = 1;
  static constexpr int MAX_CORRECTION = LIMIT * (PAWN_WEIGHT + 2 * PIECES_WEIGHT + CONTINUATION_WEIGHT) / 32;

  std::int16_t m_pawns[2][SIZE];                                // [colour to move][pawn key]
  std::int16_t m_pieces[2][2][SIZE];                            // [colour to move][their colour][pieces key]
  std::int16_t m_continuation[PIECE_TO_COUNT][PIECE_TO_COUNT];  // [move two plies back][last move]

  void clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

  // The entries of one position: color is the real colour to move; previous and last the piece_to
  // of the move two plies back and of the last move (PIECE_TO_COUNT when there is none or it was
  // a null move: then no continuation entry).
  struct SLOTS {
    std::int16_t* m_pawns;
    std::int16_t* m_pieces[2];
    std::int16_t* m_continuation;  // nullptr when none
  };
  SLOTS slots(unsigned color, const PART_KEYS& keys, unsigned previous, unsigned last) {
    SLOTS s;
    s.m_pawns = &m_pawns[color][keys.m_pawns % SIZE];
    s.m_pieces[0] = &m_pieces[color][0][keys.m_pieces[0] % SIZE];
    s.m_pieces[1] = &m_pieces[color][1][keys.m_pieces[1] % SIZE];
    s.m_continuation = previous < PIECE_TO_COUNT && last < PIECE_TO_COUNT ? &m_continuation[previous][last] : nullptr;
    return s;
  }

  // Starts loading the entries of slots(...) into the cache, so that the evaluation finds them there.
  void prefetch(unsigned color, const PART_KEYS& keys, unsigned previous, unsigned last) const {
    __builtin_prefetch(&m_pawns[color][keys.m_pawns % SIZE]);
    __builtin_prefetch(&m_pieces[color][0][keys.m_pieces[0] % SIZE]);
    __builtin_prefetch(&m_pieces[color][1][keys.m_pieces[1] % SIZE]);
    if (previous < PIECE_TO_COUNT && last < PIECE_TO_COUNT) __builtin_prefetch(&m_continuation[previous][last]);
  }

  // The correction in centipawns, |correction| <= MAX_CORRECTION.
  static int correction(const SLOTS& s) {
    const int sum = PAWN_WEIGHT * *s.m_pawns + PIECES_WEIGHT * (*s.m_pieces[0] + *s.m_pieces[1]) +
                    (s.m_continuation ? CONTINUATION_WEIGHT * *s.m_continuation : 0);
    return sum / 32;
  }

  // The evaluation raw corrected by correction, within the evaluation's limits.
  static int corrected(int raw, int correction) {
    const int v = raw + correction;
    return v >= EVAL_LIMIT ? EVAL_LIMIT - 1 : v <= -EVAL_LIMIT ? -(EVAL_LIMIT - 1) : v;
  }

  // Teaches the entries that a search of depth found score where the corrected evaluation said eval.
  static void update(const SLOTS& s, int depth, int score, int eval) {
    int bonus = (score - eval) * depth / 8;
    bonus = bonus > MAX_BONUS ? MAX_BONUS : bonus < -MAX_BONUS ? -MAX_BONUS : bonus;
    gravity(*s.m_pawns, bonus);
    gravity(*s.m_pieces[0], bonus);
    gravity(*s.m_pieces[1], bonus);
    if (s.m_continuation) gravity(*s.m_continuation, bonus);
  }

  static void gravity(std::int16_t& entry, int bonus) {
    entry = static_cast<std::int16_t>(entry + bonus - entry * (bonus < 0 ? -bonus : bonus) / LIMIT);
  }
};

static_assert(CORRECTION::MAX_CORRECTION < 200, "a correction stays a fraction of a piece");

}  // namespace full
