// Text descriptions of a position for people at an engine prompt: the board with its FEN and the
// full engine's key, and the static evaluation with each piece's share of it.
//
// The diagram is seen from White's side, rank 8 on top, upper case for White. The evaluation is the
// one the given full engine searches with (FULL_ENGINE::static_evaluation: its network when it has
// one, else the hand-written evaluation), and the text names which. A piece's share is the
// evaluation with every piece in place minus the evaluation with that piece taken off the board
// (kings have none), shown from White's side in pawns; the total is the engine's evaluation of the
// position, also from White's side. Nothing here changes the board or any search state.
#pragma once

#include <iosfwd>

#include "core/board.h"
#include "full/full_engine.h"

namespace full {

// The evaluation from White's side and each piece's share, by real square (a1 = 0), centipawns.
struct EVALUATION_SHARES {
  int m_total = 0;
  bool m_has_share[64] = {};  // a piece other than a king stands there
  int m_share[64] = {};
};
EVALUATION_SHARES evaluation_shares(const BOARD& board, const FULL_ENGINE& engine);

void write_board(std::ostream& out, const BOARD& board);
// "Evaluation: <the engine's evaluation_name()>", the shares on a diagram, "Final evaluation ...".
void write_evaluation(std::ostream& out, const BOARD& board, const FULL_ENGINE& engine);

}  // namespace full
