// The quiet position behind a position: the leaf of a small capture search's principal variation.
//
// Training positions must be quiet, or the result of the game would be fitted to a score that the
// next capture changes. quiet_leaf runs an alpha-beta search over captures and promotions (stand
// pat on the full evaluation, most valuable victim first, no check evasions) and returns the
// position at the end of its best line: the position itself when no capture improves on standing
// pat. It also gives that line's score (side to move of the position). Allocation-free.
#pragma once

#include "core/board.h"
#include "full/evaluate.h"

namespace zk_tools {

int quiet_leaf(const BOARD& board, BOARD& leaf, full::PAWN_CACHE& cache);

}  // namespace zk_tools
