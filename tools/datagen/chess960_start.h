// The 960 start positions of Chess960, numbered 0 to 959 in the usual way (518 is the standard
// start position):
//   n % 4 places the light-squared bishop on file b, d, f or h; n / 4 % 4 the dark-squared one on
//   a, c, e or g; n / 16 % 6 the queen on that empty file of the six left (counted from file a);
//   n / 96 (0..9) the two knights on a pair of the five files left, in the order ab ac ad ae bc bd
//   be cd ce de of those files; the rook, the king and the rook fill the last three files in that
//   order.
// Black's pieces mirror White's; every side may castle both ways, each right by its rook.
#pragma once

#include <string>

#include "core/board.h"

namespace zk_tools {

constexpr unsigned CHESS960_POSITIONS = 960;

// White's first row of position n (n < 960), file a first, in FEN letters ("RNBQKBNR" for 518).
std::string chess960_back_rank(unsigned n);
// The FEN of position n, castling rights by their rooks' files: "... w HAha - 0 1".
std::string chess960_fen(unsigned n);
// Position n as the engine reads it (chess960 castling).
BOARD chess960_board(unsigned n);

}  // namespace zk_tools
