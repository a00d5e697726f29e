// Static exchange evaluation: the material a move wins or loses when both sides go on capturing on
// its target square with their least valuable attacker, each free to stop when going on would lose.
// Sliders behind a capturer join in (x-rays); a king captures only when nothing defends. Values in
// centipawns; the move is a pseudo-legal move of board (en passant and promotions included).
#pragma once

#include "core/board.h"

namespace full {

constexpr int SEE_VALUE[6] = {20000, 900, 500, 325, 325, 100};  // by PIECE: K Q R B N P

int see(const BOARD& board, MOVE m);
// Whether see(board, m) >= threshold, found without playing out more of the exchange than it
// takes to decide (often none of it: a pawn taking a queen needs no look at the defenders).
bool see_at_least(const BOARD& board, MOVE m, int threshold);

}  // namespace full
