// The capture search at the horizon: stand pat, the victim gate and the one-ply capture loop.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/dispatcher.h"
#include "tests/search_test_util.h"

namespace {

using search_test::board_of;
using search_test::TRACED_DISPATCHER;

struct CAPTURE_CASE {
  const char* what;
  const char* fen;
  long alpha, beta;
  std::int32_t expected;
  std::uint64_t nodes;  // the position itself plus every legal move tried
};

TEST(CaptureSearch, GateAndCaptureLoop) {
  const CAPTURE_CASE cases[] = {
      // Material 128 already reaches beta 50: returned without generating anything.
      {"stand pat at beta", "4k3/8/8/8/8/8/P7/4K3 w - -", -100, 50, 128, 1},
      // Rd1 attacks the queen on d5; material -512, Rxd5 gives +640.
      {"queen win can lift alpha", "4k3/8/8/3q4/8/8/8/3RK3 w - -", -412, 16383, 640, 2},
      {"queen win cannot lift alpha", "4k3/8/8/3q4/8/8/8/3RK3 w - -", 688, 16383, 688, 1},
      // The only queen (a2) is not attacked: no capture at all, though Rxd5 wins a rook.
      {"single unattacked queen", "4k3/8/8/3r4/8/8/q7/3RK3 w - -", -16383, 16383, -1152, 1},
      {"single unattacked queen, alpha above stand", "4k3/8/8/3r4/8/8/q7/3RK3 w - -", -1000, 16383, -1000, 1},
      // Two queens, neither attacked: the loop runs and tries the four promotions (b8=Q best).
      {"two queens", "4k3/1P6/8/8/8/8/q6q/4K3 w - -", -16383, 16383, -1152, 5},
      // The same with one queen: the gate stops before the promotions.
      {"one queen, promotion not tried", "4k3/1P6/8/8/8/8/q7/4K3 w - -", -16383, 16383, -1024, 1},
      // Rd1 attacks both the queen on d5 and the rook on a1: only Rxd5 is tried.
      {"only the top class is taken", "4k3/8/8/3q4/8/7K/8/r2R4 w - -", -16383, 16383, 0, 2},
      // Rxd5 would expose the king on e1 to the rook on a1: skipped and not counted.
      {"pinned capturer", "4k3/8/8/3q4/8/8/8/r2RK3 w - -", -16383, 16383, -1152, 1},
      // The opponent has only its king: b8=Q is not tried.
      {"bare king", "4k3/1P6/8/8/8/8/8/4K3 w - -", -16383, 16383, 128, 1},
      {"bare king, alpha above stand", "4k3/1P6/8/8/8/8/8/4K3 w - -", 500, 16383, 500, 1},
      // Each kind of attacker on a single queen opens the loop; a blocked line or a pawn behind the
      // queen does not.
      {"queen attacked by a pawn", "4k3/8/8/3q4/4P3/8/8/4K3 w - -", -16383, 16383, 128, 2},
      {"queen attacked by a knight", "4k3/8/8/3q4/8/4N3/8/4K3 w - -", -16383, 16383, 384, 2},
      {"queen attacked by the king", "4k3/8/8/8/8/8/3q4/4K3 w - -", -16383, 16383, 0, 2},
      {"queen attacked by a bishop", "4k3/8/8/3q4/8/1B6/8/4K3 w - -", -16383, 16383, 384, 2},
      {"bishop's line blocked", "4k3/8/8/3q4/2p5/1B6/8/4K3 w - -", -16383, 16383, -896, 1},
      {"pawn behind the queen", "4k3/8/4P3/3q4/8/8/8/4K3 w - -", -16383, 16383, -1024, 1},
      // Black to move: Qxd1 takes the rook (the top class of white's pieces), giving +1152.
      {"black to move", "4k3/8/8/3q4/8/8/8/3RK3 b - -", -16383, 16383, 1152, 2},
  };
  for (const CAPTURE_CASE& c : cases) {
    TRACED_DISPATCHER t(100);
    const BOARD b = board_of(c.fen);
    const SCORE s = t.d.ab_search_captures(b, 3, 0, c.alpha, c.beta);
    EXPECT_EQ(s.score, c.expected) << c.what;
    EXPECT_EQ(t.d.m_node_counts[3], c.nodes) << c.what;
    EXPECT_EQ(t.d.total_nodes(), c.nodes) << c.what << ": only the caller's ply counts";
    EXPECT_EQ(t.out.str(), "") << c.what << ": the capture search writes no trace";

    // The same node reached through a move made and not yet mirrored: the board that mirrors to b.
    TRACED_DISPATCHER made(100);
    BOARD after = b;
    after.reflect_in_place();
    EXPECT_EQ(made.d.capture_search_made(after, 3, c.alpha, c.beta).score, c.expected) << c.what;
    EXPECT_EQ(made.d.m_node_counts[3], c.nodes) << c.what;
    EXPECT_EQ(made.d.total_nodes(), c.nodes) << c.what;
  }
}

}  // namespace
