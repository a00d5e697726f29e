#include "search/search_report.h"

#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"

std::string SEARCH_REPORT::pv_text() const {
  std::string text;
  bool black = m_black_at_root;
  for (int i = 0; i < m_pv_length; ++i) {
    if (i != 0) text += ' ';
    text += m_pv[i].coordinate_notation(black);
    black = !black;
  }
  return text;
}

std::string SEARCH_REPORT::pv_text(const BOARD& root, CASTLING_TEXT castling) const {
  if (castling == CASTLING_TEXT::KING_TARGET) return pv_text();
  std::string text;
  BOARD board = root;
  for (int i = 0; i < m_pv_length; ++i) {
    if (i != 0) text += ' ';
    text += move_text(board, m_pv[i], castling);
    BOARD after;
    board.make_move(after, m_pv[i]);
    after.reflect_in_place();
    board = after;
  }
  return text;
}

MOVE real_move(const MOVE_MAKER& legal, MOVE move) {
  if (legal.index_of(move) != legal.m_count) return move;
  // A piece other than a pawn never promotes: make_move drops the field, so the move it makes is
  // the one between the same squares without it. A pawn's field does change what it makes.
  const BOARD& board = *legal.m_board;
  if (move.promotion() == 0 || board.piece_bb(P)[move.from()]) return MOVE();
  const MOVE plain(move.from(), move.to());
  return legal.index_of(plain) != legal.m_count ? plain : MOVE();
}

MOVE real_move(const BOARD& board, MOVE move) { return real_move(MOVE_MAKER(board), move); }

void SEARCH_REPORT::keep_real_moves(const BOARD& root) {
  BOARD board = root;
  for (int i = 0; i < m_pv_length; ++i) {
    const MOVE_MAKER legal(board);
    const MOVE move = real_move(legal, m_pv[i]);
    if (move.empty()) {
      m_pv_length = i;
      return;
    }
    m_pv[i] = move;
    board = legal.board(legal.index_of(move));
  }
}
