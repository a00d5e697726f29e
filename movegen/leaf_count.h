// The number of legal moves of a position, counted without making them: perft's last ply.
//
// legal_move_count(b) equals the number of moves of b.gen_moves whose made copy passes
// king_attacked, but it works from the sets of target squares: the king's steps are kept when their
// square is not attacked with the king lifted off the board; in double check nothing else moves; in
// single check the other pieces must capture the checker or step between it and the king; a pinned
// piece keeps only the targets on its line through the king; each target of a promoting pawn counts
// four moves. En passant captures, which vacate two squares of a row at once, are made and tested
// one by one. Nothing is allocated and b is not changed.
#pragma once

#include <cstdint>

#include "core/board.h"

unsigned legal_move_count(const BOARD& b);
