#include "full/see.h"

#include "core/constant_table.h"
#include "movegen/attacks.h"

namespace full {

namespace {

using zk_attacks::bishop_reach;
using zk_attacks::rook_reach;

// The first capture of m: what it takes, what then stands on the square, and the occupancy after it
// (an en passant pawn stands behind the target).
struct FIRST_CAPTURE {
  int m_victim_value;
  unsigned m_on_square;
  bb_t m_occ;
};

inline FIRST_CAPTURE first_capture(const BOARD& b, MOVE m) {
  const unsigned from = m.from(), to = m.to();
  const unsigned mover = b.get_piece(m.from());
  FIRST_CAPTURE c{0, mover, b.occupied_bb().m_bb ^ (1ULL << from)};
  if (b.enemy_bb().m_bb & (1ULL << to)) c.m_victim_value = SEE_VALUE[b.get_piece(m.to())];
  else if (mover == P && (from & 7) != (to & 7)) {
    c.m_victim_value = SEE_VALUE[P];
    c.m_occ &= ~(1ULL << (to - 8));
  }
  if (m.promotion()) {
    c.m_victim_value += SEE_VALUE[m.promotion()] - SEE_VALUE[P];
    c.m_on_square = m.promotion();
  }
  return c;
}

// The exchange on one square: every attacker of it, sliders behind a capturer joining as it goes.
class EXCHANGE {
 public:
  EXCHANGE(const BOARD& b, unsigned to, bb_t occ)
      : m_board(b),
        m_to(to),
        m_occ(occ),
        m_rq(b.m_piece_bb[R].m_bb | b.m_piece_bb[Q].m_bb),
        m_bq(b.m_piece_bb[B].m_bb | b.m_piece_bb[Q].m_bb) {
    m_attackers = (TABLE.knight_bb[to].m_bb & b.m_piece_bb[N].m_bb) | (TABLE.king_bb[to].m_bb & b.m_piece_bb[K].m_bb) |
                  (TABLE.pawn_attacker_bb[to].m_bb & b.ally_piece_bb(P).m_bb) |
                  (TABLE.pawn_capture_bb[to].m_bb & b.enemy_piece_bb(P).m_bb) | (rook_reach(to, occ) & m_rq) |
                  (bishop_reach(to, occ) & m_bq);
    m_attackers &= occ;
  }

  // The least valuable piece of side that may capture next: false when it has none, or only a king
  // that would take a defended piece.
  bool next_capturer(unsigned side, unsigned& kind, bb_t& bit) const {
    const bb_t mine = m_attackers & m_board.m_side_bb[side].m_bb;
    if (!mine) return false;
    for (const unsigned k : {P, N, B, R, Q, K}) {
      const bb_t set = mine & m_board.m_piece_bb[k].m_bb;
      if (set) {
        kind = k;
        bit = set & (0 - set);
        break;
      }
    }
    return !(kind == K && (m_attackers & m_board.m_side_bb[side ^ 1u].m_bb & ~bit));
  }

  // The capturer on bit leaves its square; what stood behind it joins.
  void remove(bb_t bit) {
    m_occ ^= bit;
    m_attackers |= (rook_reach(m_to, m_occ) & m_rq) | (bishop_reach(m_to, m_occ) & m_bq);
    m_attackers &= m_occ;
  }

 private:
  const BOARD& m_board;
  unsigned m_to;
  bb_t m_occ;
  bb_t m_rq, m_bq;
  bb_t m_attackers;
};

}  // namespace

int see(const BOARD& b, MOVE m) {
  const FIRST_CAPTURE first = first_capture(b, m);
  int gain[40];
  gain[0] = first.m_victim_value;
  unsigned on_square = first.m_on_square;
  EXCHANGE exchange(b, m.to(), first.m_occ);
  // The exchange, the enemy first.
  unsigned side = D;
  int d = 0;
  unsigned kind = P;
  bb_t bit = 0;
  while (d < 38 && exchange.next_capturer(side, kind, bit)) {
    ++d;
    gain[d] = SEE_VALUE[on_square] - gain[d - 1];
    exchange.remove(bit);
    on_square = kind;
    side ^= 1u;
  }
  // Back up: each side takes only when taking pays.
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
  const FIRST_CAPTURE first = first_capture(b, m);
  // The enemy can only take back: below the threshold already, or above it even losing the piece.
  int bound = first.m_victim_value - threshold;
  if (bound < 0) return false;
  bound = SEE_VALUE[first.m_on_square] - bound - 1;
  if (bound < 0) return true;
  EXCHANGE exchange(b, m.to(), first.m_occ);
  // The exchange, the enemy first; result is the answer should the side to capture have none.
  unsigned side = D;
  bool result = true;
  unsigned kind = P;
  bb_t bit = 0;
  for (int d = 0; d < 38 && exchange.next_capturer(side, kind, bit); ++d) {
    // This side takes on_square; the question passes to the other side, about the piece kind.
    result = !result;
    bound = SEE_VALUE[kind] - bound - 1;
    if (bound < 0) break;
    exchange.remove(bit);
    side ^= 1u;
  }
  return result;
}

}  // namespace full
