// What threatens the king of the side to move, and which moves therefore need the legality test.
//
// KING_THREATS is computed once per position: the enemy pieces that give check, and the ally pieces
// pinned to the king (the only piece on the line between the king and an enemy slider that moves
// along that line). A pseudo-legal move can leave the mover's king attacked only when
//   - the side to move is in check, or
//   - the king itself moves (castling included), or
//   - the moving piece is pinned (vacating its square opens the line), or
//   - it is an en passant capture (two squares of one row are vacated at once).
// Every other move only vacates a square no enemy slider looks at the king through, and occupies a
// square, which can only block a line. needs_test is false for exactly those moves, so skipping
// king_attacked for them keeps every count and every choice as it is.
#pragma once

#include "core/board.h"
#include "core/constant_table.h"
#include "movegen/attacks.h"

namespace zk_threats {

// between[a][b]: the squares strictly between a and b when they share a rank, file or diagonal;
// 0 otherwise (and for a == b or neighbours).
struct BETWEEN_TABLE {
  bb_t between[64][64];
};

constexpr BETWEEN_TABLE make_between_table() {
  BETWEEN_TABLE t{};
  const int steps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int s = 0; s < 64; ++s) {
    for (const auto& step : steps) {
      bb_t path = 0;
      for (int row = (s >> 3) + step[0], col = (s & 7) + step[1]; row >= 0 && row < 8 && col >= 0 && col < 8;
           row += step[0], col += step[1]) {
        const int target = row * 8 + col;
        t.between[s][target] = path;
        path |= 1ULL << target;
      }
    }
  }
  return t;
}

inline constexpr BETWEEN_TABLE BETWEEN = make_between_table();

}  // namespace zk_threats

struct KING_THREATS {
  unsigned m_king;      // square of the ally king
  bb_t m_checkers;      // enemy pieces attacking the king
  bb_t m_pinned;        // ally pieces pinned to the king
  bb_t m_test_from;     // origins whose moves need the test: every square in check, else king and pins
  bb_t m_test_to;       // the en passant target square, when an en passant capture is possible

  explicit KING_THREATS(const BOARD& b) {
    using namespace zk_attacks;
    const bb_t k = b.ally_piece_bb(K).m_bb;
    ZK_ASSERT(k);
    m_king = lsb_index(k);
    const bb_t ally = b.m_side_bb[L].m_bb, enemy = b.m_side_bb[D].m_bb, occ = ally | enemy;
    const bb_t q = b.m_piece_bb[Q].m_bb;
    const bb_t rq = enemy & (q | b.m_piece_bb[R].m_bb), bq = enemy & (q | b.m_piece_bb[B].m_bb);
    m_checkers = enemy & ((b.m_piece_bb[N].m_bb & TABLE.knight_bb[m_king].m_bb) |
                          (b.m_piece_bb[P].m_bb & TABLE.pawn_capture_bb[m_king].m_bb));
    m_pinned = 0;
    // Every enemy slider on a line of the king either checks (nothing between), pins (one ally piece
    // between) or neither.
    for (bb_t snipers = (rq & LINES.rook_lines[m_king]) | (bq & LINES.bishop_lines[m_king]); snipers;
         snipers &= snipers - 1) {
      const unsigned s = lsb_index(snipers);
      const bb_t between = zk_threats::BETWEEN.between[m_king][s] & occ;
      if (!between) m_checkers |= 1ULL << s;
      else if (!(between & (between - 1)) && (between & ally)) m_pinned |= between;
    }
    m_test_from = m_checkers ? ~0ULL : (m_pinned | k);
    m_test_to = b.m_en_passant ? 1ULL << (40 + b.m_en_passant_col) : 0;
  }

  // False only for a pseudo-legal move of this position that cannot leave the king attacked.
  bool needs_test(MOVE m) const {
    return ((m_test_from >> ((m.m_word >> 6) & 63u)) | (m_test_to >> (m.m_word & 63u))) & 1u;
  }
};
