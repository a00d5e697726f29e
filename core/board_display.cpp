// Two-board text diagrams for diagnostic output. Each diagram is drawn in its own side-relative
// frame (its ally in capitals at the bottom); "%" after the top row marks a diagram whose ally is
// black.
#include <ostream>

#include "core/board.h"

std::ostream& BOARD::show_board(std::ostream& os) const {
  BOARD boards[2] = {*this, *this};
  boards[1].reflect_in_place();
  os << fen() << std::endl;
  show_boards(os, boards, boards + 2);
  os << std::endl << "   A B C D E F G H    A B C D E F G H" << std::endl;
  return os;
}

std::ostream& BOARD::show_boards(std::ostream& os, const BOARD* first, const BOARD* last) {
  for (int row = 7; row >= 0; --row) {
    os << row + 1 << "  ";
    for (const BOARD* b = first; b != last; ++b) {
      for (int col = 0; col < 8; ++col) {
        const POS pos(row, col);
        if (b->get_occupied(pos)) {
          os << piece_to_char(b->get_piece(pos), b->ally_bb()[pos] ? L : D) << ' ';
        } else {
          os << ". ";
        }
      }
      os << (row == 7 && b->m_color == D ? '%' : ' ') << "  ";
    }
    os << std::endl;
  }
  return os;
}
