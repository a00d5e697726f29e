#include "full/evaluate.h"

namespace full {

namespace {
// A first, material-only stand-in; the tapered evaluation replaces it.
constexpr int VALUE[6] = {0, 900, 500, 330, 320, 100};

int side_material(const BOARD& b, unsigned side) {
  int v = 0;
  for (unsigned p = Q; p <= P; ++p) v += VALUE[p] * static_cast<int>(BB(b.m_side_bb[side].m_bb & b.m_piece_bb[p].m_bb).popcnt());
  return v;
}
}  // namespace

int evaluate(const BOARD& board, PAWN_CACHE& /*cache*/) { return side_material(board, L) - side_material(board, D); }

}  // namespace full
