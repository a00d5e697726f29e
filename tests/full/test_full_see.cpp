// Static exchange evaluation on a table of exchanges: plain captures, defended pieces, x-rays
// behind both sides' capturers, a king that may only take what nothing defends, en passant and
// promotions.
#include <gtest/gtest.h>

#include "full/see.h"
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
