// Attack and mobility queries of a position.
//
// attackers(pos) is colour-blind and pawn-blind: the kings, queens, rooks, bishops and knights of
// either side that attack pos, sliders only up to the first piece on their line (no x-rays).
// Callers add pawns with TABLE's pawn masks and pick the side they care about. mobility_B/R give the
// squares a bishop/rook on pos may move to: up to and including the first piece on each line,
// unless that piece is an ally. None of them changes anything or allocates.
#pragma once

#include <cstdint>

#include "core/board.h"
#include "core/constant_table.h"

namespace zk_attacks {

// The four lines through each square (without the square itself) and the attack sets along one
// rank, computed at compile time. Sliding attacks are computed per line without loops: along a file
// or a diagonal, which hold at most one square per row, the byte-reversal trick ("hyperbola
// quintessence") finds the nearest blocker on both sides at once; along a rank, the six inner squares
// index a small table. On each line the result holds every empty square up to the first blocker and
// the blocker itself, which is what cutting the ray after its first blocker gives.
struct LINE_TABLE {
  bb_t file[64];                     // NORTH and SOUTH rays
  bb_t rank[64];                     // EAST and WEST rays
  bb_t diag[64];                     // NORTH_EAST and SOUTH_WEST rays
  bb_t anti[64];                     // NORTH_WEST and SOUTH_EAST rays
  bb_t square[64];                    // the square itself: a load is cheaper than a variable shift
  bb_t rook_lines[64];                // file | rank
  bb_t bishop_lines[64];              // diag | anti
  std::uint8_t rank_attacks[8][64];  // [col][occupancy of columns 1..6] -> attacked columns
};

constexpr LINE_TABLE make_line_table() {
  LINE_TABLE t{};
  for (int s = 0; s < 64; ++s) {
    const int row = s >> 3, col = s & 7;
    for (int d = 1; d < 8; ++d) {
      if (row + d < 8) t.file[s] |= 1ULL << (s + 8 * d);
      if (row - d >= 0) t.file[s] |= 1ULL << (s - 8 * d);
      if (col + d < 8) t.rank[s] |= 1ULL << (s + d);
      if (col - d >= 0) t.rank[s] |= 1ULL << (s - d);
      if (row + d < 8 && col + d < 8) t.diag[s] |= 1ULL << (s + 9 * d);
      if (row - d >= 0 && col - d >= 0) t.diag[s] |= 1ULL << (s - 9 * d);
      if (row + d < 8 && col - d >= 0) t.anti[s] |= 1ULL << (s + 7 * d);
      if (row - d >= 0 && col + d < 8) t.anti[s] |= 1ULL << (s - 7 * d);
    }
  }
  for (int s = 0; s < 64; ++s) {
    t.square[s] = 1ULL << s;
    t.rook_lines[s] = t.file[s] | t.rank[s];
    t.bishop_lines[s] = t.diag[s] | t.anti[s];
  }
  for (int col = 0; col < 8; ++col) {
    for (unsigned inner = 0; inner < 64; ++inner) {
      const unsigned occ = inner << 1;
      unsigned a = 0;
      for (int c = col + 1; c < 8; ++c) {
        a |= 1u << c;
        if ((occ >> c) & 1u) break;
      }
      for (int c = col - 1; c >= 0; --c) {
        a |= 1u << c;
        if ((occ >> c) & 1u) break;
      }
      t.rank_attacks[col][inner] = static_cast<std::uint8_t>(a);
    }
  }
  return t;
}

inline constexpr LINE_TABLE LINES = make_line_table();

// Attacks of a slider on sq_bit along a file or diagonal `mask` (which excludes the slider).
inline bb_t line_attacks(bb_t occ, bb_t mask, bb_t sq_bit) {
  bb_t forward = occ & mask;
  bb_t reverse = __builtin_bswap64(forward);
  forward -= sq_bit;
  reverse -= __builtin_bswap64(sq_bit);
  forward ^= __builtin_bswap64(reverse);
  return forward & mask;
}

inline bb_t rank_attacks(unsigned pos, bb_t occ) {
  const unsigned shift = pos & 56u;
  return static_cast<bb_t>(LINES.rank_attacks[pos & 7u][(occ >> (shift + 1)) & 63u]) << shift;
}

// The squares a bishop / rook on pos reaches: each line up to and including its first blocker.
inline bb_t bishop_reach(unsigned pos, bb_t occ) {
  const bb_t bit = LINES.square[pos];
  return line_attacks(occ, LINES.diag[pos], bit) | line_attacks(occ, LINES.anti[pos], bit);
}

inline bb_t rook_reach(unsigned pos, bb_t occ) {
  return line_attacks(occ, LINES.file[pos], LINES.square[pos]) | rank_attacks(pos, occ);
}

}  // namespace zk_attacks

inline BB BOARD::attackers(POS pos) const {
  using namespace zk_attacks;
  const unsigned s = pos;
  const bb_t occ = occupied_bb();
  // The reach of a line holds its first blocker; every piece is a blocker of the lines it stands on.
  const bb_t q = m_piece_bb[Q].m_bb;
  return BB((rook_reach(s, occ) & (q | m_piece_bb[R].m_bb)) | (bishop_reach(s, occ) & (q | m_piece_bb[B].m_bb)) |
            (m_piece_bb[K].m_bb & TABLE.king_bb[s].m_bb) | (m_piece_bb[N].m_bb & TABLE.knight_bb[s].m_bb));
}

inline BB BOARD::mobility_B(POS pos) const {
  return BB(zk_attacks::bishop_reach(pos, occupied_bb()) & ~m_side_bb[L].m_bb);
}

inline BB BOARD::mobility_R(POS pos) const {
  return BB(zk_attacks::rook_reach(pos, occupied_bb()) & ~m_side_bb[L].m_bb);
}

namespace zk_attacks {

// Whether a piece of `side` (one of the two side sets of b) attacks square s; pawn_origins[s] holds
// the squares from which a pawn of that side attacks s. Tested cheapest first: the steppers, then
// the sliders only when one stands on a line through s.
inline bool side_attacks(const BOARD& b, bb_t side, const BB* pawn_origins, unsigned s) {
  if (((b.m_piece_bb[N].m_bb & TABLE.knight_bb[s].m_bb) | (b.m_piece_bb[P].m_bb & pawn_origins[s].m_bb) |
       (b.m_piece_bb[K].m_bb & TABLE.king_bb[s].m_bb)) & side)
    return true;
  const bb_t occ = b.occupied_bb();
  const bb_t q = b.m_piece_bb[Q].m_bb & side;
  const bb_t rq = q | (b.m_piece_bb[R].m_bb & side);
  if ((rq & LINES.rook_lines[s]) && (rook_reach(s, occ) & rq)) return true;
  const bb_t bq = q | (b.m_piece_bb[B].m_bb & side);
  return (bq & LINES.bishop_lines[s]) && (bishop_reach(s, occ) & bq);
}

}  // namespace zk_attacks

// Whether an enemy piece attacks pos. Equal to
// (attackers(pos) | (piece_bb(P) & pawn_capture_bb[pos])) & enemy_bb() != 0.
inline bool BOARD::attacked_by_enemy(POS pos) const {
  return zk_attacks::side_attacks(*this, m_side_bb[D].m_bb, TABLE.pawn_capture_bb, pos);
}

// Whether an ally piece attacks pos. Equal to
// (attackers(pos) | (piece_bb(P) & pawn_attacker_bb[pos])) & ally_bb() != 0.
inline bool BOARD::attacked_by_ally(POS pos) const {
  return zk_attacks::side_attacks(*this, m_side_bb[L].m_bb, TABLE.pawn_attacker_bb, pos);
}

inline bool BOARD::king_attacked() const {
  const bb_t k = ally_piece_bb(K).m_bb;
  const POS pos(k ? lsb_index(k) : 64u);  // asserts "is_legal()" when there is no king
  return attacked_by_enemy(pos);
}
