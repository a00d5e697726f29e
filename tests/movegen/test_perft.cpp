/*
 * Checks move generation by counting: each position is parsed once, then perft is run from depth 1
 * to the length of its list and compared with the known totals. A mistake in castling, en passant,
 * promotion or check handling shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/perft_util.h"

namespace {

struct PERFT_CASE {
  const char* fen;
  // Index d holds depth d + 1, so 8902 at index 2 is depth 3.
  std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

// Published counts; the deeper ones run in zelkora-bench.
const PERFT_CASE CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", {20, 400, 8902, 197281}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", {6, 264, 9467}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", {44, 1486, 62379}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", {46, 2079, 89890}},
};

TEST(Perft, PublishedCounts) {
  for (const PERFT_CASE& c : CASES) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(c.fen, rest)) << c.fen;
    for (std::size_t d = 0; d < c.counts.size(); ++d)
      EXPECT_EQ(perft(b, static_cast<int>(d + 1)), c.counts[d]) << c.fen << " depth " << d + 1;
  }
}

}  // namespace
