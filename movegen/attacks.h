// Attack and mobility queries of a position.
//
// attackers(pos) is colour-blind and pawn-blind: the kings, queens, rooks, bishops and knights of
// either side that attack pos, sliders only up to the first piece on their line (no x-rays).
// Callers add pawns with TABLE's pawn masks and pick the side they care about. mobility_B/R give the
// squares a bishop/rook on pos may move to: up to and including the first piece on each line,
// unless that piece is an ally. None of them changes anything or allocates.
#pragma once

#include "core/board.h"
#include "core/constant_table.h"

namespace zk_attacks {

// The part of the ray from pos in direction d up to and including its first blocker.
template <unsigned d>
inline bb_t cut_ray(unsigned pos, bb_t occ) {
  bb_t r = TABLE.ray_bb[pos][d].m_bb;
  const bb_t b = r & occ;
  if (b) {
    // Rising directions (index grows with distance): EAST, NORTH, NORTH_EAST, NORTH_WEST.
    constexpr bool rising = d == EAST || d == NORTH || d == NORTH_EAST || d == NORTH_WEST;
    const unsigned blocker = rising ? lsb_index(b) : msb_index(b);
    r ^= TABLE.ray_bb[blocker][d].m_bb;
  }
  return r;
}

// The first blocker on the ray from pos in direction d, or 0.
template <unsigned d>
inline bb_t first_blocker(unsigned pos, bb_t occ) {
  const bb_t b = TABLE.ray_bb[pos][d].m_bb & occ;
  if (!b) return 0;
  constexpr bool rising = d == EAST || d == NORTH || d == NORTH_EAST || d == NORTH_WEST;
  return rising ? (b & (0 - b)) : (1ULL << msb_index(b));
}

inline bb_t bishop_reach(unsigned pos, bb_t occ) {
  return cut_ray<NORTH_EAST>(pos, occ) | cut_ray<SOUTH_EAST>(pos, occ) | cut_ray<NORTH_WEST>(pos, occ) |
         cut_ray<SOUTH_WEST>(pos, occ);
}

inline bb_t rook_reach(unsigned pos, bb_t occ) {
  return cut_ray<EAST>(pos, occ) | cut_ray<WEST>(pos, occ) | cut_ray<NORTH>(pos, occ) | cut_ray<SOUTH>(pos, occ);
}

}  // namespace zk_attacks

inline BB BOARD::attackers(POS pos) const {
  using namespace zk_attacks;
  const unsigned s = pos;
  const bb_t occ = occupied_bb();
  const bb_t orth = first_blocker<EAST>(s, occ) | first_blocker<WEST>(s, occ) | first_blocker<NORTH>(s, occ) |
                    first_blocker<SOUTH>(s, occ);
  const bb_t diag = first_blocker<NORTH_EAST>(s, occ) | first_blocker<SOUTH_EAST>(s, occ) |
                    first_blocker<NORTH_WEST>(s, occ) | first_blocker<SOUTH_WEST>(s, occ);
  const bb_t q = m_piece_bb[Q].m_bb;
  return BB((orth & (q | m_piece_bb[R].m_bb)) | (diag & (q | m_piece_bb[B].m_bb)) |
            (m_piece_bb[K].m_bb & TABLE.king_bb[s].m_bb) | (m_piece_bb[N].m_bb & TABLE.knight_bb[s].m_bb));
}

inline BB BOARD::mobility_B(POS pos) const {
  return BB(zk_attacks::bishop_reach(pos, occupied_bb()) & ~m_side_bb[L].m_bb);
}

inline BB BOARD::mobility_R(POS pos) const {
  return BB(zk_attacks::rook_reach(pos, occupied_bb()) & ~m_side_bb[L].m_bb);
}

// Whether an enemy piece attacks pos. Equal to
// (attackers(pos) | (piece_bb(P) & pawn_capture_bb[pos])) & enemy_bb() != 0, tested cheapest first.
inline bool BOARD::attacked_by_enemy(POS pos) const {
  using namespace zk_attacks;
  const unsigned s = pos;
  const bb_t enemy = m_side_bb[D].m_bb;
  if ((m_piece_bb[N].m_bb & enemy & TABLE.knight_bb[s].m_bb) ||
      (m_piece_bb[P].m_bb & enemy & TABLE.pawn_capture_bb[s].m_bb) ||
      (m_piece_bb[K].m_bb & enemy & TABLE.king_bb[s].m_bb))
    return true;
  const bb_t occ = occupied_bb();
  const bb_t q = m_piece_bb[Q].m_bb & enemy;
  const bb_t rq = q | (m_piece_bb[R].m_bb & enemy);
  if (rq & (TABLE.reach_bb[s][7].m_bb) && (rook_reach(s, occ) & rq)) return true;
  const bb_t bq = q | (m_piece_bb[B].m_bb & enemy);
  return (bq & TABLE.reach_bb[s][7].m_bb) && (bishop_reach(s, occ) & bq);
}

inline bool BOARD::king_attacked() const {
  const bb_t k = ally_piece_bb(K).m_bb;
  const POS pos(k ? lsb_index(k) : 64u);  // asserts "is_legal()" when there is no king
  return attacked_by_enemy(pos);
}
