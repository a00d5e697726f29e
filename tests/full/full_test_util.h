// Helpers of the full engine's tests: a position from a FEN, a move from text in the side-relative
// frame of the side to move, and a fixed-depth search that keeps its last report.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "full/full_engine.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"

namespace full_test {

inline BOARD board_of(const std::string& fen) {
  BOARD b;
  std::string rest;
  const bool ok = b.read_fen(fen, rest) && b.is_valid();
  EXPECT_TRUE(ok) << fen;
  return b;
}

// Whether m is one of the legal moves of root.
inline bool is_legal_root_move(const BOARD& root, MOVE m) {
  const MOVE_MAKER legal(root);
  return legal.index_of(m) < legal.m_count;
}

// A move written with real ranks, for the side to move of board.
inline MOVE move_of(const BOARD& board, const std::string& text) {
  MOVE m = MOVE();
  EXPECT_TRUE(parse_coordinate_text(text, board.m_color == D, m)) << text;
  return m;
}

// The position after m (legal) in board, mirrored.
inline BOARD after(const BOARD& board, MOVE m) {
  BOARD out;
  board.make_move(out, m);
  EXPECT_FALSE(out.king_attacked());
  out.reflect_in_place();
  return out;
}

struct OUTCOME {
  SEARCH_RESULT result;
  SEARCH_REPORT last;  // the last complete report of the main line
  int reports = 0;
  std::vector<SEARCH_REPORT> all;
};

inline OUTCOME search(full::FULL_ENGINE& engine, const SEARCH_TASK& task, SEARCH_LIMITS& limits) {
  OUTCOME o;
  const SEARCH_REPORT_SINK sink = [&o](const SEARCH_REPORT& r) {
    o.all.push_back(r);
    if (r.m_multipv <= 1) o.last = r;
    ++o.reports;
  };
  o.result = engine.search(task, limits, sink);
  return o;
}

inline OUTCOME search_depth(full::FULL_ENGINE& engine, const BOARD& root, int depth, int halfmove = 0,
                            std::vector<BOARD> history = {}) {
  SEARCH_TASK task;
  task.m_root = root;
  task.m_halfmove_clock = halfmove;
  task.m_history = std::move(history);
  SEARCH_LIMITS limits;
  limits.m_max_depth = depth;
  return search(engine, task, limits);
}

}  // namespace full_test
