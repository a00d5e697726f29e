// Squares.
//
// A POS is a square index 0..63 in the side-relative frame of the board it belongs to:
// index = row * 8 + col, row 0 being the first rank of the side to move. Only the text conversions
// (FEN, coordinate notation, SAN, board display) translate to real ranks.
// Invariant: is_legal(), i.e. the index, compared as an unsigned 64-bit value, is at most 63.
#pragma once

#include <cstdint>

#include "core/zk_assert.h"

struct POS {
  std::uint64_t m_index;

  POS() : m_index(0) {}
  explicit POS(std::uint64_t index) : m_index(index) { ZK_ASSERT(is_legal()); }
  explicit POS(int index) : m_index(static_cast<std::uint64_t>(static_cast<std::int64_t>(index))) {
    ZK_ASSERT(is_legal());
  }
  explicit POS(unsigned index) : m_index(index) { ZK_ASSERT(is_legal()); }
  // Computed in 64 bits from the signed operands (a negative row or column wraps to an illegal
  // index); the shift is done on the unsigned value, where it is defined for negative rows too.
  POS(int row, int col)
      : m_index((static_cast<std::uint64_t>(static_cast<std::int64_t>(row)) << 3) |
                static_cast<std::uint64_t>(static_cast<std::int64_t>(col))) {
    ZK_ASSERT(is_legal());
  }
  // The square p shifted by row_sh rows and col_sh columns; the caller tests shift_is_legal first.
  POS(POS p, int row_sh, int col_sh) : m_index(p.m_index + static_cast<std::uint64_t>(row_sh * 8 + col_sh)) {
    ZK_ASSERT(p.shift_is_legal(row_sh, col_sh));
    ZK_ASSERT(is_legal());
  }

  bool is_legal() const { return m_index <= 63; }
  int row() const { return static_cast<int>(m_index >> 3); }
  int col() const { return static_cast<int>(m_index & 7); }
  bool shift_is_legal(int row_sh, int col_sh) const {
    const int r = row() + row_sh, c = col() + col_sh;
    return r >= 0 && r <= 7 && c >= 0 && c <= 7;
  }
  operator unsigned() const { return static_cast<unsigned>(m_index); }  // NOLINT: squares index arrays

  bool operator==(POS o) const { return m_index == o.m_index; }
  bool operator!=(POS o) const { return m_index != o.m_index; }
  bool operator<(POS o) const { return m_index < o.m_index; }
};

// Square constants by file letter and rank digit: A1 = 0 ... H8 = 63.
enum SQUARE : unsigned {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8
};
