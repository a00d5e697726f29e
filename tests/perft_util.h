// Perft: the number of leaf nodes of the legal move tree, walked with the engine's own cycle
// (generate, make on a copy, reject if the mover's king is attacked, mirror).
#pragma once

#include <cstdint>

#include "core/board.h"
#include "movegen/gen_moves.h"
#include "movegen/make_move.h"

inline std::uint64_t perft(const BOARD& b, int depth) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = b.gen_moves(action);
  std::uint64_t total = 0;
  for (unsigned i = 0; i < n; ++i) {
    BOARD after;
    b.make_move(after, action.m_moves[i]);
    if (after.king_attacked()) continue;
    if (depth <= 1) {
      ++total;
      continue;
    }
    after.reflect_in_place();
    total += perft(after, depth - 1);
  }
  return total;
}
