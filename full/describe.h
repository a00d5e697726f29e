// Text descriptions of a position for people at an engine prompt: the board with its FEN and the
// full engine's key, and the static evaluation with each piece's share of it.
//
// The diagram is seen from White's side, rank 8 on top, upper case for White. A piece's share is the
// evaluation with every piece in place minus the evaluation with that piece taken off the board
// (kings have none), shown from White's side in pawns; the total is the full engine's evaluation of
// the position, also from White's side. Nothing here changes the board or any search state.
#pragma once

#include <iosfwd>

#include "core/board.h"

namespace full {

// The evaluation from White's side and each piece's share, by real square (a1 = 0), centipawns.
struct EVALUATION_SHARES {
  int m_total = 0;
  bool m_has_share[64] = {};  // a piece other than a king stands there
  int m_share[64] = {};
};
EVALUATION_SHARES evaluation_shares(const BOARD& board);

void write_board(std::ostream& out, const BOARD& board);
void write_evaluation(std::ostream& out, const BOARD& board);

}  // namespace full
