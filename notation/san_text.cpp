/*
 * Builds the text from the move's squares and the legal move list of the position. That list
 * serves twice: it shows which pieces of the same kind compete for the target square, and it
 * supplies the board after the move, from which the check or mate mark is taken.
 */
#include "notation/san_text.h"

#include "core/zk_assert.h"
#include "movegen/attacks.h"
#include "movegen/move_maker.h"

namespace {

char file_letter(POS p) { return static_cast<char>('a' + p.col()); }
char rank_digit(POS p, bool black) { return static_cast<char>('1' + (black ? 7 - p.row() : p.row())); }

}  // namespace

std::string san_text(const BOARD& board, MOVE move) {
  const MOVE_MAKER legal(board);
  const unsigned index = legal.index_of(move);
  ZK_ASSERT(index < legal.m_count);
  const bool black = board.m_color == D;
  const POS from = move.from(), to = move.to();
  const unsigned piece = board.get_piece(from);

  std::string text;
  if (piece == K && from == POS(E1) && (to == POS(G1) || to == POS(C1))) {
    text = to == POS(G1) ? "O-O" : "O-O-O";
  } else {
    // An en passant target is empty, so a pawn's change of file is what marks the capture.
    const bool capture = board.enemy_bb()[to] || (piece == P && from.col() != to.col());
    if (piece == P) {
      if (capture) text += file_letter(from);
    } else {
      text += BOARD::piece_to_char(piece, L);
      // Others of the same kind that go to the same square legally.
      bool other = false, same_file = false, same_rank = false;
      for (unsigned i = 0; i < legal.m_count; ++i) {
        const MOVE m = legal.move(i);
        if (m == move || m.to() != to || m.from() == from || board.get_piece(m.from()) != piece) continue;
        other = true;
        if (m.from().col() == from.col()) same_file = true;
        if (m.from().row() == from.row()) same_rank = true;
      }
      if (other) {
        // With queens on h4, h1 and e4 all able to reach e1, the one on h4 shares its file with
        // one and its rank with another, giving Qh4e1.
        if (!same_file) text += file_letter(from);
        else if (!same_rank) text += rank_digit(from, black);
        else {
          text += file_letter(from);
          text += rank_digit(from, black);
        }
      }
    }
    if (capture) text += 'x';
    text += file_letter(to);
    text += rank_digit(to, black);
    if (move.promotion() != 0) {
      text += '=';
      text += BOARD::piece_to_char(move.promotion(), L);
    }
  }
  const BOARD& after = legal.board(index);
  // The opponent is to move on this board, so his king is tested; stalemate gets no mark, as mate
  // is looked for only in check.
  if (after.king_attacked()) text += MOVE_MAKER(after).m_count == 0 ? '#' : '+';
  return text;
}
