// The check test without making the move: on a table of checks of every kind (direct, discovered,
// by en passant, castling and promotion, and moves along a line that open nothing), and against
// making each move and asking whether the enemy king is attacked, for every legal move at every
// node of small trees (standard chess and Chess960).
#include <gtest/gtest.h>

#include <string>

#include "full/gives_check.h"
#include "movegen/make_move.h"
#include "tests/full/full_test_util.h"

using namespace full_test;

namespace {

BOARD read(const char* fen, bool chess960) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest, chess960) && b.is_valid()) << fen;
  return b;
}

// Compares the two answers for every legal move of b and of the positions below it; returns how
// many of the moves gave check.
int compare_tree(const BOARD& b, int depth) {
  const full::CHECK_TEST test(b);
  GEN_MOVE_ACTION_STORE all;
  const unsigned n = b.gen_moves(all);
  int checks = 0;
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = all.m_moves[i];
    BOARD c;
    b.make_move(c, m);
    if (c.king_attacked()) continue;
    const bool made = c.attacked_by_ally(POS(lsb_index(c.enemy_piece_bb(K).m_bb)));
    EXPECT_EQ(test.gives_check(m), made) << b.fen() << " " << m.coordinate_notation(b.m_color == D);
    checks += made;
    c.reflect_in_place();
    if (depth > 1) checks += compare_tree(c, depth - 1);
  }
  return checks;
}

}  // namespace

TEST(FullGivesCheck, TableOfChecks) {
  struct CASE {
    const char* fen;
    const char* move;
    bool check;
  };
  const CASE cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},      // rook, direct
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a7", false},     // rook, beside the king
      {"4k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5d6", true},     // knight
      {"4k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5c7", true},     // knight, other side
      {"4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", "d6d7", true},     // pawn
      {"4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "e2c3", true},   // discovered by a knight
      {"4k3/8/8/8/8/4P3/8/4R1K1 w - - 0 1", "e3e4", false},  // along the line: still blocked
      {"4k3/8/8/8/8/3p4/4P3/4R1K1 w - - 0 1", "e2d3", true}, // a pawn capture opens the file
      {"7k/8/8/8/3N4/8/1Q6/4K3 w - - 0 1", "d4c6", true},    // a knight opens the queen's diagonal
      {"7k/8/8/8/3N4/8/1Q6/4K3 w - - 0 1", "b2a1", false},   // the queen steps back behind it
      {"8/8/8/1k1pP2R/8/8/8/4K3 w - d6 0 1", "e5d6", true},  // en passant opens the rank
      {"8/8/8/1k1pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},  // en passant, nothing behind
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},      // castling: the rook checks
      {"3k4/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},     // castling without check
      {"2k5/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},     // promotion to a queen
      {"2k5/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8r", true},     // to a rook
      {"2k5/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", false},    // to a knight
      {"8/P1k5/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", true},     // to a knight that checks
      {"rk4K1/8/8/8/8/8/8/8 b - - 0 1", "b8b7", true},       // the king opens its rook's rank
      {"rk4K1/8/8/8/8/8/8/8 b - - 0 1", "b8c8", false},      // along the rank: still blocked
      {"k7/1b6/8/8/8/8/6N1/7K b - - 0 1", "b7g2", true},     // black: capture with check
      {"r3k3/8/8/8/8/8/8/3K4 b q - 0 1", "e8c8", true},      // black castles with check
  };

  for (const CASE& c : cases) {
    const BOARD b = board_of(c.fen);
    // The generated move of that origin and target (castling carries its mark).
    const MOVE written = move_of(b, c.move);
    GEN_MOVE_ACTION_STORE all;
    const unsigned n = b.gen_moves(all);
    MOVE m = MOVE();
    for (unsigned i = 0; i < n; ++i)
      if ((all.m_moves[i].m_word & ~MOVE::CASTLING) == written.m_word) m = all.m_moves[i];
    ASSERT_FALSE(m.empty()) << c.fen << " " << c.move;
    EXPECT_EQ(full::CHECK_TEST(b).gives_check(m), c.check) << c.fen << " " << c.move;
  }
}

TEST(FullGivesCheck, AgreesWithMakingTheMoveThroughTrees) {
  struct CASE {
    const char* fen;
    int depth;
    bool chess960;
  };
  const CASE cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, false},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, false},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, false},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, false},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, false},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3, false},
      {"bbbbkbbb/qqqqqqqq/8/8/8/8/QQQQQQQQ/BBBBKBBB w - - 0 1", 2, false},
      {"1r4rk/8/8/8/8/8/8/1RK3R1 w GB - 0 1", 3, true},
      {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", 3, true},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3, true},
      {"2r1kr2/8/8/8/8/8/8/R3K2R w KQfc - 0 1", 3, true},
  };
  int checks = 0;
  for (const CASE& c : cases) checks += compare_tree(read(c.fen, c.chess960), c.depth);
  EXPECT_GT(checks, 1000);
}
