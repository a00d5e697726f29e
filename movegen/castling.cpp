// Castling away from standard chess's arrangement (Chess960): the generation, the move and the
// rights a move loses. Standard chess never comes here (gen_castling and make_move work it out
// inline), so these stay out of line and keep the hot paths as small as they were.
#include "movegen/attacks.h"
#include "movegen/gen_moves.h"
#include "movegen/make_move.h"

namespace {

// The squares of the first row from column a to column b, both included.
bb_t row_span(unsigned a, unsigned b) {
  const unsigned lo = a < b ? a : b, hi = a < b ? b : a;
  return ((2ULL << hi) - 1) & ~((1ULL << lo) - 1);
}

}  // namespace

unsigned zk_gen::mark_castling(MOVE* moves, unsigned count, unsigned king, bb_t steps, bb_t castles) {
  count -= BB(steps | castles).popcnt();
  for (bb_t all = steps | castles; all; all &= all - 1) {
    const unsigned t = lsb_index(all);
    if (steps >> t & 1u) moves[count++].m_word = (king << 6) | t;
    if (castles >> t & 1u) moves[count++].m_word = (king << 6) | t | MOVE::CASTLING;
  }
  return count;
}

BB BOARD::gen_castling_960() const {
  const bb_t k = ally_piece_bb(K).m_bb;
  const POS pos(k ? lsb_index(k) : 64u);
  if (pos.row() != 0) {
    zk_gen::print_board_before_failure(*this);
    ZK_ASSERT(pos.row() == 0);
  }
  if (attacked_by_enemy(pos)) return BB(0);
  const bb_t occ = occupied_bb();
  bb_t result = 0;
  for (unsigned side = 0; side < 2; ++side) {
    if (!(m_castling >> side & 1u)) continue;
    const POS rook = castling_rook(side);
    if (!ally_piece_bb(R)[rook]) {
      zk_gen::print_board_before_failure(*this);
      ZK_ASSERT(ally_piece_bb(R)[rook]);
    }
    const unsigned king_to = side ? C1 : G1, rook_to = side ? D1 : F1;
    const bb_t movers = k | (1ULL << rook);
    if (occ & (row_span(pos, king_to) | row_span(rook, rook_to)) & ~movers) continue;
    bool safe = true;
    for (bb_t cross = row_span(pos, king_to) & ~k & ~(1ULL << king_to); cross && safe; cross &= cross - 1)
      safe = !attacked_by_enemy(POS(lsb_index(cross)));
    if (safe) result |= 1ULL << king_to;
  }
  return BB(result);
}

unsigned BOARD::castling_rights_lost(unsigned piece, POS f, POS t) const {
  unsigned lost = 0;
  if (piece == K) lost |= 3u;
  else if (piece == R) lost |= f == castling_rook(0) ? 1u : f == castling_rook(1) ? 2u : 0u;
  lost |= t == castling_rook(2) ? 4u : t == castling_rook(3) ? 8u : 0u;
  return lost;
}

void BOARD::make_castling(BOARD& out, MOVE m) const {
  const CASTLING_SQUARES c = castling_squares(m);
  const unsigned right = c.king_to == POS(G1) ? 1u : 2u;
  if (!(m_castling & right) || !ally_piece_bb(K)[c.king_from] || !ally_piece_bb(R)[c.rook_from]) {
    zk_gen::print_board_before_failure(*this);
    ZK_ASSERT((m_castling & right) && ally_piece_bb(K)[c.king_from] && ally_piece_bb(R)[c.rook_from]);
  }
  // Both pieces are lifted before either is put down: a king or rook already on its target and
  // the two swapping squares come out right.
  const bb_t king_from = 1ULL << c.king_from, rook_from = 1ULL << c.rook_from;
  const bb_t king_to = 1ULL << c.king_to, rook_to = 1ULL << c.rook_to;
  out.m_side_bb[L].m_bb = (m_side_bb[L].m_bb & ~(king_from | rook_from)) | king_to | rook_to;
  out.m_piece_bb[K].m_bb = (m_piece_bb[K].m_bb & ~king_from) | king_to;
  out.m_piece_bb[R].m_bb = (m_piece_bb[R].m_bb & ~rook_from) | rook_to;
  out.clear_castling_rights(3u);
  out.m_en_passant = 0;
  out.m_en_passant_col = 0;
}
