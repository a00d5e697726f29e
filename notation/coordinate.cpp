/*
 * Turns coordinate text into a side-relative move word, then accepts it only if the position's
 * legal list contains it.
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
  // Column and row alternate: e2e4 gives {4, 1, 4, 3}.
  int v[4] = {text[0] - 'a', text[1] - '1', text[2] - 'a', text[3] - '1'};
  for (int x : v)
    if (x < 0 || x > 7) return false;
  // For black, e7e5 has rows 6 and 4, which become 1 and 3.
  if (flip) {
    v[1] = 7 - v[1];
    v[3] = 7 - v[3];
  }
  move = MOVE(POS(v[1], v[0]), POS(v[3], v[2]), promotion);
  return true;
}

MOVE read_coordinate_move(const BOARD& board, const MOVE_MAKER& legal, const std::string& text) {
  MOVE m;
  if (!parse_coordinate_text(text, board.m_color == D, m)) return MOVE();
  return legal.index_of(m) < legal.m_count ? m : MOVE();
}
