/*
 * Plays random legal moves from a position until mate, stalemate, a material draw or the ply
 * limit, printing each move and the final board.
 */
#include "modes/self_play.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "core/board.h"
#include "movegen/attacks.h"
#include "movegen/move_maker.h"

namespace {
constexpr int MAX_PLIES = 600;
}

void random_play(int seed) {
  BOARD board;
  std::string rest;
  ZK_ASSERT(board.read_fen(START_FEN, rest));
  std::cout << "seed = " << seed << std::endl;
  random_play_from(board, std::cout);
}

void random_play_from(const BOARD& start, std::ostream& os) {
  BOARD board = start;
  int played = 0;
  const char* result = nullptr;
  while (!result) {
    const MOVE_MAKER legal(board);
    os << "[" << played << "]" << std::endl;
    // Tested first: the modulo below needs a nonzero count, and mate takes precedence over a
    // material draw.
    if (legal.m_count == 0) {
      result = board.king_attacked() ? "MATE" : "Stale DRAW";
      break;
    }
    if (board.is_draw_by_material()) {
      result = "DRAW by material";
      break;
    }
    const unsigned r = static_cast<unsigned>(std::rand()) % legal.m_count;
    os << legal.move(r) << std::endl << std::endl;
    board = legal.board(r);
    ++played;
    // True once 600 moves are made; the loop then ends before the new position is examined.
    if (played > MAX_PLIES - 1) result = "max number of moves exceeded";
  }
  os << result << std::endl;
  board.show_board(os);
}
