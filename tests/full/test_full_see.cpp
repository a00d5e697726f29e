// Static exchange evaluation on a table of exchanges: plain captures, defended pieces, x-rays
// behind both sides' capturers, a king that may only take what nothing defends, en passant and
// promotions.
#include <gtest/gtest.h>

#include "full/see.h"
#include "movegen/make_move.h"
#include "tests/full/full_test_util.h"

using namespace full_test;

TEST(FullSee, ExchangeTable) {
  struct CASE {
    const char* fen;
    const char* move;
    int value;
  };
  const CASE cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 100},            // undefended pawn
      {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},            // pawn for pawn
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -800},          // queen for pawn
      {"4k3/8/2p5/3r4/8/4N3/8/4K3 w - - 0 1", "e3d5", 175},          // knight for rook
      {"4k3/3r4/3r4/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", -400},      // x-rayed rooks on both sides
      {"4k3/8/3r4/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},         // the x-ray wins it back
      {"8/8/3k4/4p3/8/5N2/8/4K3 w - - 0 1", "f3e5", -225},           // the king recaptures
      {"8/8/3k4/4p3/3P4/5N2/8/4K3 w - - 0 1", "f3e5", 100},          // the king may not
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},            // en passant
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 800},              // promotion
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -100},           // promotion into a defended square
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 1300},           // capture and promotion
      {"4k3/8/8/3q4/8/8/3R4/3RK3 b - - 0 1", "d5d2", -400},          // Black: queen for rook
      {"4k3/8/8/8/8/5b2/3r4/3RK3 b - - 0 1", "d2d1", 500},           // Black: defended rook takes rook
      {"4k3/8/8/8/3p4/8/8/4K3 w - - 0 1", "e1e2", 0},                 // a quiet move
  };
  for (const CASE& c : cases) {
    const BOARD b = board_of(c.fen);
    EXPECT_EQ(full::see(b, move_of(b, c.move)), c.value) << c.fen << " " << c.move;
  }
}

namespace {

// Compares see_at_least with the full exchange for every pseudo-legal move below b, at thresholds
// on both sides of each move's value and at the search's margins; returns the moves compared.
int compare_threshold_tree(const BOARD& b, int depth) {
  GEN_MOVE_ACTION_STORE all;
  const unsigned n = b.gen_moves(all);
  int compared = 0;
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = all.m_moves[i];
    const int value = full::see(b, m);
    for (const int t : {value - 1, value, value + 1, -800, -400, -250, -100, -50, 0, 1, 50, 100, 400})
      EXPECT_EQ(full::see_at_least(b, m, t), value >= t) << b.fen() << " " << m << " threshold " << t;
    ++compared;
    BOARD c;
    b.make_move(c, m);
    if (c.king_attacked() || depth <= 1) continue;
    c.reflect_in_place();
    compared += compare_threshold_tree(c, depth - 1);
  }
  return compared;
}

}  // namespace

TEST(FullSee, ThresholdAgreesWithTheFullExchange) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "bbbbkbbb/qqqqqqqq/8/8/8/8/QQQQQQQQ/BBBBKBBB w - - 0 1",
      "2r2rk1/1bqnbppp/p2ppn2/1p6/3NPP2/P1N1B3/1PPQB1PP/R4RK1 w - - 0 1",
      "4k3/3r4/3r4/3p4/8/8/3R4/3RK3 w - - 0 1",
      "8/8/3k4/4p3/3P4/5N2/8/4K3 w - - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
  };
  int compared = 0;
  for (const char* fen : fens) compared += compare_threshold_tree(board_of(fen), 2);
  EXPECT_GT(compared, 5000);
}
