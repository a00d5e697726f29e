// Material evaluation: the balance of the side to move minus its opponent, kings not counted.
// Every board carries it in m_material, kept up by move making; evaluate re-counts it from the piece
// sets each time as the program's guard against errors in move making.
#include "core/board.h"

namespace {

// The balance counted from the piece sets, at every capture-search node. Bishops and knights have
// the same value and disjoint sets, so they are counted as one class: eight population counts.
// Baseline x86-64 has no population-count instruction, so the function is compiled twice and the
// loader picks the copy that uses the instruction on processors that have it; both give the same
// result.
static_assert(SCORE::piece_score_arr[B] == SCORE::piece_score_arr[N], "minor pieces are counted as one class");
ZK_POPCOUNT_CLONES std::int32_t material_count(const BOARD& b) {
  const bb_t ally = b.ally_bb().m_bb, enemy = b.enemy_bb().m_bb;
  auto balance = [&](bb_t set) {
    return static_cast<std::int32_t>(BB(ally & set).popcnt()) - static_cast<std::int32_t>(BB(enemy & set).popcnt());
  };
  return SCORE::piece_score_arr[Q] * balance(b.piece_bb(Q).m_bb) +
         SCORE::piece_score_arr[R] * balance(b.piece_bb(R).m_bb) +
         SCORE::piece_score_arr[B] * balance(b.piece_bb(B).m_bb | b.piece_bb(N).m_bb) +
         SCORE::piece_score_arr[P] * balance(b.piece_bb(P).m_bb);
}

}  // namespace

SCORE BOARD::eval_material() const {
  const std::int32_t res = material_count(*this);
  ZK_ASSERT(res < SCORE::MAX && res > SCORE::MIN);
  return SCORE(res);
}

SCORE BOARD::evaluate(std::int32_t /*alpha*/, std::int32_t /*beta*/) const {
  ZK_ASSERT(m_material < SCORE::MAX);
  const SCORE res(m_material);
  ZK_ASSERT(res == eval_material());
  return res;
}

SCORE BOARD::evaluate_for_opponent() const {
  // Mirroring negates the balance and swaps the sides of every piece set, so the recount of the
  // mirrored board is the negated recount of this one.
  ZK_ASSERT(m_material < SCORE::MAX && m_material > SCORE::MIN);
  ZK_ASSERT(m_material == material_count(*this));
  return SCORE(-m_material);
}

bool BOARD::is_draw_by_material() const {
  if (piece_bb(Q).m_bb | piece_bb(R).m_bb | piece_bb(P).m_bb) return false;
  return BB(piece_bb(B).m_bb | piece_bb(N).m_bb).popcnt() <= 1;
}
