// Board geometry that does not depend on the position, computed once before main runs.
//
// All sets are in the side-relative frame: the ally's pawns move towards higher rows. Nothing in
// TABLE changes after start-up; attack sets and pawn moves are single indexed loads. Sliding
// attacks use their own line tables (movegen/attacks.h), which give the same sets as cutting each
// ray_bb after its first blocker. `random_values` is the compiled-in Zobrist table.
#pragma once

#include "core/bb.h"

// Directions of ray_bb, in index order: the first four are the rook lines, the last four the
// bishop lines. Square-index steps: +1, -1, +8, -8, +9, -7, +7, -9.
enum DIRECTION : unsigned { EAST, WEST, NORTH, SOUTH, NORTH_EAST, SOUTH_EAST, NORTH_WEST, SOUTH_WEST };

class CONSTANT_TABLE {
 public:
  BB knight_bb[64];
  BB king_bb[64];
  BB pawn_capture_bb[64];   // where an ally pawn on s captures: (row+1, col+-1)
  BB pawn_attacker_bb[64];  // where an ally pawn capturing on s stands: (row-1, col+-1)
  BB pawn_push_bb[64];      // (row+1, col), plus (row+2, col) from row 1
  BB ray_bb[64][8];         // from s (excluded) to the edge in each direction
  BB reach_bb[64][8];       // the eight lines of s cut after k squares; [s][0] empty
  BB non_promo_rows_bb;     // rows 1-5
  BB promo_row_bb;          // row 6

  static const bb_t random_values[4096];

  CONSTANT_TABLE();
};

extern const CONSTANT_TABLE TABLE;
