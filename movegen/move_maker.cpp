/*
 * Filters pseudo-legal moves into the parallel arrays of moves and mirrored positions.
 */
#include "movegen/move_maker.h"

#include "movegen/make_move.h"

MOVE_MAKER::MOVE_MAKER(const BOARD& board) : m_count_only(false), m_board(&board), m_count(0) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = board.gen_moves(action);
  for (unsigned i = 0; i < n; ++i) {
    BOARD after;
    board.make_move(after, action.m_moves[i]);
    // Tested before mirroring, while the ally king is still the mover's.
    if (after.king_attacked()) continue;
    after.reflect_in_place();
    m_moves[m_count] = action.m_moves[i];
    m_boards[m_count] = after;
    ++m_count;
  }
}
