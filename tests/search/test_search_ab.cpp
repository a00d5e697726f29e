// The full-width node: ply limit, horizon, mate and stalemate, the killer step, empty windows,
// cut-offs with their trace and killer update.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "movegen/move_maker.h"
#include "search/dispatcher.h"
#include "tests/search_test_util.h"

namespace {

using search_test::board_of;
using search_test::COUT_CAPTURE;
using search_test::lines_of;
using search_test::move_of;
using search_test::TRACED_DISPATCHER;

const char* const START = START_FEN;

// Marks every per-ply entry so that a write can be seen.
void mark_state(DISPATCHER& d) {
  for (int p = 0; p < MAX_PLY; ++p) {
    d.m_killers[p][0] = move_of("a8h1");
    d.m_killers[p][1] = move_of("h8a1");
    d.m_best_moves[p] = move_of("a8h8");
  }
}

bool has_t5(const std::string& text, const std::string& move) {
  return text.find("\t" + move + "\t") != std::string::npos;
}

TEST(FullWidthSearch, PlyLimitReturnsBetaAndTouchesNothing) {
  TRACED_DISPATCHER t(100);
  mark_state(t.d);
  const BOARD b = board_of(START);
  COUT_CAPTURE cout_text;
  EXPECT_EQ(t.d.ab_search(b, 25, 500, -7, 9).score, 9);
  EXPECT_EQ(t.d.ab_search(b, 40, 50, -300, -200).score, -200);
  EXPECT_EQ(t.d.total_nodes(), 0u);
  EXPECT_EQ(t.out.str(), "");
  EXPECT_EQ(cout_text.str(), "");
  for (int p = 0; p < MAX_PLY; ++p) {
    EXPECT_EQ(t.d.m_killers[p][0], move_of("a8h1"));
    EXPECT_EQ(t.d.m_best_moves[p], move_of("a8h8"));
  }
}

TEST(FullWidthSearch, AtPly24EveryMoveScoresExactlyAlpha) {
  // The children are at ply 25: each returns the child's beta, which is this node's -alpha.
  TRACED_DISPATCHER t;
  mark_state(t.d);
  EXPECT_EQ(t.d.ab_search(board_of(START), 24, 200, -50, 50).score, -50);
  EXPECT_EQ(t.d.m_node_counts[24], 20u);
  EXPECT_EQ(t.d.total_nodes(), 20u);
  EXPECT_TRUE(t.d.m_best_moves[24].empty()) << "no move raised alpha";
}

TEST(FullWidthSearch, Depth100IsACaptureNodeAnd101AFullWidthNode) {
  const BOARD b = board_of(START);
  {
    TRACED_DISPATCHER t(100);
    COUT_CAPTURE cout_text;
    EXPECT_EQ(t.d.ab_search(b, 2, 100, SCORE::MIN, SCORE::MAX).score, 0);
    EXPECT_EQ(t.d.m_node_counts[2], 1u);
    EXPECT_EQ(t.d.total_nodes(), 1u);
    EXPECT_EQ(t.out.str(), "") << "capture nodes write no trace";
    EXPECT_EQ(cout_text.str(), "");
  }
  {
    TRACED_DISPATCHER t(100);
    COUT_CAPTURE cout_text;
    EXPECT_EQ(t.d.ab_search(b, 2, 101, SCORE::MIN, SCORE::MAX).score, 0);
    EXPECT_EQ(t.d.m_node_counts[2], 20u);
    EXPECT_EQ(t.d.m_node_counts[3], 20u) << "one capture node below each move";
    EXPECT_EQ(t.d.total_nodes(), 40u);
    // No killer and no reordering at this depth: the first generated move raised alpha.
    EXPECT_EQ(t.d.m_best_moves[2], move_of("b1a3"));
    const std::vector<std::string> lines = lines_of(t.out.str());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ab2 101 MIN MAX");
    EXPECT_EQ(lines[1], "ZZ2 MIN/MAX");
    EXPECT_EQ(lines[2], "AB2 no cut");
    const std::vector<std::string> moves = lines_of(cout_text.str());
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(moves[0], "ab2\tb1a3\t0\tMIN/MAX");
    EXPECT_EQ(moves[1], "ab2\tb1c3\t0\t0/MAX");
  }
}

TEST(FullWidthSearch, MateAndStalemateAtFullWidthNodes) {
  struct CASE {
    const char* fen;
    int depth;
    std::int32_t expected;
  };
  const CASE cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 101, SCORE::MIN},  // back-rank mate
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 500, SCORE::MIN},  // with pre-searches of illegal moves
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 101, 0},              // stalemate
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 500, 0},
  };
  for (const CASE& c : cases) {
    TRACED_DISPATCHER t(0);
    mark_state(t.d);
    EXPECT_EQ(t.d.ab_search(board_of(c.fen), 0, c.depth, SCORE::MIN, SCORE::MAX).score, c.expected) << c.fen;
    EXPECT_EQ(t.d.total_nodes(), 0u) << c.fen;
    EXPECT_TRUE(t.d.m_best_moves[0].empty()) << c.fen;
    const std::vector<std::string> lines = lines_of(t.out.str());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "AB0 no cut") << c.fen;
    EXPECT_EQ(lines.back(), "AB0 no legal moves") << c.fen;
  }
}

TEST(FullWidthSearch, KillerIsTriedOnceAndOnlyWhenLegal) {
  // The bishop on e2 is pinned by the rook on e8: e2d3 is pseudo-legal but illegal.
  const BOARD b = board_of("4r1k1/8/8/8/8/8/4B3/4K3 w - -");
  const unsigned legal = MOVE_MAKER(b).m_count;
  ASSERT_EQ(legal, 4u);
  {
    TRACED_DISPATCHER t(0);
    t.d.m_killers[0][0] = move_of("e2d3");
    COUT_CAPTURE cout_text;
    t.d.ab_search(b, 0, 101, SCORE::MIN, SCORE::MAX);
    EXPECT_EQ(t.d.m_node_counts[0], legal);
    EXPECT_EQ(t.out.str().find("killer"), std::string::npos);
    EXPECT_FALSE(has_t5(cout_text.str(), "e2d3"));
    EXPECT_EQ(lines_of(cout_text.str()).size(), legal);
  }
  {
    // A legal killer is searched in the killer step and skipped by the main loop.
    TRACED_DISPATCHER t(0);
    t.d.m_killers[0][0] = move_of("e1f2");
    COUT_CAPTURE cout_text;
    t.d.ab_search(b, 0, 101, SCORE::MIN, SCORE::MAX);
    EXPECT_EQ(t.d.m_node_counts[0], legal);
    const std::vector<std::string> lines = lines_of(t.out.str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ab0 101 MIN MAX");
    EXPECT_EQ(lines[1], "ab0 killer -640 e1f2");
    EXPECT_EQ(lines[2], "ZZ0 -640/MAX");
    EXPECT_EQ(lines[3], "AB0 no cut");
    EXPECT_FALSE(has_t5(cout_text.str(), "e1f2"));
    EXPECT_EQ(lines_of(cout_text.str()).size(), legal - 1);
  }
}

TEST(FullWidthSearch, KillerCutOffSearchesOneMove) {
  // Qxa5 wins the queen; with beta 50 the killer alone ends the node.
  TRACED_DISPATCHER t(0);
  const MOVE slot1 = move_of("h8a1");
  t.d.m_killers[0][0] = move_of("a1a5");
  t.d.m_killers[0][1] = slot1;
  COUT_CAPTURE cout_text;
  EXPECT_EQ(t.d.ab_search(board_of("4k3/8/8/q7/8/8/8/Q3K3 w - -"), 0, 101, SCORE::MIN, 50).score, 50);
  EXPECT_EQ(t.d.m_node_counts[0], 1u);
  EXPECT_EQ(t.d.m_node_counts[1], 1u);
  EXPECT_EQ(t.d.m_best_moves[0], move_of("a1a5"));
  EXPECT_EQ(t.d.m_killers[0][0], move_of("a1a5"));
  EXPECT_EQ(t.d.m_killers[0][1], slot1);
  EXPECT_EQ(t.d.avg_cut(), 0.0) << "killer cut-offs are not recorded";
  EXPECT_EQ(t.out.str(), "ab0 101 MIN 50\nab0 killer 50 a1a5\nAB0 killer\n");
  EXPECT_EQ(cout_text.str(), "");
}

TEST(FullWidthSearch, EmptyWindowEndsAfterTheKiller) {
  {
    // No killer: nothing is searched, and the node answers as if it had no legal move.
    TRACED_DISPATCHER t(0);
    EXPECT_EQ(t.d.ab_search(board_of(START), 0, 500, 30, 30).score, 0);
    EXPECT_EQ(t.d.total_nodes(), 0u);
    EXPECT_EQ(t.out.str(), "ab0 500 30 30\nAB0 killer\nAB0 no legal moves\n");
  }
  {
    // The same in check (the rook on e2 attacks e1), with alpha above beta.
    TRACED_DISPATCHER t(0);
    EXPECT_EQ(t.d.ab_search(board_of("4k3/8/8/8/8/8/4r3/4K3 w - -"), 0, 300, 40, -40).score, SCORE::MIN);
    EXPECT_EQ(t.out.str(), "ab0 300 40 -40\nAB0 killer\nAB0 no legal moves\n");
  }
  {
    // A playable killer is still searched; its child sees an empty window too and has no killer.
    TRACED_DISPATCHER t(1);
    t.d.m_killers[0][0] = move_of("g1f3");
    EXPECT_EQ(t.d.ab_search(board_of(START), 0, 300, 30, 30).score, 0);
    EXPECT_EQ(t.d.m_node_counts[0], 1u);
    EXPECT_EQ(t.d.total_nodes(), 1u);
    EXPECT_EQ(t.out.str(),
              "ab0 300 30 30\nab1 200 -30 -30\nAB1 killer\nAB1 no legal moves\nab0 killer 0 g1f3\nAB0 killer\n");
  }
}

// Positions where, in generation order, the only capture (the queen or king taking an undefended
// pawn) is the k-th legal move. With the window (M, M+1) around the material M every quiet move
// scores exactly M, so the capture is the cutting move.
struct TRIES_CASE {
  const char* fen;
  const char* capture;
  unsigned k;
  const char* t6;
};

TEST(FullWidthSearch, CutTraceRoundsTriesAboveFour) {
  const TRIES_CASE cases[] = {
      {"8/2Q5/8/8/8/k7/2p5/K7 w - -", "c7c2", 1, "AB0 CUT after ~1 tries"},
      {"8/8/8/8/8/k7/2p4Q/K7 w - -", "h2c2", 3, "AB0 CUT after ~3 tries"},
      {"7k/8/8/8/8/8/Q1p5/K7 w - -", "a2c2", 4, "AB0 CUT after ~4 tries"},
      {"8/8/8/8/8/8/Q3p3/K1k5 w - -", "a2e2", 5, "AB0 CUT after ~20 tries"},
      {"7k/1p6/8/8/8/8/8/KQ6 w - -", "b1b7", 20, "AB0 CUT after ~20 tries"},
      {"5k2/7p/8/8/8/8/8/KQ6 w - -", "b1h7", 21, "AB0 CUT after ~40 tries"},
  };
  for (const TRIES_CASE& c : cases) {
    const BOARD b = board_of(c.fen);
    ASSERT_EQ(MOVE_MAKER(b).index_of(move_of(c.capture)), c.k - 1) << c.fen;
    TRACED_DISPATCHER t(0);
    COUT_CAPTURE cout_text;
    const long material = b.m_material;
    EXPECT_EQ(t.d.ab_search(b, 0, 101, material, material + 1).score, material + 1) << c.fen;
    EXPECT_EQ(t.d.m_node_counts[0], c.k) << c.fen;
    EXPECT_EQ(t.d.m_best_moves[0], move_of(c.capture)) << c.fen;
    EXPECT_EQ(t.d.m_killers[0][0], move_of(c.capture)) << c.fen;
    EXPECT_EQ(t.d.m_cut_histogram[c.k], 1u) << c.fen;
    EXPECT_EQ(t.d.avg_cut(), static_cast<double>(c.k)) << c.fen;
    EXPECT_EQ(lines_of(t.out.str()).back(), c.t6) << c.fen;
  }
}

TEST(FullWidthSearch, CutOffUpdatesKillerSlots) {
  // Qa2xc2 is the 4th legal move; the window (M, M+1) makes it the only move that cuts.
  const BOARD b = board_of("7k/8/8/8/8/8/Q1p5/K7 w - -");
  const long material = b.m_material;
  const MOVE capture = move_of("a2c2"), quiet = move_of("a2a3"), other = move_of("a2b3");
  COUT_CAPTURE cout_text;
  {
    // The move in slot 1 cuts: the slots swap. It is searched right after the slot-0 killer.
    TRACED_DISPATCHER t(0);
    t.d.m_killers[0][0] = quiet;
    t.d.m_killers[0][1] = capture;
    t.d.ab_search(b, 0, 101, material, material + 1);
    EXPECT_EQ(t.d.m_killers[0][0], capture);
    EXPECT_EQ(t.d.m_killers[0][1], quiet);
    EXPECT_EQ(t.d.m_node_counts[0], 2u);
    EXPECT_EQ(t.d.m_cut_histogram[2], 1u);
    EXPECT_EQ(lines_of(t.out.str()).back(), "AB0 CUT after ~2 tries");
  }
  {
    // A move from neither slot cuts: it becomes slot 0, slot 0 moves to slot 1.
    TRACED_DISPATCHER t(0);
    t.d.m_killers[0][0] = quiet;
    t.d.m_killers[0][1] = other;
    t.d.ab_search(b, 0, 101, material, material + 1);
    EXPECT_EQ(t.d.m_killers[0][0], capture);
    EXPECT_EQ(t.d.m_killers[0][1], quiet);
  }
  {
    // No cut-off: the killers stay as they were.
    TRACED_DISPATCHER t(0);
    t.d.m_killers[0][0] = quiet;
    t.d.m_killers[0][1] = other;
    t.d.ab_search(b, 0, 101, SCORE::MIN, SCORE::MAX);
    EXPECT_EQ(t.d.m_killers[0][0], quiet);
    EXPECT_EQ(t.d.m_killers[0][1], other);
    EXPECT_EQ(t.d.avg_cut(), 0.0);
  }
}

}  // namespace
