// Iterative deepening through set_task/solve: report lines, mate stops, empty depth ranges, the
// fallback move, a hand-checked trace, and the bench signature.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "bench/search_positions.h"
#include "movegen/move_maker.h"
#include "search/dispatcher.h"
#include "tests/search_test_util.h"

namespace {

using search_test::board_of;
using search_test::COUT_CAPTURE;
using search_test::lines_of;
using search_test::move_of;
using search_test::TRACED_DISPATCHER;

// The report lines of out with their leading milliseconds checked and removed.
std::vector<std::string> reports(const std::string& out) {
  std::vector<std::string> result;
  const std::regex report("([0-9]+)\t(dep .*)");
  for (const std::string& line : lines_of(out)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, report)) << line;
    if (!m.empty()) result.push_back(m[2]);
  }
  return result;
}

TEST(IterativeDeepening, MateInOneIsFirstSeenAtDepth3AndStopsTheLoop) {
  // At depth 2 the replies to Rd8 are capture nodes, which cannot see mate.
  TRACED_DISPATCHER t;
  t.d.set_task(board_of("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -"), 2, 6);
  EXPECT_EQ(reports(t.out.str()),
            (std::vector<std::string>{"dep 2\tsc 640\tmv g1f1\t", "dep 3\tsc MAX\tmv d1d8\t"}));
  EXPECT_EQ(t.d.m_best_move, move_of("d1d8"));
  EXPECT_TRUE(t.d.is_ready());
}

TEST(IterativeDeepening, EveryIterationOfAForcedMoveRuns) {
  // Kxb2 is the only legal move.
  TRACED_DISPATCHER t;
  t.d.set_task(board_of("k7/8/8/8/8/8/1r6/K7 w - -"), 2, 4);
  EXPECT_EQ(reports(t.out.str()), (std::vector<std::string>{"dep 2\tsc 0\tmv a1b2\t", "dep 3\tsc 0\tmv a1b2\t",
                                                            "dep 4\tsc 0\tmv a1b2\t"}));
  EXPECT_EQ(t.d.m_best_move, move_of("a1b2"));
}

TEST(IterativeDeepening, WhenEveryMoveIsMatedTheFirstLegalMoveIsPlayed) {
  // Both Kg1 and c5 allow Rb1 mate, seen from depth 4 on.
  TRACED_DISPATCHER t;
  const BOARD b = board_of("kr6/8/8/8/2P5/8/r7/7K w - -");
  t.d.set_task(b, 4, 7);
  EXPECT_EQ(reports(t.out.str()), std::vector<std::string>{"dep 4\tsc MIN\tmv h1g1\t"});
  EXPECT_TRUE(t.d.m_best_moves[0].empty()) << "no root move raised alpha";
  EXPECT_EQ(t.d.m_best_move, MOVE_MAKER(b).move(0));
}

TEST(IterativeDeepening, DepthsAtTheTopOfTheIntRangeRunEachIterationOnce) {
  // White is in check from the pawn on b7 and every escape stalemates Black, so even an unbounded
  // depth searches one ply: the depth units must not overflow and the loop must end at max_depth.
  TRACED_DISPATCHER t;
  const BOARD b = board_of("k7/Pp6/1PKP4/8/8/8/8/8 w - -");
  t.d.set_task(b, INT_MAX - 1, INT_MAX);
  const std::vector<std::string> lines = reports(t.out.str());
  ASSERT_EQ(lines.size(), 2u) << t.out.str();
  EXPECT_EQ(lines[0].substr(0, 22), "dep 2147483646\tsc 0\tmv");
  EXPECT_EQ(lines[1].substr(0, 22), "dep 2147483647\tsc 0\tmv");
  const MOVE_MAKER legal(b);
  EXPECT_LT(legal.index_of(t.d.m_best_move), legal.m_count);
}

TEST(IterativeDeepening, NoMoveWithoutIterationOrLegalMove) {
  struct CASE {
    const char* fen;
    int min_depth, max_depth;
  };
  const CASE cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 5, 3},  // empty depth range
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 3, 7},                          // checkmated
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 3, 7},                             // stalemated
  };
  for (const CASE& c : cases) {
    TRACED_DISPATCHER t(100);
    t.d.m_best_move = move_of("a2a3");
    COUT_CAPTURE cout_text;
    t.d.set_task(board_of(c.fen), c.min_depth, c.max_depth);
    EXPECT_TRUE(t.d.m_best_move.empty()) << c.fen;
    EXPECT_EQ(t.out.str(), "") << c.fen;
    EXPECT_EQ(cout_text.str(), "") << c.fen;
    EXPECT_EQ(t.d.total_nodes(), 0u) << c.fen;
    EXPECT_TRUE(t.d.is_ready());
  }
}

TEST(IterativeDeepening, TraceOfASmallSearch) {
  // White: Ka1, in check from the pawn on b2; black: Kh8. Legal moves in generation order: Kb1,
  // Ka2, Kxb2. Material -128 for white. Depth 3, trace limit 1.
  // Root pre-search (depth 0, capture nodes at ply 1, alpha rising from MIN):
  //   Kb1:  black stands on +128; white has no piece to take (pawn class, empty) -> 128, s = -128.
  //   Ka2:  window (MIN, 128): black's 128 reaches beta at once -> s = -128.
  //   Kxb2: material 0 -> s = 0.
  //   Sort: Kxb2 (0) swaps with Kb1 at position 0, leaving Ka2, Kb1 behind it; equal, they stay.
  // Main loop (alpha MIN):
  //   Kxb2: ply 1, depth 200, full window; black's king moves (in black's frame h1g1, h1g2, h1h2)
  //         all score 0 (bare kings), no cut. s = 0, alpha = 0.
  //   Ka2:  ply 1 window (MIN, 0): after h1g1 white, 128 down, stands below alpha 0 and even
  //         taking the pawn would only reach 0 (gate) -> 0, which reaches beta 0: cut after 1 try,
  //         h1g1 becomes ply 1's killer. s = 0.
  //   Kb1:  ply 1 window (MIN, 0): the killer h1g1 is legal and scores 0 = beta: killer cut-off.
  //   No move beat alpha 0 after Kxb2: no cut at the root; Kxb2 is the move.
  // Nodes: ply 0: 3; ply 1: 3 pre-search capture nodes + 3 + 1 + 1; ply 2: 3 + 1 + 1.
  TRACED_DISPATCHER t(1);
  COUT_CAPTURE cout_text;
  t.d.set_task(board_of("7k/8/8/8/8/8/1p6/K7 w - -"), 3, 3);
  const std::vector<std::string> lines = lines_of(t.out.str());
  const std::vector<std::string> expected = {
      "ab0 300 MIN MAX",
      "ZZ0 MIN/MAX",
      "om0 a1b1 -128 MIN/MAX",
      "om0 a1a2 -128 -128/MAX",
      "om0 a1b2 0 -128/MAX",
      "OM0 0/a1b2 -128/a1a2 -128/a1b1 ",
      "ab1 200 MIN MAX",
      "ZZ1 MIN/MAX",
      "AB1 no cut",
      "ab1 200 MIN 0",
      "ZZ1 MIN/0",
      "AB1 CUT after ~1 tries",
      "ab1 200 MIN 0",
      "ab1 killer 0 h1g1",
      "AB1 killer",
      "AB0 no cut",
  };
  ASSERT_EQ(lines.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  EXPECT_EQ(reports(lines.back()), std::vector<std::string>{"dep 3\tsc 0\tmv a1b2\t"});
  EXPECT_EQ(cout_text.str(),
            "ab1\th1g1\t0\tMIN/MAX\n"
            "ab1\th1g2\t0\t0/MAX\n"
            "ab1\th1h2\t0\t0/MAX\n"
            "ab0\ta1b2\t0\tMIN/MAX\n"
            "ab1\th1g1\t0\tMIN/0\n"
            "ab0\ta1a2\t0\t0/MAX\n"
            "ab0\ta1b1\t0\t0/MAX\n");
  EXPECT_EQ(t.d.m_node_counts[0], 3u);
  EXPECT_EQ(t.d.m_node_counts[1], 8u);
  EXPECT_EQ(t.d.m_node_counts[2], 5u);
  EXPECT_EQ(t.d.total_nodes(), 16u);
  EXPECT_EQ(t.d.m_best_move, move_of("a1b2"));
}

TEST(IterativeDeepening, CountersAddUpAndKillersAreEmptiedPerSolve) {
  // One driver reused over every bench position, with its killers filled in between, counts what
  // fresh drivers count: solve empties the killers, and the counters only ever add up.
  NULL_STREAMBUF null_buf;
  std::ostream null_out(&null_buf);
  DISPATCHER reused(0, null_out, -1);
  std::uint64_t fresh_total = 0;
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) {
    const std::uint64_t fresh = search_position_nodes(p.fen, 3, 4);
    fresh_total += fresh;
    for (auto& slots : reused.m_killers) slots[0] = slots[1] = move_of("e2e4");
    const std::uint64_t before = reused.total_nodes();
    reused.set_task(board_of(p.fen), 3, 4);
    EXPECT_EQ(reused.total_nodes() - before, fresh) << p.note;
  }
  EXPECT_EQ(reused.total_nodes(), fresh_total);
  reused.clear_counters();
  EXPECT_EQ(reused.total_nodes(), 0u);
  EXPECT_EQ(reused.avg_cut(), 0.0);
}

TEST(IterativeDeepening, BenchSignature) {
  // The search is deterministic: any change of its behaviour changes this number. Whoever changes
  // the behaviour on purpose updates SEARCH_SIGNATURE (bench/search_positions.h) and says why.
  EXPECT_EQ(search_signature(SEARCH_MIN_DEPTH, SEARCH_MAX_DEPTH), SEARCH_SIGNATURE);
}

}  // namespace
