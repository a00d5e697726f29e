// Whether a move that comes from elsewhere (a killer slot) is one the generator could produce here.
// The promotion field is not examined, and an en passant capture is never recognised.
#include "core/constant_table.h"
#include "movegen/attacks.h"
#include "movegen/gen_moves.h"

bool BOARD::is_pseudo_move(MOVE m) const {
  if (m.empty()) return false;
  const POS from = m.from();
  if (!ally_bb()[from]) return false;
  if (m.is_castling()) return ally_piece_bb(K)[from] && ((gen_castling().m_bb >> static_cast<unsigned>(m.to())) & 1u);
  const unsigned f = from;
  bb_t targets;
  switch (get_piece(from)) {
    case K: targets = TABLE.king_bb[f].m_bb & ~ally_bb().m_bb; break;
    case Q: targets = mobility_B(from).m_bb | mobility_R(from).m_bb; break;
    case R: targets = mobility_R(from).m_bb; break;
    case B: targets = mobility_B(from).m_bb; break;
    case N: targets = TABLE.knight_bb[f].m_bb & ~ally_bb().m_bb; break;
    default: {
      const bb_t occ = occupied_bb();
      targets = (enemy_bb().m_bb & TABLE.pawn_capture_bb[f].m_bb) | (TABLE.pawn_push_bb[f].m_bb & ~occ);
      if ((f >> 3) == 1 && (occ >> (f + 8) & 1u)) targets &= ~(1ULL << (f + 16));
    }
  }
  return (targets >> static_cast<unsigned>(m.to())) & 1u;
}
