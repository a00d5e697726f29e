/*
 * Records what a move changes as feature rows and applies those records when a score is wanted.
 * nnue_change_of translates a move into rows lifted and put, and bring_up_to_date replays the
 * pending records from the nearest computed ply. A net has to be bound and the root set before
 * anything is evaluated, since the walk down the plies ends at a computed one.
 */
#include "full/nnue_accumulator.h"

#include <cstring>

namespace full {

namespace {

inline void lift(NNUE_CHANGE& c, unsigned color, unsigned piece, unsigned real) {
  // Two slots suffice: mover and victim, or king and rook. Features stay below 768 and so fit in
  // 16 bits.
  ZK_ASSERT(c.m_subs < 2);
  c.m_sub[c.m_subs][L] = static_cast<std::uint16_t>(nnue_feature(L, color, piece, real));
  c.m_sub[c.m_subs][D] = static_cast<std::uint16_t>(nnue_feature(D, color, piece, real));
  ++c.m_subs;
}

inline void put(NNUE_CHANGE& c, unsigned color, unsigned piece, unsigned real) {
  ZK_ASSERT(c.m_adds < 2);
  c.m_add[c.m_adds][L] = static_cast<std::uint16_t>(nnue_feature(L, color, piece, real));
  c.m_add[c.m_adds][D] = static_cast<std::uint16_t>(nnue_feature(D, color, piece, real));
  ++c.m_adds;
}

}  // namespace

// The same cases as make_move (movegen/make_move.h), in the same side-relative frame.
NNUE_CHANGE nnue_change_of(const BOARD& parent, MOVE m, unsigned piece) {
  NNUE_CHANGE c;
  const unsigned us = parent.m_color, them = us ^ 1u;
  const unsigned flip = us == D ? 56u : 0u;  // side-relative square -> real square
  const unsigned from = m.from(), to = m.to();
  lift(c, us, piece, from ^ flip);
  const bool capture = parent.enemy_bb()[m.to()];
  if (capture) lift(c, them, parent.get_piece(m.to()), to ^ flip);
  if (piece == P && m.promotion() != 0) {
    // The pawn is already lifted and a promotion is neither en passant nor castling, so the record
    // is complete.
    put(c, us, m.promotion(), to ^ flip);
    return c;
  }
  put(c, us, piece, to ^ flip);
  // A pawn leaving row 4 for another file without a capture is en passant. From 36 to 45 the
  // victim stands on 45 - 8 = 37.
  if (piece == P && !capture && (from >> 3) == 4 && (to & 7) != (from & 7)) {
    lift(c, them, P, (to - 8) ^ flip);  // en passant: the pawn beside the origin
  } else if (m.is_castling()) {
    // The rook's own squares, wherever it started (Chess960 too).
    const BOARD::CASTLING_SQUARES sq = parent.castling_squares(m);
    // If a king or rook castles onto its own square, the same row is added and subtracted and
    // cancels out.
    lift(c, us, R, static_cast<unsigned>(sq.rook_from.m_index) ^ flip);
    put(c, us, R, static_cast<unsigned>(sq.rook_to.m_index) ^ flip);
  }
  return c;
}

void NNUE_STACK::bind(const NNUE_NET* net) {
  m_net = net;
  // Flags are cleared even when the size is unchanged, as rows computed with another net's weights
  // are useless.
  for (auto& r : m_ready) r = 0;
  if (!net || net->hidden() == m_hidden) return;
  m_hidden = net->hidden();
  m_storage.assign((static_cast<std::size_t>(m_plies) * 2 + 2) * m_hidden, 0);
}

void NNUE_STACK::set_root(const BOARD& root) {
  ZK_ASSERT(m_net);
  m_net->refresh(root, acc(0, L), acc(0, D));
  m_ready[0] = 1;
}

void NNUE_STACK::bring_up_to_date(int ply) {
  ZK_ASSERT(ply >= 0 && ply < m_plies);
  int from = ply;
  // If ply 5 is wanted and ply 2 is the nearest computed one, plies 3, 4 and 5 are filled in that
  // order.
  while (!m_ready[static_cast<std::size_t>(from)]) {
    --from;
    ZK_ASSERT(from >= 0);
  }
  const NNUE_KERNELS& k = m_net->kernels();
  const int n = static_cast<int>(m_hidden);
  for (int p = from + 1; p <= ply; ++p) {
    const NNUE_CHANGE& c = m_changes[static_cast<std::size_t>(p)];
    for (unsigned persp = 0; persp < 2; ++persp) {
      const std::int16_t* add[2] = {nullptr, nullptr};
      const std::int16_t* sub[2] = {nullptr, nullptr};
      for (unsigned i = 0; i < c.m_adds; ++i) add[i] = m_net->feature_weights(c.m_add[i][persp]);
      for (unsigned i = 0; i < c.m_subs; ++i) sub[i] = m_net->feature_weights(c.m_sub[i][persp]);
      // After a null move both counts are 0 and this simply copies the parent's row.
      k.m_update(acc(p, persp), acc(p - 1, persp), add, c.m_adds, sub, c.m_subs, n);
    }
    // Marking intermediate plies lets later siblings start from them.
    m_ready[static_cast<std::size_t>(p)] = 1;
  }
}

const std::int16_t* NNUE_STACK::accumulator(int ply, unsigned perspective) {
  bring_up_to_date(ply);
  return acc(ply, perspective);
}

void NNUE_STACK::check_against_refresh(int ply, const BOARD& board) {
  std::int16_t* white = acc(m_plies, L);  // the scratch rows after the last ply
  std::int16_t* black = acc(m_plies, D);
  m_net->refresh(board, white, black);
  // Exact equality can be demanded because int16 additions wrap, so their order does not affect
  // the result.
  ZK_ASSERT(std::memcmp(white, acc(ply, L), m_hidden * sizeof(std::int16_t)) == 0);
  ZK_ASSERT(std::memcmp(black, acc(ply, D), m_hidden * sizeof(std::int16_t)) == 0);
}

int NNUE_STACK::evaluate(int ply, const BOARD& board) {
  bring_up_to_date(ply);
  if ((++m_evaluations & 1023u) == 0) check_against_refresh(ply, board);
  const unsigned us = board.m_color;
  // Rows are kept by real colour, so a change of side to move only swaps the two arguments.
  return m_net->output(acc(ply, us), acc(ply, us ^ 1u), board.occupied_bb().popcnt());
}

}  // namespace full
