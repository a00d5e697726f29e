// Side colours and piece kinds.
//
// COLOR: L (0, light, white) and D (1, dark, black). Inside a board, L also indexes the side to move
// (the ally) and D its opponent (the enemy).
// PIECE: K 0, Q 1, R 2, B 3, N 4, P 5. The value 6 (NO_PIECE) is what character conversion returns
// for a character that names no piece; it is never stored in a PIECE.
#pragma once

#include "core/zk_assert.h"

enum : unsigned { L = 0, D = 1 };
enum : unsigned { K = 0, Q = 1, R = 2, B = 3, N = 4, P = 5, NO_PIECE = 6 };

struct COLOR {
  unsigned c;
  COLOR(unsigned value) : c(value) { ZK_ASSERT(c == L || c == D); }  // NOLINT
  operator unsigned() const { return c; }                            // NOLINT
};

struct PIECE {
  unsigned p;
  PIECE(unsigned value) : p(value) { ZK_ASSERT(p <= P); }  // NOLINT
  operator unsigned() const { return p; }                  // NOLINT
};
