// The capture search at the horizon of the full-width search.
//
// One ply, material only: the side to move may stand on its material balance or take the best
// balance reachable by one capture of the opponent's most valuable piece class present (queens,
// rooks, bishops and knights together, pawns), or by one promotion. No reply is considered, so it
// never sees mate or stalemate. The victim gate skips move generation when winning a piece of that
// class could not lift the score above alpha, or when the class is a single piece that nothing of
// the side to move attacks. Counts one node for the position and one per legal move tried, on the
// caller's ply; writes no trace.
#include "core/constant_table.h"
#include "movegen/attacks.h"
#include "movegen/gen_moves.h"
#include "movegen/make_move.h"
#include "search/dispatcher.h"

SCORE DISPATCHER::ab_search_captures(const BOARD& board, int ply, int /*depth*/, long alpha, long beta) {
  // 1.
  ++m_node_counts[ply];
  // 2. Stand pat.
  const std::int32_t stand =
      board.evaluate(static_cast<std::int32_t>(alpha), static_cast<std::int32_t>(beta));
  // 3.
  if (stand > alpha) {
    alpha = stand;
    if (alpha >= beta) return SCORE(stand);
  }
  return capture_search_moves(board, ply, stand, alpha, beta);
}

SCORE DISPATCHER::capture_search_made(BOARD& after, int ply, long alpha, long beta) {
  // 1.
  ++m_node_counts[ply];
  // 2. Stand pat, on the evaluation the mirrored board will have.
  const std::int32_t stand = after.evaluate_for_opponent();
  // 3.
  if (stand > alpha) {
    alpha = stand;
    if (alpha >= beta) return SCORE(stand);
  }
  after.reflect_in_place();
  return capture_search_moves(after, ply, stand, alpha, beta);
}

SCORE DISPATCHER::capture_search_moves(const BOARD& board, int ply, std::int32_t stand, long alpha, long beta) {
  // 4. Victim gate: the opponent's most valuable non-empty class.
  const bb_t enemy = board.enemy_bb();
  bb_t victims;
  std::int32_t value;
  if ((victims = enemy & board.piece_bb(Q).m_bb)) {
    value = SCORE::piece_score_arr[Q];
  } else if ((victims = enemy & board.piece_bb(R).m_bb)) {
    value = SCORE::piece_score_arr[R];
  } else if ((victims = enemy & (board.piece_bb(B).m_bb | board.piece_bb(N).m_bb))) {
    value = SCORE::piece_score_arr[B];
  } else {
    victims = enemy & board.piece_bb(P).m_bb;
    value = SCORE::piece_score_arr[P];
  }
  const SCORE result_alpha(static_cast<std::int32_t>(alpha));
  // 4.1 Even an outright win of such a piece stays at or below alpha.
  if (stand + value <= alpha) return result_alpha;
  // 4.2 Only the king is left.
  if (!victims) return result_alpha;
  // 4.3 A single victim that the side to move does not attack.
  if (!(victims & (victims - 1))) {
    if (!board.attacked_by_ally(POS(lsb_index(victims)))) return result_alpha;
  }

  // 5. Captures of the class and every promotion, in generation order.
  GEN_MOVE_ACTION_STORE_CAPTURES_AND_PROMO action;
  action.m_target_mask = BB(victims);
  const unsigned n = board.gen_moves(action);
  for (unsigned i = 0; i < n; ++i) {
    BOARD copy;
    board.make_move(copy, action.m_moves[i]);
    if (copy.king_attacked()) continue;
    const std::int32_t s = -copy.evaluate_for_opponent();
    ++m_node_counts[ply];
    if (s > alpha) {
      alpha = s;
      if (alpha >= beta) return SCORE(s);
    }
  }
  // 6.
  return SCORE(static_cast<std::int32_t>(alpha));
}
