#include "movegen/perft.h"

#include "movegen/gen_moves.h"
#include "movegen/king_threats.h"
#include "movegen/leaf_count.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"

std::uint64_t perft_nodes(const BOARD& b, int depth) {
  // The last ply: the legal moves counted without making them.
  if (depth <= 1) return legal_move_count(b);
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = b.gen_moves(action);
  const KING_THREATS threats(b);
  std::uint64_t total = 0;
  for (unsigned i = 0; i < n; ++i) {
    BOARD after;
    b.make_move(after, action.m_moves[i]);
    if (threats.needs_test(action.m_moves[i]) && after.king_attacked()) continue;
    after.reflect_in_place();
    total += perft_nodes(after, depth - 1);
  }
  return total;
}

namespace {

// perft_nodes that asks the flag before every subtree of three plies or more; the subtrees below
// are counted by perft_nodes itself (the nodes up here are few, so MOVE_MAKER's lists cost nothing
// that shows).
std::uint64_t stoppable_nodes(const BOARD& b, int depth, const std::atomic<bool>& stop) {
  if (depth <= 3) return perft_nodes(b, depth);
  const MOVE_MAKER legal(b);
  std::uint64_t total = 0;
  for (unsigned i = 0; i < legal.m_count && !stop.load(std::memory_order_relaxed); ++i)
    total += stoppable_nodes(legal.m_boards[i], depth - 1, stop);
  return total;
}

}  // namespace

bool perft_divide(const BOARD& b, int depth, const std::atomic<bool>* stop,
                  const std::function<void(const BOARD& root, MOVE move, std::uint64_t nodes)>& root_move,
                  std::uint64_t& total) {
  const MOVE_MAKER legal(b);
  total = 0;
  for (unsigned i = 0; i < legal.m_count; ++i) {
    std::uint64_t below = 1;
    if (depth > 1) below = stop ? stoppable_nodes(legal.m_boards[i], depth - 1, *stop) : perft_nodes(legal.m_boards[i], depth - 1);
    if (stop && stop->load()) return false;
    root_move(b, legal.m_moves[i], below);
    total += below;
  }
  return true;
}
