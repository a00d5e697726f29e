// Moves.
//
// A MOVE is one 32-bit word: bits 0-5 the target square, bits 6-11 the origin, bits 13-15 the
// promotion piece (Q 1, R 2, B 3, N 4; 0 for none); all other bits are 0. Squares are side-relative,
// so the same word names a different real move for white and for black. The all-zero word (a1a1)
// is never a real move and stands for the absence of one; it prints as "illegal move; ".
// Castling is the king's two-square move from E1; en passant is the pawn's diagonal move onto the
// empty square behind the pawn that has just advanced two squares. Moves order by the unsigned word:
// first by promotion, then by origin, then by target.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/pos.h"

struct MOVE {
  std::uint32_t m_word;

  // Default construction leaves the word unset so that the 512-move lists built at every search node
  // cost nothing; value-initialise (MOVE() or MOVE{}) for the empty move.
  MOVE() = default;
  explicit MOVE(std::uint32_t word) : m_word(word) {}
  MOVE(POS from, POS to, unsigned promotion = 0)
      : m_word(static_cast<std::uint32_t>(to.m_index | (from.m_index << 6) | (promotion << 13))) {}

  POS from() const { return POS((m_word >> 6) & 63u); }
  POS to() const { return POS(m_word & 63u); }
  unsigned promotion() const { return (m_word >> 13) & 7u; }
  bool empty() const { return m_word == 0; }

  bool operator==(MOVE o) const { return m_word == o.m_word; }
  bool operator!=(MOVE o) const { return m_word != o.m_word; }
  bool operator<(MOVE o) const { return m_word < o.m_word; }

  // Origin, target and promotion letter; flip mirrors the rows (row r becomes 7 - r) to give real
  // ranks for a move of black's.
  std::string coordinate_notation(bool flip) const;
};
static_assert(sizeof(MOVE) == 4, "a MOVE is one 32-bit word");

// "illegal move; " for the empty move, otherwise coordinate_notation(false).
std::ostream& operator<<(std::ostream& os, MOVE m);
