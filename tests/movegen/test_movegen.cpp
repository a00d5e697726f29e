// Attack and mobility queries and pseudo-legal move generation: the queries against a square-by-
// square reference, the generation order, castling, promotions, en passant, the captures-and-
// promotions action, and the assertions that guard the generator's preconditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "movegen/attacks.h"
#include "movegen/gen_moves.h"
#include "movegen/move_maker.h"
#include "tests/board_test_util.h"

namespace {

bb_t bit(const char* name) { return 1ULL << static_cast<unsigned>(sq(name)); }

// ---------------------------------------------------------------------------------------------
// Reference queries, walking the board one square at a time.

const int ROOK_STEPS[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
const int BISHOP_STEPS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Along each line from pos: every empty square and the first occupied one.
bb_t slow_reach(const BOARD& b, POS pos, const int steps[4][2]) {
  bb_t out = 0;
  for (int d = 0; d < 4; ++d) {
    POS s = pos;
    while (s.shift_is_legal(steps[d][0], steps[d][1])) {
      s = POS(s, steps[d][0], steps[d][1]);
      out |= 1ULL << static_cast<unsigned>(s);
      if (b.get_occupied(s)) break;
    }
  }
  return out;
}

bb_t slow_leaper(POS pos, const int (*steps)[2], int n) {
  bb_t out = 0;
  for (int i = 0; i < n; ++i)
    if (pos.shift_is_legal(steps[i][0], steps[i][1]))
      out |= 1ULL << static_cast<unsigned>(POS(pos, steps[i][0], steps[i][1]));
  return out;
}

const int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
const int KING_STEPS[8][2] = {{1, 1}, {1, 0}, {1, -1}, {0, 1}, {0, -1}, {-1, 1}, {-1, 0}, {-1, -1}};
const int ENEMY_PAWN_STEPS[2][2] = {{1, -1}, {1, 1}};  // where an enemy pawn capturing on pos stands

bb_t slow_attackers(const BOARD& b, POS pos) {
  return (slow_reach(b, pos, ROOK_STEPS) & (b.piece_bb(Q) | b.piece_bb(R))) |
         (slow_reach(b, pos, BISHOP_STEPS) & (b.piece_bb(Q) | b.piece_bb(B))) |
         (slow_leaper(pos, KNIGHT_STEPS, 8) & b.piece_bb(N)) | (slow_leaper(pos, KING_STEPS, 8) & b.piece_bb(K));
}

std::vector<BOARD> epd_boards() {
  std::vector<BOARD> boards;
  for (const char* name : {"wacnew.epd", "eet.epd", "bratko_kopec_test.epd"}) {
    std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/epd/" + name);
    if (!in.is_open()) ADD_FAILURE() << "test data missing: tests/data/epd/" << name;
    for (std::string line; std::getline(in, line);) {
      BOARD b;
      std::string rest;
      if (!b.read_fen(line, rest)) continue;
      boards.push_back(b);
      b.reflect_in_place();  // the same position with the other side as ally
      boards.push_back(b);
    }
  }
  return boards;
}

TEST(Attacks, AgreeWithSquareBySquareReference) {
  const std::vector<BOARD> boards = epd_boards();
  ASSERT_GT(boards.size(), 800u);
  for (const BOARD& b : boards) {
    for (unsigned i = 0; i < 64; ++i) {
      const POS pos(i);
      const bb_t attackers = slow_attackers(b, pos);
      ASSERT_EQ(b.attackers(pos), attackers) << b.fen() << " " << i;
      const bb_t enemy_pawns = slow_leaper(pos, ENEMY_PAWN_STEPS, 2) & b.piece_bb(P);
      ASSERT_EQ(b.attacked_by_enemy(pos), ((attackers | enemy_pawns) & b.enemy_bb()) != 0) << b.fen() << " " << i;
      const bb_t mob_b = slow_reach(b, pos, BISHOP_STEPS) & ~b.ally_bb();
      const bb_t mob_r = slow_reach(b, pos, ROOK_STEPS) & ~b.ally_bb();
      ASSERT_EQ(b.mobility_B(pos), mob_b) << b.fen() << " " << i;
      ASSERT_EQ(b.mobility_R(pos), mob_r) << b.fen() << " " << i;
      ASSERT_EQ(mob_b & mob_r, 0u);
    }
  }
}

TEST(Attacks, Examples) {
  const BOARD rook = board_of("4k3/8/8/8/4R3/8/8/4K3 w - -");
  EXPECT_EQ(rook.attackers(sq("e6")), bit("e4"));
  // The black king is the first piece north of e7, but counts only as a neighbour.
  EXPECT_EQ(rook.attackers(sq("e7")), bit("e4") | bit("e8"));

  // The rook is hidden behind the bishop, and a bishop does not attack along a file.
  EXPECT_EQ(board_of("4k3/8/8/8/8/8/B7/R3K3 w - -").attackers(sq("a3")), 0u);

  // Pawns never appear among the attackers; attacked_by_enemy adds the enemy's.
  const BOARD pawn = board_of("4k3/8/8/3p4/8/8/8/4K3 w - -");
  EXPECT_EQ(pawn.attackers(sq("e4")), 0u);
  EXPECT_TRUE(pawn.attacked_by_enemy(sq("e4")));
  EXPECT_FALSE(pawn.attacked_by_enemy(sq("d4")));
  EXPECT_TRUE(board_of("4k3/8/8/8/8/4P3/8/4K3 w - -").attackers(sq("d4")) == 0u);
  EXPECT_FALSE(board_of("4k3/8/8/8/8/4P3/8/4K3 w - -").attacked_by_enemy(sq("d4")));  // own pawn

  // Knights and kings whatever their colour.
  EXPECT_EQ(board_of("4k3/8/8/8/5n2/8/8/2N1K3 w - -").attackers(sq("e2")), bit("c1") | bit("e1") | bit("f4"));

  EXPECT_EQ(board_of("4k3/8/8/8/8/8/8/B3K3 w - -").mobility_B(POS(A1)),
            bit("b2") | bit("c3") | bit("d4") | bit("e5") | bit("f6") | bit("g7") | bit("h8"));
  EXPECT_EQ(board_of("4k3/8/8/8/3n4/8/8/B3K3 w - -").mobility_B(POS(A1)), bit("b2") | bit("c3") | bit("d4"));
  EXPECT_EQ(board_of("4k3/8/8/8/3N4/8/8/B3K3 w - -").mobility_B(POS(A1)), bit("b2") | bit("c3"));
  EXPECT_EQ(board_of("4k3/8/8/8/8/8/P3K3/R7 w - -").mobility_R(POS(A1)), 0xFEULL);
  EXPECT_EQ(board_of("4k1NR/7P/8/8/8/8/8/4K3 w - -").mobility_R(POS(H8)), 0u);
}

// ---------------------------------------------------------------------------------------------
// Generation order.

using MOVES = std::vector<std::string>;

TEST(GenMoves, StartPositionOrder) {
  const MOVES want = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4",
                      "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
  EXPECT_EQ(generated_moves(board_of(START_FEN)), want);
}

TEST(GenMoves, CastlingPositionOrderForBothColours) {
  const MOVES white = {"e1c1", "e1d1", "e1f1", "e1g1", "e1d2", "e1e2", "e1f2",                          // king
                       "a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8",  // rook a1
                       "h1f1", "h1g1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8"};         // rook h1
  EXPECT_EQ(generated_moves(board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1")), white);

  // Black to move: the same 26 side-relative moves.
  const BOARD w = board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  const BOARD b = board_of("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
  GEN_MOVE_ACTION_STORE wa, ba;
  const unsigned n = w.gen_moves(wa);
  ASSERT_EQ(b.gen_moves(ba), n);
  for (unsigned i = 0; i < n; ++i) EXPECT_EQ(ba.m_moves[i], wa.m_moves[i]) << i;
  const MOVES black = generated_moves(b);
  EXPECT_EQ(black[0], "e8c8");
  EXPECT_EQ(black[3], "e8g8");
  EXPECT_EQ(black[16], "a8a1");
  EXPECT_EQ(black[25], "h8h1");
}

TEST(GenMoves, CastlingThroughAttackedSquares) {
  const struct {
    const char* fen;
    bb_t castling;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", bit("c1") | bit("g1")},
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq -", bit("c1")},           // f1 attacked
      {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq -", bit("g1")},           // d1 attacked
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq -", 0},                   // in check
      {"r3k2r/8/8/8/8/n7/8/R3K2R w KQkq -", bit("c1") | bit("g1")},  // b1 attacked only
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", bit("g1")},            // b1 occupied
      {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq -", bit("c1")},            // f1 occupied
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq -", bit("g1")},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kq -", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Q -", 0},                        // white's right, black to move
  };
  for (const auto& c : cases) EXPECT_EQ(board_of(c.fen).gen_castling(), c.castling) << c.fen;

  // The destination itself is not tested: the legality test rejects e1c1 when c1 is attacked.
  const BOARD c1_attacked = board_of("r3k2r/8/8/8/8/1n6/8/R3K2R w KQkq -");
  const MOVES gen = generated_moves(c1_attacked);
  EXPECT_EQ(gen[0], "e1c1");
  const MOVES legal = legal_moves(c1_attacked);
  EXPECT_EQ(std::count(legal.begin(), legal.end(), "e1c1"), 0);
  EXPECT_EQ(std::count(legal.begin(), legal.end(), "e1g1"), 1);
}

TEST(GenMoves, PromotionsComeLast) {
  const MOVES want = {"g1f3",  "g1h3",  "e1d1",  "e1f1",  "e1d2",  "e1f2",  "e2e3",  "e2e4",
                      "b7a8q", "b7a8r", "b7a8b", "b7a8n", "b7b8q", "b7b8r", "b7b8b", "b7b8n"};
  EXPECT_EQ(generated_moves(board_of("r3k3/1P6/8/8/8/8/4P3/4K1N1 w - -")), want);
  // Blocked in front and nothing to capture: no pawn move at all.
  EXPECT_EQ(generated_moves(board_of("1n2k3/1P6/8/8/8/8/8/4K3 w - -")), (MOVES{"e1d1", "e1f1", "e1d2", "e1e2", "e1f2"}));
}

TEST(GenMoves, EnPassantOrder) {
  const struct {
    const char* fen;
    MOVES moves;
  } cases[] = {
      {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1",
       {"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "c5c6", "e5e6", "e5d6", "c5d6"}},
      {"4k3/8/8/8/2pPp3/8/8/4K3 b - d3",
       {"e8d8", "e8f8", "e8d7", "e8e7", "e8f7", "c4c3", "e4e3", "e4d3", "c4d3"}},
      // On the a-file only the pawn on the b-file captures; the h4 pawn does not wrap around.
      {"4k3/8/8/pP6/7P/8/8/4K3 w - a6", {"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "h4h5", "b5b6", "b5a6"}},
      // On the h-file only the pawn on the g-file; the a6 pawn does not wrap around.
      {"4k3/8/P7/6Pp/8/8/8/4K3 w - h6", {"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "g5g6", "a6a7", "g5h6"}},
  };
  for (const auto& c : cases) EXPECT_EQ(generated_moves(board_of(c.fen)), c.moves) << c.fen;
}

TEST(GenMoves, PawnPushesBlocked) {
  // A piece directly in front stops both pushes; a piece two squares ahead only the double one.
  EXPECT_EQ(generated_moves(board_of("4k3/8/8/8/8/4n3/4P3/4K3 w - -")), (MOVES{"e1d1", "e1f1", "e1d2", "e1f2"}));
  EXPECT_EQ(generated_moves(board_of("4k3/8/8/8/4n3/8/4P3/4K3 w - -")),
            (MOVES{"e1d1", "e1f1", "e1d2", "e1f2", "e2e3"}));
}

TEST(GenMoves, CapturesAndPromotions) {
  const BOARD b = board_of("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6");
  GEN_MOVE_ACTION_STORE all;
  const unsigned n_all = b.gen_moves(all);
  ASSERT_EQ(all.m_moves[n_all - 1], MOVE(POS(E5), POS(D6)));  // the en passant capture is last

  GEN_MOVE_ACTION_STORE_CAPTURES_AND_PROMO action;
  action.m_target_mask = ~0ULL;
  const unsigned n_full = b.gen_moves(action);
  ASSERT_EQ(n_full, n_all - 1);  // everything but en passant, castling included
  for (unsigned i = 0; i < n_full; ++i) EXPECT_EQ(action.m_moves[i], all.m_moves[i]) << i;
  EXPECT_EQ(action.m_moves[0], MOVE::castling(POS(E1), POS(C1)));

  action.m_target_mask = 0;
  EXPECT_EQ(move_texts(b, action.m_moves, b.gen_moves(action)),
            (MOVES{"b7a8q", "b7a8r", "b7a8b", "b7a8n", "b7b8q", "b7b8r", "b7b8b", "b7b8n"}));

  action.m_target_mask = b.enemy_bb();
  EXPECT_EQ(move_texts(b, action.m_moves, b.gen_moves(action)),
            (MOVES{"a1a8", "h1h8", "b7a8q", "b7a8r", "b7a8b", "b7a8n", "b7b8q", "b7b8r", "b7b8b", "b7b8n"}));
}

// ---------------------------------------------------------------------------------------------
// Assertions on broken preconditions. Some print the board to standard output first; the death
// statements send standard output to standard error so that the order can be checked.

void stdout_to_stderr() { std::cout.rdbuf(std::cerr.rdbuf()); }

BOARD with_castling(const char* fen, unsigned nibble) {
  BOARD b = board_of(fen);
  b.m_castling = nibble;
  return b;
}

BOARD with_en_passant(const char* fen, unsigned col) {
  BOARD b = board_of(fen);
  b.m_en_passant = 1;
  b.m_en_passant_col = col;
  return b;
}

TEST(GenMovesDeath, CastlingPreconditionsPrintTheBoardFirst) {
  const BOARD no_h1 = with_castling("4k3/8/8/8/8/8/8/R3K3 w - -", 3);
  EXPECT_DEATH((stdout_to_stderr(), no_h1.gen_castling()),
               "\n4k3/8/8/8/8/8/8/R3K3 w KQ - \n8  \\. \\. \\. \\. k \\. \\. \\.    r .*A B C D E F G H\n"
               ".*Assertion `ally_piece_bb\\(R\\)\\[H1\\]' failed");
  const BOARD no_a1 = with_castling("4k3/8/8/8/8/8/8/4K2R w - -", 3);
  EXPECT_DEATH((stdout_to_stderr(), no_a1.gen_castling()),
               "4K2R w KQ - \n.*Assertion `ally_piece_bb\\(R\\)\\[A1\\]' failed");
  BOARD king_away = board_of("4k3/8/8/8/8/8/3K4/R6R w - -");
  king_away.m_castling = 1;
  EXPECT_DEATH((stdout_to_stderr(), king_away.gen_castling()), "3K4/R6R w K - \n.*Assertion `pos.row\\(\\) == 0' failed");
  // Reached through the generator as well.
  GEN_MOVE_ACTION_STORE action;
  EXPECT_DEATH((stdout_to_stderr(), no_h1.gen_moves(action)),
               "R3K3 w KQ - \n.*Assertion `ally_piece_bb\\(R\\)\\[H1\\]' failed");
}

TEST(GenMovesDeath, KingAndEnPassantPreconditions) {
  GEN_MOVE_ACTION_STORE action;
  const BOARD no_king = board_of("4k3/8/8/8/8/8/8/8 w - -");
  EXPECT_DEATH(no_king.gen_moves(action), "Assertion `piece' failed");
  const BOARD two_kings = board_of("4k3/8/8/8/8/8/8/K3K3 w - -");
  EXPECT_DEATH(two_kings.gen_moves(action), "Assertion `piece.popcnt\\(\\) == 1' failed");
  BOARD too_rich = board_of(START_FEN);
  too_rich.m_material = SCORE::MIN;
  EXPECT_DEATH(too_rich.gen_moves(action), "Assertion `m_material < SCORE::MAX && m_material > SCORE::MIN' failed");

  const BOARD no_pawn = with_en_passant("4k3/8/8/8/8/8/8/4K3 w - -", 3);
  EXPECT_DEATH(no_pawn.gen_moves(action), "Assertion `enemy_piece_bb\\(P\\)\\[en_passant_pos\\]' failed");
  const BOARD blocked = with_en_passant("4k3/8/3n4/3pP3/8/8/8/4K3 w - -", 3);
  EXPECT_DEATH((stdout_to_stderr(), blocked.gen_moves(action)),
               "4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 \n.*Assertion `!occupied_bb\\(\\)\\[capture_pos\\]' failed");
  EXPECT_DEATH(no_king.king_attacked(), "Assertion `is_legal\\(\\)' failed");
}

}  // namespace
