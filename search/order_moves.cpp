// Move ordering of a full-width node.
//
// The killers of the node's ply come first, in the order they are met. At depth above 200 every
// other move is pre-searched two plies shallower than the main loop will search it (depth - 300),
// with the node's window and an alpha that rises with the scores but is not held below beta, so
// once a score reaches beta the later pre-searches run with an empty window. Then the first 30
// positions of the order are selection-sorted by score, highest first, the earliest position
// winning a tie; positions from 30 on keep the place the swaps leave them in. Illegal moves score
// -16383. Only the order array changes; the move list is read-only.
#include <algorithm>
#include <utility>

#include "movegen/attacks.h"
#include "movegen/gen_moves.h"
#include "movegen/king_threats.h"
#include "movegen/make_move.h"
#include "search/dispatcher.h"
#include "search/search_trace.h"

namespace {
constexpr int PRE_SEARCH_REDUCTION = 300;
constexpr int MIN_PRE_SEARCH_DEPTH = 200;  // pre-searches run only above this depth
constexpr unsigned SORTED_POSITIONS = 30;
constexpr unsigned TRACED_POSITIONS = 10;
}  // namespace

int DISPATCHER::order_moves(const BOARD& board, int ply, int depth, std::uint32_t* order, const MOVE* moves,
                            unsigned n, long alpha, long beta) {
  // 1. Killers to the front.
  const MOVE killer0 = m_killers[ply][0], killer1 = m_killers[ply][1];
  unsigned k = 0;
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = moves[order[i]];
    if (m == killer0 || m == killer1) {
      std::swap(order[i], order[k]);
      ++k;
    }
  }
  // 2. Shallow nodes keep the generated order.
  if (depth <= MIN_PRE_SEARCH_DEPTH) return 0;
  // 3.
  ZK_ASSERT(alpha < beta);

  // 4. Pre-search.
  const bool trace = m_trace >= ply;
  std::int32_t scores[MAX_MOVES];
  const KING_THREATS threats(board);
  for (unsigned j = k; j < n; ++j) {
    const MOVE m = moves[order[j]];
    BOARD copy;
    board.make_move(copy, m);
    if (threats.needs_test(m) && copy.king_attacked()) {
      scores[j] = SCORE::MIN;
      continue;
    }
    const std::int32_t s = -search_made(copy, ply + 1, depth - PRE_SEARCH_REDUCTION, -beta, -alpha);
    if (trace)
      m_out << "om" << ply << " " << m << " " << SCORE(s) << " " << trace_score(alpha) << "/" << trace_score(beta)
            << std::endl;
    scores[j] = s;
    alpha = std::max<long>(alpha, s);
  }

  // 5. Selection sort of the first 30 positions; strict comparison keeps the first of equals.
  // Every score from position p on is at most the one placed at p - 1, so a scan that meets that
  // score has found the first of the highest and stops there.
  const unsigned sorted_end = std::min(n, SORTED_POSITIONS);
  for (unsigned p = k; p < sorted_end; ++p) {
    unsigned top = p;
    const std::int32_t ceiling = p > k ? scores[p - 1] : SCORE::MAX;
    for (unsigned q = p + 1; q < n && scores[top] < ceiling; ++q)
      if (scores[q] > scores[top]) top = q;
    std::swap(scores[p], scores[top]);
    std::swap(order[p], order[top]);
  }

  // 6. Ordering trace.
  if (trace) {
    bool has_max = false;
    m_out << "OM" << ply << " ";
    for (unsigned i = k; i < std::min(n, TRACED_POSITIONS); ++i) {
      m_out << SCORE(scores[i]) << "/" << moves[order[i]] << " ";
      has_max = has_max || scores[i] == SCORE::MAX;
    }
    m_out << std::endl;
    if (has_max) m_out << "has_max " << ply << std::endl;
  }
  return 0;
}
