/*
 * Follows captures and queen promotions to the position where they come to rest, by a negamax
 * alpha-beta search. Each call scores its board first, tries the moves in the order of their keys,
 * and passes the best child's leaf up to its caller.
 */
#include "tools/datagen/quiet_leaf.h"

#include <algorithm>

#include "movegen/gen_moves.h"
#include "movegen/make_move.h"

namespace zk_tools {

namespace {

constexpr int MAX_PLY = 24;
constexpr int ORDER_VALUE[6] = {20, 9, 5, 3, 3, 1};  // by PIECE, for ordering only

int search(const BOARD& b, int alpha, int beta, int ply, BOARD& leaf, full::PAWN_CACHE& cache) {
  const int stand = full::evaluate(b, cache);
  // Set before any return, so a cutoff or a node without a better move hands back its own board.
  leaf = b;
  if (stand >= beta || ply >= MAX_PLY) return stand;
  alpha = std::max(alpha, stand);

  GEN_MOVE_ACTION_STORE_CAPTURES_AND_PROMO action;
  action.m_target_mask = b.enemy_bb();
  const unsigned n = b.gen_moves(action);
  int keys[MAX_MOVES];
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = action.m_moves[i];
    const bool capture = b.enemy_bb()[m.to()];
    const int victim = capture ? ORDER_VALUE[b.get_piece(m.to())] : 0;
    // The victim outweighs the attacker: value 9 taken by value 1 gives 9 * 64 - 1 = 575, taken by
    // value 5 gives 571.
    keys[i] = victim * 64 + m.promotion() * 8 - ORDER_VALUE[b.get_piece(m.from())];
  }
  int best = stand;
  for (unsigned done = 0; done < n; ++done) {
    // Selection of the best remaining move (lists are short).
    unsigned pick = done;
    for (unsigned i = done + 1; i < n; ++i)
      if (keys[i] > keys[pick]) pick = i;
    std::swap(keys[pick], keys[done]);
    std::swap(action.m_moves[pick], action.m_moves[done]);
    const MOVE m = action.m_moves[done];
    // Only promotions to a queen: the others add nothing to a capture search.
    if (m.promotion() != 0 && m.promotion() != Q) continue;
    BOARD child;
    b.make_move(child, m);
    // Tested before the reflection, while the king in question is still the mover's: this drops
    // illegal moves.
    if (child.king_attacked()) continue;
    child.reflect_in_place();
    BOARD child_leaf;
    const int score = -search(child, -beta, -alpha, ply + 1, child_leaf, cache);
    if (score > best) {
      best = score;
      leaf = child_leaf;
      if (score >= beta) break;
      alpha = std::max(alpha, score);
    }
  }
  return best;
}

}  // namespace

int quiet_leaf(const BOARD& board, BOARD& leaf, full::PAWN_CACHE& cache) {
  return search(board, -full::EVAL_LIMIT, full::EVAL_LIMIT, 0, leaf, cache);
}

}  // namespace zk_tools
