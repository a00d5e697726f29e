// The full-width node: a fail-soft negamax alpha-beta step over all legal moves.
//
// Each node tries its killer (slot 0 of its ply, read once on entry) before generating moves,
// orders the rest with order_moves and searches every legal move one ply (100 units) shallower
// with the node's whole window negated. Below one ply of depth the node is a capture-search node.
// Mate scores carry no distance; mate and stalemate are seen only here, by the absence of a legal
// move. The node changes only its own ply's killers (at a cut-off in the main loop), best move,
// node count and principal-variation row. Under limits a node stopped by them returns at once,
// and a node whose child was stopped returns without using the child's score.
#include <algorithm>
#include <iostream>

#include "movegen/attacks.h"
#include "movegen/gen_moves.h"
#include "movegen/make_move.h"
#include "search/dispatcher.h"
#include "search/search_trace.h"

SCORE DISPATCHER::ab_search(const BOARD& board, int ply, int depth, long alpha, long beta) {
  // 1. Ply limit: the parent sees this move scored exactly at its own alpha.
  if (ply >= MAX_PLY) return SCORE(static_cast<std::int32_t>(beta));
  // 2. Horizon.
  if (depth <= ONE_PLY) return ab_search_captures(board, ply, 0, alpha, beta);
  // 2.1 Limits: a countdown, and every POLL_INTERVAL nodes the clock, the node budget and the stop
  // flag. The caller discards what a stopped node returns.
  if (--m_poll_countdown == 0 && poll_limits()) return SCORE(0);
  m_pv_length[ply] = ply;

  // 3. Entry trace.
  const bool trace = m_trace >= ply;
  if (trace) m_out << "ab" << ply << " " << depth << " " << trace_score(alpha) << " " << trace_score(beta) << std::endl;

  // 4. Node state.
  std::int32_t best = SCORE::MIN;
  MOVE best_move = MOVE();
  std::int32_t count = 0;
  const MOVE killer = m_killers[ply][0];

  // 5. Killer first, when the generator could produce it here and it is legal.
  if (board.is_pseudo_move(killer)) {
    BOARD copy;
    board.make_move(copy, killer);
    if (!copy.king_attacked()) {
      ++count;
      copy.reflect_in_place();
      const std::int32_t s = -ab_search(copy, ply + 1, depth - ONE_PLY, -beta, -alpha);
      if (m_stopped) return SCORE(0);
      record_pv(ply, depth, killer);
      best = std::max(best, s);
      if (trace) m_out << "ab" << ply << " " << "killer" << " " << s << " " << killer << std::endl;
      if (s > alpha) {
        alpha = s;
        best_move = killer;
      }
    }
  }

  if (alpha >= beta) {
    // 6. Killer cut-off, or a window that was empty on entry: no moves are generated.
    if (trace) m_out << "AB" << ply << " " << "killer" << std::endl;
  } else {
    // 7. Generate and order.
    GEN_MOVE_ACTION_STORE action;
    const unsigned n = board.gen_moves(action);
    std::uint32_t order[MAX_MOVES];
    for (unsigned i = 0; i < n; ++i) order[i] = i;
    if (trace) m_out << "ZZ" << ply << " " << trace_score(alpha) << "/" << trace_score(beta) << std::endl;
    order_moves(board, ply, depth, order, action.m_moves, n, alpha, beta);

    // 8. Main loop.
    for (unsigned i = 0; i < n; ++i) {
      const MOVE m = action.m_moves[order[i]];
      // 8.1 The killer had its turn in step 5, whether or not it was playable.
      if (m == killer) continue;
      // 8.2 Legality.
      BOARD copy;
      board.make_move(copy, m);
      if (copy.king_attacked()) continue;
      // 8.3 Search.
      ++count;
      copy.reflect_in_place();
      const std::int32_t s = -ab_search(copy, ply + 1, depth - ONE_PLY, -beta, -alpha);
      if (m_stopped) break;
      // 8.4 Move trace, on standard output.
      if (trace)
        std::cout << "ab" << ply << "\t" << m << "\t" << SCORE(s) << "\t" << trace_score(alpha) << "/"
                  << trace_score(beta) << std::endl;
      // 8.5 Fail-soft best, and the principal variation through the best move (through the first
      // move while no score rose above the first).
      if (s > best || m_pv_length[ply] == ply) record_pv(ply, depth, m);
      best = std::max(best, s);
      // 8.6 Raise alpha; at a cut-off remember the move as this ply's newest killer. A new best
      // move at the root is reported.
      if (s > alpha) {
        alpha = s;
        best_move = m;
        if (ply == 0 && m_sink != nullptr && m != m_root_best) {
          send_report(s, false);
        }
        if (alpha >= beta) {
          ZK_ASSERT(ply < MAX_PLY);
          MOVE* const slots = m_killers[ply];
          if (slots[0] != m) {
            slots[1] = slots[0];
            slots[0] = m;
          }
          ++m_cut_histogram[std::min<std::int32_t>(count, CUT_HISTOGRAM_SIZE - 1)];
          break;
        }
      }
    }

    // 9. Cut trace: tries are exact up to 4, then rounded up to a multiple of 20.
    if (trace) {
      if (alpha >= beta) {
        const std::int32_t tries = count <= 4 ? count : ((count + 19) / 20) * 20;
        m_out << "AB" << ply << " " << "CUT after ~" << tries << " tries" << std::endl;
      } else {
        m_out << "AB" << ply << " " << "no cut" << std::endl;
      }
    }
  }

  // 10. Node exit.
  m_best_moves[ply] = best_move;
  m_node_counts[ply] += static_cast<std::uint64_t>(count);

  // 11. Nothing searched: checkmate or stalemate (or an empty window whose killer was not played).
  if (count == 0) {
    if (trace) m_out << "AB" << ply << " " << "no legal moves" << std::endl;
    return board.king_attacked() ? SCORE(SCORE::MIN) : SCORE(0);
  }
  return SCORE(best);
}
