// Whether a move gives check, found without making it.
//
// A CHECK_TEST looks once at the position around the enemy king (the squares from which each kind
// of piece would attack it, and the lines from it to the first piece on each); a quiet move or a
// capture is then judged with a few masks: the piece arriving attacks the king, or the square it
// leaves opened a line of one of its own sliders onto the king. Castling, en passant and promotions
// are judged by making the move on a copy. The answer equals that of making the move and asking
// whether the mover attacks the enemy king, for every pseudo-legal move of a position whose side
// not to move is not in check; a move that leaves the mover's own king attacked may be answered
// either way (the caller rejects it anyhow).
#pragma once

#include "core/board.h"

namespace full {

class CHECK_TEST {
 public:
  explicit CHECK_TEST(const BOARD& board);
  bool gives_check(MOVE m) const;

 private:
  const BOARD& m_board;
  unsigned m_king;        // the enemy king's square
  bb_t m_rook_view;       // the file and rank of the king, each up to and including its first piece
  bb_t m_bishop_view;     // the same along the diagonals
  bb_t m_knight_checks;   // squares of a knight that attacks the king
  bb_t m_pawn_checks;     // squares of an ally pawn that attacks the king
  bb_t m_rook_sliders;    // the ally's rooks and queens
  bb_t m_bishop_sliders;  // the ally's bishops and queens

  bool gives_check_by_making(MOVE m) const;
};

}  // namespace full
