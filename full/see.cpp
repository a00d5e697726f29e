#include "full/see.h"

#include "core/constant_table.h"
#include "movegen/attacks.h"

namespace full {

int see(const BOARD& b, MOVE m) {
  using namespace zk_attacks;
  const unsigned from = m.from(), to = m.to();
  const bb_t to_bit = 1ULL << to;
  const unsigned mover = b.get_piece(m.from());
  bb_t occ = b.occupied_bb().m_bb ^ (1ULL << from);
  int gain[40];
  // 1. The first capture: the victim (an en passant pawn stands behind the target), a promotion's gain.
  int victim_value = 0;
  if (b.enemy_bb().m_bb & to_bit) victim_value = SEE_VALUE[b.get_piece(m.to())];
  else if (mover == P && (from & 7) != (to & 7)) {
    victim_value = SEE_VALUE[P];
    occ &= ~(1ULL << (to - 8));
  }
  unsigned on_square = mover;
  if (m.promotion()) {
    victim_value += SEE_VALUE[m.promotion()] - SEE_VALUE[P];
    on_square = m.promotion();
  }
  gain[0] = victim_value;
  // 2. Everything attacking the target, with the occupancy after the first capture.
  const bb_t rq = b.m_piece_bb[R].m_bb | b.m_piece_bb[Q].m_bb, bq = b.m_piece_bb[B].m_bb | b.m_piece_bb[Q].m_bb;
  bb_t attackers = (TABLE.knight_bb[to].m_bb & b.m_piece_bb[N].m_bb) | (TABLE.king_bb[to].m_bb & b.m_piece_bb[K].m_bb) |
                   (TABLE.pawn_attacker_bb[to].m_bb & b.ally_piece_bb(P).m_bb) |
                   (TABLE.pawn_capture_bb[to].m_bb & b.enemy_piece_bb(P).m_bb) | (rook_reach(to, occ) & rq) |
                   (bishop_reach(to, occ) & bq);
  attackers &= occ;
  // 3. The exchange, the enemy first.
  unsigned side = D;
  int d = 0;
  while (d < 38) {
    const bb_t mine = attackers & b.m_side_bb[side].m_bb;
    if (!mine) break;
    unsigned kind = P;
    bb_t bit = 0;
    for (const unsigned k : {P, N, B, R, Q, K}) {
      const bb_t set = mine & b.m_piece_bb[k].m_bb;
      if (set) {
        kind = k;
        bit = set & (0 - set);
        break;
      }
    }
    // A king may only take what nothing defends.
    if (kind == K && (attackers & b.m_side_bb[side ^ 1u].m_bb & ~bit)) break;
    ++d;
    gain[d] = SEE_VALUE[on_square] - gain[d - 1];
    occ ^= bit;
    attackers |= (rook_reach(to, occ) & rq) | (bishop_reach(to, occ) & bq);
    attackers &= occ;
    on_square = kind;
    side ^= 1u;
  }
  // 4. Back up: each side takes only when taking pays.
  while (d > 0) {
    if (gain[d] > -gain[d - 1]) gain[d - 1] = -gain[d];
    --d;
  }
  return gain[0];
}

// The exchange as see() plays it, asking at each capture only whether the score stays on one side of
// the threshold. With V the best the side to capture next can get by going on (0 when it stops),
// the question "V <= b" (b >= 0) for a capture of a piece worth s turns into "not (V' <= s - b - 1)"
// for the reply after it; a negative bound answers it at once, and so does a side without a
// capture to make.
bool see_at_least(const BOARD& b, MOVE m, int threshold) {
  using namespace zk_attacks;
  const unsigned from = m.from(), to = m.to();
  const bb_t to_bit = 1ULL << to;
  const unsigned mover = b.get_piece(m.from());
  bb_t occ = b.occupied_bb().m_bb ^ (1ULL << from);
  // 1. The first capture: what it takes, and what then stands on the square.
  int victim_value = 0;
  if (b.enemy_bb().m_bb & to_bit) victim_value = SEE_VALUE[b.get_piece(m.to())];
  else if (mover == P && (from & 7) != (to & 7)) {
    victim_value = SEE_VALUE[P];
    occ &= ~(1ULL << (to - 8));
  }
  unsigned on_square = mover;
  if (m.promotion()) {
    victim_value += SEE_VALUE[m.promotion()] - SEE_VALUE[P];
    on_square = m.promotion();
  }
  // The enemy can only take back: below the threshold already, or above it even losing the piece.
  int bound = victim_value - threshold;
  if (bound < 0) return false;
  bound = SEE_VALUE[on_square] - bound - 1;
  if (bound < 0) return true;
  // 2. Everything attacking the target, with the occupancy after the first capture.
  const bb_t rq = b.m_piece_bb[R].m_bb | b.m_piece_bb[Q].m_bb, bq = b.m_piece_bb[B].m_bb | b.m_piece_bb[Q].m_bb;
  bb_t attackers = (TABLE.knight_bb[to].m_bb & b.m_piece_bb[N].m_bb) | (TABLE.king_bb[to].m_bb & b.m_piece_bb[K].m_bb) |
                   (TABLE.pawn_attacker_bb[to].m_bb & b.ally_piece_bb(P).m_bb) |
                   (TABLE.pawn_capture_bb[to].m_bb & b.enemy_piece_bb(P).m_bb) | (rook_reach(to, occ) & rq) |
                   (bishop_reach(to, occ) & bq);
  attackers &= occ;
  // 3. The exchange, the enemy first; result is the answer should the side to capture have none.
  unsigned side = D;
  bool result = true;
  for (int d = 0; d < 38; ++d) {
    const bb_t mine = attackers & b.m_side_bb[side].m_bb;
    if (!mine) break;
    unsigned kind = P;
    bb_t bit = 0;
    for (const unsigned k : {P, N, B, R, Q, K}) {
      const bb_t set = mine & b.m_piece_bb[k].m_bb;
      if (set) {
        kind = k;
        bit = set & (0 - set);
        break;
      }
    }
    // A king may only take what nothing defends.
    if (kind == K && (attackers & b.m_side_bb[side ^ 1u].m_bb & ~bit)) break;
    // This side takes on_square; the question passes to the other side, about the piece kind.
    result = !result;
    bound = SEE_VALUE[kind] - bound - 1;
    if (bound < 0) break;
    occ ^= bit;
    attackers |= (rook_reach(to, occ) & rq) | (bishop_reach(to, occ) & bq);
    attackers &= occ;
    side ^= 1u;
  }
  return result;
}

}  // namespace full
