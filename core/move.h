// Moves.
//
// A MOVE is one 32-bit word: bits 0-5 the target square, bits 6-11 the origin, bit 12 the castling
// mark, bits 13-15 the promotion piece (Q 1, R 2, B 3, N 4; 0 for none); all other bits are 0.
// Squares are side-relative, so the same word names a different real move for white and for black.
// The all-zero word (a1a1) is never a real move and stands for the absence of one; it prints as
// "illegal move; ".
// Castling, in standard chess and in Chess960 alike, is the king's move from its square onto its
// castling target (G1 king side, C1 queen side) with the castling mark set: e1g1 and e1c1 in
// standard chess, and for example f1g1 or even g1g1 (the king already on its target) in Chess960,
// where the mark tells it from the king's ordinary step. The rook that castles is the board's
// (BOARD::castling_squares). En passant is the pawn's diagonal move onto the empty square behind
// the pawn that has just advanced two squares. Moves order by the unsigned word: first by
// promotion, then castling after the other moves of the same promotion field, then by origin,
// then by target.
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

  static constexpr std::uint32_t CASTLING = 1u << 12;
  // The castling move of a king on `from` onto its target `to` (G1 or C1).
  static MOVE castling(POS from, POS to) { return MOVE(MOVE(from, to).m_word | CASTLING); }

  POS from() const { return POS((m_word >> 6) & 63u); }
  POS to() const { return POS(m_word & 63u); }
  unsigned promotion() const { return (m_word >> 13) & 7u; }
  bool empty() const { return m_word == 0; }
  bool is_castling() const { return (m_word & CASTLING) != 0; }

  bool operator==(MOVE o) const { return m_word == o.m_word; }
  bool operator!=(MOVE o) const { return m_word != o.m_word; }
  bool operator<(MOVE o) const { return m_word < o.m_word; }

  // Origin, target and promotion letter; flip mirrors the rows (row r becomes 7 - r) to give real
  // ranks for a move of black's. Castling is written as the king's move (e1g1); the notations that
  // need the board (the king taking its rook, O-O) are notation/coordinate.h's.
  std::string coordinate_notation(bool flip) const;
};
static_assert(sizeof(MOVE) == 4, "a MOVE is one 32-bit word");

// "illegal move; " for the empty move, otherwise coordinate_notation(false).
std::ostream& operator<<(std::ostream& os, MOVE m);
