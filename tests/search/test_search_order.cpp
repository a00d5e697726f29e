// Move ordering: killers to the front, pre-search depths, the 30-position selection sort and its
// trace lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "movegen/gen_moves.h"
#include "search/dispatcher.h"
#include "tests/search_test_util.h"

namespace {

using search_test::board_of;
using search_test::COUT_CAPTURE;
using search_test::lines_of;
using search_test::move_of;
using search_test::TRACED_DISPATCHER;

const char* const START = START_FEN;

// The moves of b in the order order_moves leaves them.
std::vector<std::string> ordered(DISPATCHER& d, const BOARD& b, int depth) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = b.gen_moves(action);
  std::uint32_t order[MAX_MOVES];
  for (unsigned i = 0; i < n; ++i) order[i] = i;
  EXPECT_EQ(d.order_moves(b, 0, depth, order, action.m_moves, n, SCORE::MIN, SCORE::MAX), 0);
  std::vector<std::string> texts;
  for (unsigned i = 0; i < n; ++i) texts.push_back(action.m_moves[order[i]].coordinate_notation(false));
  return texts;
}

std::vector<std::string> generated(const BOARD& b) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = b.gen_moves(action);
  std::vector<std::string> texts;
  for (unsigned i = 0; i < n; ++i) texts.push_back(action.m_moves[i].coordinate_notation(false));
  return texts;
}

TEST(MoveOrdering, AtDepth200OnlyKillersMoveToTheFront) {
  TRACED_DISPATCHER t(0);
  t.d.m_killers[0][0] = move_of("g1f3");
  t.d.m_killers[0][1] = move_of("b1a3");
  const BOARD b = board_of(START);
  std::vector<std::string> expected = generated(b);
  // Walking the order, b1a3 (position 0) stays and g1f3 (position 2) swaps with position 1.
  ASSERT_EQ(expected[0], "b1a3");
  ASSERT_EQ(expected[2], "g1f3");
  std::swap(expected[1], expected[2]);
  EXPECT_EQ(ordered(t.d, b, 200), expected);
  EXPECT_EQ(t.d.total_nodes(), 0u);
  EXPECT_EQ(t.out.str(), "") << "no pre-search, no trace";
}

TEST(MoveOrdering, PreSearchDepthFollowsTheNodeDepth) {
  struct CASE {
    int depth;
    std::uint64_t ply1, ply2;
  };
  // 300 and 400 pre-search with capture nodes (depth 0 and 100); 500 with full-width nodes whose
  // children are capture nodes one ply further down: the first searches all 20 replies, and every
  // later one cuts at its first reply, which already reaches the risen alpha (every score is 0).
  const CASE cases[] = {{200, 0, 0}, {300, 20, 0}, {400, 20, 0}, {500, 39, 39}};
  for (const CASE& c : cases) {
    TRACED_DISPATCHER t;
    ordered(t.d, board_of(START), c.depth);
    EXPECT_EQ(t.d.m_node_counts[1], c.ply1) << c.depth;
    EXPECT_EQ(t.d.m_node_counts[2], c.ply2) << c.depth;
    EXPECT_EQ(t.d.m_node_counts[0], 0u) << c.depth;
  }
}

TEST(MoveOrdering, SelectionSortCoversOnlyTheFirst30Positions) {
  // 37 moves. The captures c4xb5 (a knight, position 33) and f4xg5 (a pawn, position 36) score
  // above every quiet move, which all score the material balance. Selection swaps them into
  // positions 0 and 1; the moves from there land at 33 and 36, and the equal scores between keep
  // their generated order.
  const BOARD b = board_of("7k/8/8/1n4p1/2P2P2/8/6PP/R2Q3K w - -");
  std::vector<std::string> expected = generated(b);
  ASSERT_EQ(expected.size(), 37u);
  ASSERT_EQ(expected[33], "c4b5");
  ASSERT_EQ(expected[36], "f4g5");
  std::swap(expected[0], expected[33]);
  std::swap(expected[1], expected[36]);
  TRACED_DISPATCHER t;
  EXPECT_EQ(ordered(t.d, b, 300), expected);
}

TEST(MoveOrdering, IllegalMovesScoreMinAndSortBehind) {
  // The knight on e2 is pinned: its six moves (generated first) score MIN; the four king moves
  // score -640, since the capture search below each lets the rook take the knight.
  const BOARD b = board_of("4r1k1/8/8/8/8/8/4N3/4K3 w - -");
  TRACED_DISPATCHER t(0);
  const std::vector<std::string> order = ordered(t.d, b, 300);
  const std::vector<std::string> expected = {"e1d1", "e1f1", "e1d2", "e1f2", "e2d4",
                                             "e2f4", "e2c1", "e2g1", "e2c3", "e2g3"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(t.out.str(),
            "om0 e1d1 -640 MIN/MAX\n"
            "om0 e1f1 -640 -640/MAX\n"
            "om0 e1d2 -640 -640/MAX\n"
            "om0 e1f2 -640 -640/MAX\n"
            "OM0 -640/e1d1 -640/e1f1 -640/e1d2 -640/e1f2 MIN/e2d4 MIN/e2f4 MIN/e2c1 MIN/e2g1 MIN/e2c3 MIN/e2g3 \n");
}

TEST(MoveOrdering, MatingPreSearchIsFlaggedAndEndsTheRootLoop) {
  // At depth 500 the pre-search of Rd8 is a full-width node in which black is mated.
  TRACED_DISPATCHER t(0);
  COUT_CAPTURE cout_text;
  const BOARD b = board_of("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -");
  EXPECT_EQ(t.d.ab_search(b, 0, 500, SCORE::MIN, SCORE::MAX).score, SCORE::MAX);
  const std::vector<std::string> lines = lines_of(t.out.str());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3].rfind("OM0 MAX/d1d8 ", 0), 0u) << lines[lines.size() - 3];
  EXPECT_EQ(lines[lines.size() - 2], "has_max 0");
  EXPECT_EQ(lines.back(), "AB0 CUT after ~1 tries");
  EXPECT_EQ(cout_text.str(), "ab0\td1d8\tMAX\tMIN/MAX\n");
  EXPECT_EQ(t.d.m_best_moves[0], move_of("d1d8"));
}

}  // namespace
