// The legality knowledge that lets moves go untested: KING_THREATS (which moves can expose the king)
// and perft's last-ply count legal_move_count, both against making every generated move and testing
// king_attacked, at every node of small trees over positions with checks, pins, en passant,
// promotions and castling.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "movegen/leaf_count.h"
#include "movegen/gen_moves.h"
#include "movegen/king_threats.h"
#include "movegen/make_move.h"
#include "tests/board_test_util.h"

namespace {

// Checks one node, then walks its legal children down to depth more plies.
void check_tree(const BOARD& b, int depth, const std::string& path) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = b.gen_moves(action);
  const KING_THREATS threats(b);
  ASSERT_EQ(threats.m_checkers != 0, b.king_attacked()) << b.fen() << path;
  unsigned legal = 0;
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = action.m_moves[i];
    BOARD after;
    b.make_move(after, m);
    const bool exposed = after.king_attacked();
    // A move said to need no test must never leave the king attacked.
    ASSERT_TRUE(threats.needs_test(m) || !exposed) << b.fen() << path << " " << m;
    if (exposed) continue;
    ++legal;
    if (depth > 0) {
      after.reflect_in_place();
      check_tree(after, depth - 1, path + " " + m.coordinate_notation(b.m_color == D));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  ASSERT_EQ(legal_move_count(b), legal) << b.fen() << path;
}

TEST(LegalityKnowledge, AgreesWithMakingEveryMove) {
  struct TREE {
    const char* fen;
    int depth;  // plies walked below the position
  };
  const TREE trees[] = {
      // The standard perft positions.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 3},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 2},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 3},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", 2},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 2},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", 2},
      // En passant that would open the king's rank to a rook.
      {"8/8/8/KpP4r/8/8/8/7k w - b6", 1},
      // Double check by rook and knight: only the king moves, the rook may not take the knight.
      {"4r1k1/8/8/8/8/R4n2/8/4K3 w - -", 1},
      // A promoting pawn pinned on a diagonal: neither its push nor its capture is legal.
      {"K1r4k/1P6/8/8/4b3/8/8/8 w - -", 1},
      // Castling onto attacked squares on both wings.
      {"r3k2r/8/8/8/8/8/4n3/R3K2R w KQkq -", 1},
      // Check by a pawn that can be taken en passant, and pinned pieces beside it.
      {"8/8/3k4/2pP4/1K6/8/8/8 w - c6", 2},
      {"3k4/3r4/8/3B4/8/1q1N4/8/3K4 w - -", 2},
  };
  for (const TREE& t : trees) {
    check_tree(board_of(t.fen), t.depth, "");
    if (HasFatalFailure()) return;
  }
  // Chess960 castling: a rook that hides the king's target from a queen (the target is then
  // attacked after castling), a king already on its target, king and rook swapping squares.
  const TREE chess960[] = {
      {"7k/8/8/8/8/8/8/qRK3R1 w GB - 0 1", 2},
      {"1r4rk/8/8/8/8/8/8/1RK3R1 w GB - 0 1", 2},
      {"r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", 2},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1RK1NBR1 w GBgb - 0 1", 2},
  };
  for (const TREE& t : chess960) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(t.fen, rest, true)) << t.fen;
    check_tree(b, t.depth, "");
    if (HasFatalFailure()) return;
  }
  // Breadth: every position of the tactical suites, from either side, with its replies.
  for (const char* name : {"wacnew.epd", "ECM.epd"}) {
    std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/epd/" + name);
    ASSERT_TRUE(in.is_open()) << "test data missing: tests/data/epd/" << name;
    for (std::string line; std::getline(in, line);) {
      BOARD b;
      std::string rest;
      if (!b.read_fen(line, rest) || !b.is_valid()) continue;
      check_tree(b, 1, "");
      b.reflect_in_place();
      if (!b.is_valid()) continue;
      check_tree(b, 1, " (mirrored)");
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
