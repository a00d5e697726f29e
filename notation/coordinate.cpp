/*
 * Converts between coordinate text and move words of the side-relative frame. Reading first builds
 * a plain word from the characters, then looks it up in the legal list, which must belong to the
 * same board; writing needs the board for the colour and the castling rook's square.
 */
#include "notation/coordinate.h"

bool parse_coordinate_text(const std::string& text, bool flip, MOVE& move) {
  if (text.size() != 4 && text.size() != 5) return false;
  unsigned promotion = 0;
  if (text.size() == 5) {
    switch (text[4]) {
      case 'q': promotion = Q; break;
      case 'r': promotion = R; break;
      case 'b': promotion = B; break;
      case 'n': promotion = N; break;
      default: return false;
    }
  }
  int v[4] = {text[0] - 'a', text[1] - '1', text[2] - 'a', text[3] - '1'};
  for (int x : v)
    if (x < 0 || x > 7) return false;
  // Black's ranks are mirrored: e7e5 gives rows 6 and 4, which become 1 and 3.
  if (flip) {
    v[1] = 7 - v[1];
    v[3] = 7 - v[3];
  }
  move = MOVE(POS(v[1], v[0]), POS(v[3], v[2]), promotion);
  return true;
}

MOVE read_coordinate_move(const BOARD& board, const MOVE_MAKER& legal, const std::string& text, bool chess960) {
  MOVE m;
  if (!parse_coordinate_text(text, board.m_color == D, m)) return MOVE();
  // Castling words carry a flag, so a plain king step is matched first, even where castling shares
  // its target.
  if (legal.index_of(m) < legal.m_count) return m;
  if (m.promotion() != 0 || !board.ally_piece_bb(K)[m.from()]) return MOVE();
  if (!chess960) {
    // The king's move onto its castling target.
    const MOVE castling(m.m_word | MOVE::CASTLING);
    return legal.index_of(castling) < legal.m_count ? castling : MOVE();
  }
  // The king taking its own rook.
  if (!board.ally_piece_bb(R)[m.to()]) return MOVE();
  for (unsigned i = 0; i < legal.m_count; ++i) {
    const MOVE c = legal.m_moves[i];
    if (c.is_castling() && board.castling_squares(c).rook_from == m.to()) return c;
  }
  return MOVE();
}

std::string move_text(const BOARD& board, MOVE move, CASTLING_TEXT castling) {
  if (move.empty()) return std::string();
  if (castling == CASTLING_TEXT::KING_TARGET || !move.is_castling()) return move.coordinate_notation(board.m_color == D);
  if (castling == CASTLING_TEXT::O_O) return move.to() == POS(G1) ? "O-O" : "O-O-O";
  // The rook's square stands as the target only for printing; this word is not the legal move
  // itself.
  return MOVE(move.from(), board.castling_squares(move).rook_from).coordinate_notation(board.m_color == D);
}
