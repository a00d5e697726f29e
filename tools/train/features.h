// The network's inputs of a training record or a board: for each perspective the feature index of
// every piece, side to move's list first.
//   White's view: (c == white ? 0 : 384) + 64 kind + square
//   Black's view: (c == black ? 0 : 384) + 64 kind + (square ^ 56)
// Castling rooks are rooks. Pieces in increasing square order (the record's order).
#pragma once

#include "core/board.h"
#include "tools/common/training_record.h"
#include "tools/train/network.h"

namespace zk_tools {

// r must be valid (record_is_valid).
void record_features(const TRAINING_RECORD& r, POSITION_FEATURES& out);

// A board as the engine keeps it (side to move's view); false when it cannot be encoded.
bool board_features(const BOARD& b, POSITION_FEATURES& out);

}  // namespace zk_tools
