// The search driver's entry: the book probe, then iterative deepening.
//
// Iterations run from min_depth to max_depth plies (depth d × 100 at the root, full window) and
// stop after one that returns a mate score for either side. Killers are emptied once per searching
// solve and carried from one iteration to the next; best moves are emptied before each iteration.
// Every iteration writes one report line to m_out:
//   <ms> TAB "dep " d TAB "sc " score TAB "mv " move TAB
// A book answer writes "OGDB: " and the move instead and leaves the killers alone.
#include <climits>

#include "book/ogdb.h"
#include "core/clock_ms.h"
#include "movegen/move_maker.h"
#include "search/dispatcher.h"

void DISPATCHER::set_task(const BOARD& board, int min_depth, int max_depth) {
  m_board = board;
  m_ready = true;
  solve(m_board, min_depth, max_depth);
}

void DISPATCHER::solve(const BOARD& board, int min_depth, int max_depth) {
  // 1. The legal moves, in generation order.
  const MOVE_MAKER legal(board);
  // 2.
  ZK_ASSERT(max_depth >= 2);
  // 3. Checkmate or stalemate at the root.
  if (legal.m_count == 0) {
    m_best_move = MOVE();
    return;
  }
  // 4. Opening book.
  MOVE book_move = MOVE();
  if (THE_OGDB.probe(board, legal, book_move)) {
    m_best_move = book_move;
    m_out << "OGDB: " << book_move << std::endl;
    return;
  }
  // 5.
  for (auto& slots : m_killers) slots[0] = slots[1] = MOVE();
  // 6. Iterative deepening.
  MOVE answer = MOVE();
  // Depths come from the command line unbounded: the depth units saturate instead of overflowing
  // (the search only ever subtracts from them), and the loop stops at max_depth without stepping
  // past INT_MAX.
  for (int d = min_depth; d <= max_depth; ++d) {
    const long start = clock_ms();
    for (MOVE& m : m_best_moves) m = MOVE();
    const int depth = d > INT_MAX / ONE_PLY ? INT_MAX : d * ONE_PLY;
    const SCORE score = ab_search(board, 0, depth, SCORE::MIN, SCORE::MAX);
    // Every root move loses to a forced mate when none raised the score: play the first one.
    answer = m_best_moves[0].empty() ? legal.move(0) : m_best_moves[0];
    m_out << (clock_ms() - start) << "\t" << "dep " << d << "\t" << "sc " << score << "\t" << "mv " << answer << "\t"
          << std::endl;
    if (score == SCORE::MAX || score == SCORE::MIN || d == max_depth) break;
  }
  // 7.
  m_ready = true;
  m_best_move = answer;
}

void DISPATCHER::solve(const BOARD& board, const SEARCH_LIMITS& limits, const SEARCH_REPORT_SINK& sink) {
  (void)sink;
  solve(board, limits.m_min_depth, limits.last_depth());
}
