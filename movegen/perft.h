// Perft: the number of leaf nodes of the legal move tree of a position, shared by the benchmark
// (zelkora-bench perft) and the protocol (UCI "go perft").
//
// The tree is walked with the engine's own cycle: generate the pseudo-legal moves, make each on a
// copy, drop it if the mover's king is attacked (tested only where KING_THREATS says a move can
// expose the king), mirror. The last ply is counted without making its moves (legal_move_count).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/board.h"

// The leaf count of the legal move tree of b to the given depth (at least 1).
std::uint64_t perft_nodes(const BOARD& b, int depth);

// The count below every legal root move of b in generation order, each handed to `root_move` as
// soon as it is known (the root position, the move, its count; depth 1 counts every move once),
// then the total. A set stop flag (read before every subtree of three plies or more, never inside
// the counting of the last plies) ends the walk: the function then returns false, and the total and
// the counts not finished are not handed over.
bool perft_divide(const BOARD& b, int depth, const std::atomic<bool>* stop,
                  const std::function<void(const BOARD& root, MOVE move, std::uint64_t nodes)>& root_move,
                  std::uint64_t& total);
