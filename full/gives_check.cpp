#include "full/gives_check.h"

#include "movegen/attacks.h"
#include "movegen/make_move.h"

namespace full {

CHECK_TEST::CHECK_TEST(const BOARD& b) : m_board(b) {
  using namespace zk_attacks;
  m_king = lsb_index(b.enemy_piece_bb(K).m_bb);
  const bb_t occ = b.occupied_bb().m_bb;
  m_rook_view = rook_reach(m_king, occ);
  m_bishop_view = bishop_reach(m_king, occ);
  m_knight_checks = TABLE.knight_bb[m_king].m_bb;
  m_pawn_checks = TABLE.pawn_attacker_bb[m_king].m_bb;
  const bb_t ally = b.ally_bb().m_bb, q = b.m_piece_bb[Q].m_bb;
  m_rook_sliders = ally & (b.m_piece_bb[R].m_bb | q);
  m_bishop_sliders = ally & (b.m_piece_bb[B].m_bb | q);
}

bool CHECK_TEST::gives_check_by_making(MOVE m) const {
  BOARD out;
  m_board.make_move(out, m);
  return out.attacked_by_ally(POS(m_king));
}

bool CHECK_TEST::gives_check(MOVE m) const {
  using namespace zk_attacks;
  if (m.is_castling() || m.promotion()) return gives_check_by_making(m);
  const unsigned from = m.from(), to = m.to();
  const bb_t from_bit = LINES.square[from], to_bit = LINES.square[to];
  const unsigned piece = m_board.get_piece(m.from());
  if (piece == P && ((from ^ to) & 7u) && !(m_board.enemy_bb().m_bb & to_bit)) return gives_check_by_making(m);
  // 1. The piece where it arrives. The views were taken with the piece still on its square: that
  //    square can only block a line to a square beyond it, and a piece that saw the king from
  //    there would have it in check already.
  bb_t direct = 0;
  switch (piece) {
    case P: direct = m_pawn_checks; break;
    case N: direct = m_knight_checks; break;
    case B: direct = m_bishop_view; break;
    case R: direct = m_rook_view; break;
    case Q: direct = m_rook_view | m_bishop_view; break;
    default: break;
  }
  if (direct & to_bit) return true;
  // 2. A line opened behind it: only a piece that is the first on one of the king's lines opens one.
  if (!((m_rook_view | m_bishop_view) & from_bit)) return false;
  const bb_t occ = (m_board.occupied_bb().m_bb & ~from_bit) | to_bit;
  if (m_rook_view & from_bit) return (rook_reach(m_king, occ) & m_rook_sliders & ~from_bit) != 0;
  return (bishop_reach(m_king, occ) & m_bishop_sliders & ~from_bit) != 0;
}

}  // namespace full
