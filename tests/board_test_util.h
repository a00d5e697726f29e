// Helpers shared by the position and move-generation tests: boards from FEN text, and move lists
// as real-coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "movegen/gen_moves.h"
#include "movegen/move_maker.h"

// The board of a FEN text that must read (the test fails otherwise).
inline BOARD board_of(const std::string& fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest)) << fen;
  return b;
}

// Moves of board b (side-relative words) as coordinate text in real orientation.
inline std::vector<std::string> move_texts(const BOARD& b, const MOVE* moves, unsigned n) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < n; ++i) out.push_back(moves[i].coordinate_notation(b.m_color == D));
  return out;
}

// The pseudo-legal moves of b in generation order, as coordinate text.
inline std::vector<std::string> generated_moves(const BOARD& b) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = b.gen_moves(action);
  return move_texts(b, action.m_moves, n);
}

// The legal moves of b (MOVE_MAKER) as coordinate text.
inline std::vector<std::string> legal_moves(const BOARD& b) {
  const MOVE_MAKER legal(b);
  return move_texts(b, legal.m_moves, legal.m_count);
}

// A square given by its name, e.g. sq("e4"), in the frame of white.
inline POS sq(const char* name) { return POS(name[1] - '1', name[0] - 'a'); }
