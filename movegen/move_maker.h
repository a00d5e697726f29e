// The legal moves of one position.
//
// MOVE_MAKER lists every legal move of a position in generation order, each with the position after
// it, already mirrored (the opponent is the ally). It holds 512 whole positions, so it is built once
// per position at the root or game level (search driver, book probe, SAN, front ends, self-play),
// never inside the search tree. A position without legal moves gives m_count 0; callers tell
// checkmate from stalemate with king_attacked() on the position itself.
#pragma once

#include "core/board.h"
#include "movegen/gen_moves.h"

class MOVE_MAKER {
 public:
  bool m_count_only;       // always false in this program
  const BOARD* m_board;    // the position whose moves are listed
  unsigned m_count;        // number of legal moves stored
  MOVE m_moves[MAX_MOVES];
  BOARD m_boards[MAX_MOVES];  // m_boards[i]: the position after m_moves[i], mirrored

  explicit MOVE_MAKER(const BOARD& board);

  MOVE move(unsigned i) const {
    ZK_ASSERT(!m_count_only);
    ZK_ASSERT(i < m_count);
    return m_moves[i];
  }
  const BOARD& board(unsigned i) const {
    ZK_ASSERT(i < m_count);
    return m_boards[i];
  }
  // The index of m in the list, or m_count when m is not a legal move here.
  unsigned index_of(MOVE m) const {
    for (unsigned i = 0; i < m_count; ++i)
      if (m_moves[i] == m) return i;
    return m_count;
  }
};
