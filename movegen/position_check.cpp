// The check applied to positions that come from outside, right after read_fen: what the FEN
// grammar accepts but no mode can play without tripping the move generator's invariants.
#include "core/board.h"
#include "movegen/attacks.h"

namespace {

// The material of one side with every pawn counted as a queen: the most that side's material can
// grow to by promotions.
std::int32_t promotion_potential(const BOARD& b, unsigned side) {
  std::int32_t sum = 0;
  for (unsigned p = Q; p <= P; ++p) {
    const unsigned n = BB(b.m_side_bb[side].m_bb & b.m_piece_bb[p].m_bb).popcnt();
    sum += static_cast<std::int32_t>(n) * SCORE::piece_score_arr[p == P ? Q : p];
  }
  return sum;
}

}  // namespace

bool BOARD::is_valid() const {
  if (ally_piece_bb(K).popcnt() != 1 || enemy_piece_bb(K).popcnt() != 1) return false;
  if (ally_bb().popcnt() > 16 || enemy_bb().popcnt() > 16) return false;
  if (promotion_potential(*this, L) >= SCORE::MAX || promotion_potential(*this, D) >= SCORE::MAX) return false;
  // The side that is not to move must not be in check: its king could be captured.
  BOARD other = *this;
  other.reflect_in_place();
  return !other.king_attacked();
}
