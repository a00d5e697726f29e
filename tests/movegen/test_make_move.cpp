// Making moves, the pseudo-move test for moves from elsewhere, the legal-move list, and the
// assertions that guard move making.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "movegen/gen_moves.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "tests/board_test_util.h"

namespace {

// The constant is 64 bits wide because squares run up to 63; shifting a plain int that far would
// be undefined.
bb_t bit(const char* name) { return 1ULL << static_cast<unsigned>(sq(name)); }

// The position after the move from `from` to `to` (white's squares; white to move), unmirrored.
BOARD after(const BOARD& b, const char* from, const char* to, unsigned promotion = 0) {
  // make_move fills this bare board from b, so nothing has to be copied into it first, and b stays
  // usable for further moves.
  BOARD out;
  b.make_move(out, MOVE(sq(from), sq(to), promotion));
  return out;
}

// The position after the king's castling move from `from` to `to` (G1 or C1), unmirrored.
BOARD castled(const BOARD& b, const char* from, const char* to) {
  BOARD out;
  b.make_move(out, MOVE::castling(sq(from), sq(to)));
  return out;
}

// En passant takes two fields, a flag and a column counted from 0 at the a-file, so e2e4 gives
// flag 1 and column 4. The flag is needed because column 0 alone could mean either the a-file or
// no double step.
TEST(MakeMove, DoubleStepSetsEnPassant) {
  const BOARD start = board_of(START_FEN);
  BOARD b = after(start, "e2", "e4");
  EXPECT_TRUE(b.ally_piece_bb(P)[sq("e4")]);
  EXPECT_FALSE(b.get_occupied(sq("e2")));
  EXPECT_EQ(b.m_en_passant, 1u);
  EXPECT_EQ(b.m_en_passant_col, 4u);
  EXPECT_EQ(b.m_castling, 15u);
  EXPECT_EQ(b.m_material, 0);
  EXPECT_EQ(b.m_color, static_cast<unsigned>(L));  // not mirrored yet
  b.reflect_in_place();
  EXPECT_EQ(b.m_color, static_cast<unsigned>(D));
  // Reflection swaps the sides and turns the rows round but keeps the columns, so the e-file is
  // still column 4 in black's frame.
  EXPECT_EQ(b.m_en_passant, 1u);
  EXPECT_EQ(b.m_en_passant_col, 4u);
  // A single step clears it again.
  EXPECT_EQ(after(b, "d2", "d3").m_en_passant, 0u);  // black's d7d6 in its own frame
  // The column goes back to 0 together with the flag; no stale file number stays behind.
  EXPECT_EQ(after(b, "d2", "d3").m_en_passant_col, 0u);
}

TEST(MakeMove, CapturesAndPromotions) {
  const struct {
    const char* fen;
    const char *from, *to;
    unsigned promotion;
    // Material is counted as the mover's total minus the enemy's, still from white's side since
    // the board is not mirrored. The values are pawn 128, knight 384, rook 640 and queen 1152. For
    // b7a8 with promotion to a rook: 128 - 640 = -512 before the move, plus 640 for the captured
    // rook, plus 640 - 128 = 512 for the promotion, gives 640.
    std::int32_t material_after;
    // The piece kind that must stand on the target square afterwards; for a pawn it follows the
    // promotion field, for another piece it is the piece that moved.
    unsigned placed;
  } cases[] = {
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - -", "e4", "d5", 0, 128, P},     // -1024 + 1152
      {"4k3/8/8/3n4/8/8/8/3QK3 w - -", "d1", "d5", 0, 1152, Q},     // 768 + 384
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7", "b8", Q, 1152, Q},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7", "b8", N, 384, N},
      {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7", "b8", 0, 128, P},       // no promotion field: a pawn on b8
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2", "e3", Q, 1152, Q},      // the field is trusted for every pawn
      {"4k3/8/8/8/8/8/8/3QK3 w - -", "d1", "d8", R, 1152, Q},       // and ignored for other pieces
      {"r3k3/1P6/8/8/8/8/8/4K3 w - -", "b7", "a8", R, 640, R},  // -512, + 640 captured, + 512 promoted
  };
  for (const auto& c : cases) {
    const BOARD b = after(board_of(c.fen), c.from, c.to, c.promotion);
    EXPECT_EQ(b.m_material, c.material_after) << c.fen << " " << c.from << c.to;
    // make_move updates the total by differences, so it has to agree with eval_material on the
    // resulting board; a change to one piece value or capture path that misses the other shows up
    // here.
    EXPECT_EQ(b.m_material, b.eval_material()) << c.fen;
    EXPECT_TRUE(b.ally_piece_bb(c.placed)[sq(c.to)]) << c.fen << " " << c.from << c.to;
    EXPECT_EQ(b.occupied_bb() & bit(c.from), 0u) << c.fen;
    // A captured piece has to leave the enemy set as well, or the square would belong to both
    // sides.
    EXPECT_FALSE(b.enemy_bb()[sq(c.to)]) << c.fen;
  }
}

TEST(MakeMove, CastlingAndRights) {
  const BOARD b = board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  const BOARD short_castle = castled(b, "e1", "g1");
  EXPECT_EQ(short_castle.ally_piece_bb(K), bit("g1"));
  EXPECT_EQ(short_castle.ally_piece_bb(R), bit("a1") | bit("f1"));
  EXPECT_EQ(short_castle.ally_bb(), bit("a1") | bit("f1") | bit("g1"));
  EXPECT_EQ(short_castle.m_castling, 12u);
  const BOARD long_castle = castled(b, "e1", "c1");
  EXPECT_EQ(long_castle.ally_piece_bb(K), bit("c1"));
  EXPECT_EQ(long_castle.ally_piece_bb(R), bit("d1") | bit("h1"));
  EXPECT_EQ(long_castle.m_castling, 12u);

  const struct {
    const char *from, *to;
    unsigned castling;
  } rights[] = {
      {"h1", "h2", 14}, {"a1", "a2", 13}, {"e1", "e2", 12}, {"e1", "f1", 12},
      {"h1", "h8", 10},  // the rook leaves its corner and takes black's rook in its corner
      {"a1", "a8", 5},
  };
  for (const auto& r : rights) EXPECT_EQ(after(b, r.from, r.to).m_castling, r.castling) << r.from << r.to;
  // The enemy's corner loses its right even without a rook capture (the square is reached).
  EXPECT_EQ(after(board_of("4k2r/8/8/8/8/8/8/B3K3 w k -"), "a1", "h8").m_castling, 0u);
}

TEST(MakeMove, EnPassantCapture) {
  const BOARD b = board_of("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  // The move carries no en passant mark, only its two squares; a pawn changing column onto an
  // empty square is what identifies it.
  const MOVE ep(sq("e5"), sq("d6"));
  const BOARD out = after(b, "e5", "d6");
  // piece_bb covers both colours, so a single bit on d6 proves that the black pawn on d5 is gone
  // although the move never landed there. The balance goes from 0 to 128.
  EXPECT_EQ(out.piece_bb(P), bit("d6"));
  EXPECT_EQ(out.enemy_bb(), bit("e8"));
  EXPECT_EQ(out.m_material, 128);
  EXPECT_EQ(out.m_en_passant, 0u);
  // The generator lists it; the pseudo-move test never recognises it.
  const std::vector<std::string> gen = generated_moves(b);
  EXPECT_EQ(gen.back(), "e5d6");
  // A false answer from is_pseudo_move is therefore no proof that the generator would not produce
  // the move.
  EXPECT_FALSE(b.is_pseudo_move(ep));
}

TEST(IsPseudoMove, SimpleCases) {
  const BOARD start = board_of(START_FEN);
  EXPECT_FALSE(start.is_pseudo_move(MOVE{}));
  EXPECT_FALSE(start.is_pseudo_move(MOVE(sq("e4"), sq("e5"))));  // empty origin
  EXPECT_FALSE(start.is_pseudo_move(MOVE(sq("e7"), sq("e5"))));  // enemy origin
  EXPECT_TRUE(start.is_pseudo_move(MOVE(sq("e2"), sq("e4"))));
  EXPECT_TRUE(start.is_pseudo_move(MOVE(sq("g1"), sq("f3"))));
  EXPECT_FALSE(start.is_pseudo_move(MOVE(sq("g1"), sq("e2"))));  // own piece there
  EXPECT_FALSE(start.is_pseudo_move(MOVE(sq("f1"), sq("c4"))));  // blocked bishop
  // A true answer vouches for the squares alone. make_move puts down whatever piece a pawn's
  // promotion field names, so the field has to be right before the move is made.
  EXPECT_TRUE(start.is_pseudo_move(MOVE(sq("e2"), sq("e4"), N)));  // the promotion field is not examined
}

// For every origin and target, is_pseudo_move agrees with the generator, except for en passant.
TEST(IsPseudoMove, AgreesWithTheGenerator) {
  std::vector<std::string> fens = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
      "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq -",
      "r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6",
  };
  std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/epd/wacnew.epd");
  ASSERT_TRUE(in.is_open()) << "test data missing: tests/data/epd/wacnew.epd";
  for (std::string line; std::getline(in, line);) fens.push_back(line);
  for (const std::string& fen : fens) {
    const BOARD b = board_of(fen);
    GEN_MOVE_ACTION_STORE action;
    const unsigned n = b.gen_moves(action);
    // The words without the promotion field: the squares and the castling mark.
    std::set<std::uint32_t> expected;
    for (unsigned i = 0; i < n; ++i) {
      const MOVE m = action.m_moves[i];
      const bool en_passant = b.ally_piece_bb(P)[m.from()] && m.from().col() != m.to().col() && !b.get_occupied(m.to());
      if (!en_passant) expected.insert(m.m_word & 0x1FFFu);
    }
    for (std::uint32_t word = 1; word < 0x2000u; ++word)
      EXPECT_EQ(b.is_pseudo_move(MOVE(word)), expected.count(word) == 1) << fen << " " << MOVE(word) << word;
  }
}

TEST(MoveMaker, StartPosition) {
  const BOARD start = board_of(START_FEN);
  const MOVE_MAKER legal(start);
  GEN_MOVE_ACTION_STORE action;
  ASSERT_EQ(start.gen_moves(action), 20u);
  ASSERT_EQ(legal.m_count, 20u);
  // The list holds the address of the source board, not a copy, so that board should outlive the
  // list.
  EXPECT_EQ(legal.m_board, &start);
  EXPECT_FALSE(legal.m_count_only);
  for (unsigned i = 0; i < legal.m_count; ++i) {
    // All 20 generated moves are legal here, so the list must keep the generator's order, index
    // for index.
    EXPECT_EQ(legal.move(i), action.m_moves[i]);
    BOARD expected;
    start.make_move(expected, action.m_moves[i]);
    // make_move leaves the board in the mover's frame, while the boards in the list are already
    // turned to the side that replies.
    expected.reflect_in_place();
    EXPECT_EQ(legal.board(i), expected) << i;
    EXPECT_EQ(legal.board(i).m_color, static_cast<unsigned>(D));
    EXPECT_EQ(legal.board(i).ally_bb(), 0xFFFFULL);  // black's pieces on rows 0 and 1
    EXPECT_EQ(legal.index_of(action.m_moves[i]), i);
  }
  // The count doubles as the answer for a move that is not in the list, so a result must be
  // compared with m_count before it is used as an index.
  EXPECT_EQ(legal.index_of(MOVE(sq("e2"), sq("e5"))), legal.m_count);
}

// An empty list does not tell mate from stalemate; king_attacked on the same board decides between
// them.
TEST(MoveMaker, MateStalemateAndPins) {
  const BOARD mate = board_of("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -");
  EXPECT_EQ(MOVE_MAKER(mate).m_count, 0u);
  EXPECT_TRUE(mate.king_attacked());
  const BOARD stalemate = board_of("7k/5Q2/6K1/8/8/8/8/8 b - -");
  EXPECT_EQ(MOVE_MAKER(stalemate).m_count, 0u);
  EXPECT_FALSE(stalemate.king_attacked());

  // The pinned knight's moves are generated but are not legal.
  const BOARD pinned = board_of("4k3/4r3/8/8/8/8/4N3/4K3 w - -");
  const std::vector<std::string> gen = generated_moves(pinned);
  EXPECT_EQ(std::count(gen.begin(), gen.end(), "e2c3"), 1);
  EXPECT_EQ(legal_moves(pinned), (std::vector<std::string>{"e1d1", "e1f1", "e1d2", "e1f2"}));
  const MOVE_MAKER legal(pinned);
  EXPECT_EQ(legal.index_of(MOVE(sq("e2"), sq("c3"))), legal.m_count);
}

TEST(MoveMakerDeath, CountOnlyListIsNotRead) {
  const BOARD start = board_of(START_FEN);
  MOVE_MAKER legal(start);
  // The list is complete and only the flag is changed, so it is the flag, not absent data, that
  // stops the read.
  legal.m_count_only = true;
  EXPECT_DEATH(legal.move(0), "Assertion `!m_count_only' failed");
}

// EXPECT_DEATH compares only standard error, so the board display printed through std::cout has to
// be redirected to be matched. The redirection takes place in the child process of the death test
// and leaves the parent's stream alone.
void stdout_to_stderr() { std::cout.rdbuf(std::cerr.rdbuf()); }

TEST(MakeMoveDeath, BrokenMoves) {
  const BOARD start = board_of(START_FEN);
  BOARD out;
  EXPECT_DEATH((stdout_to_stderr(), start.make_move(out, MOVE(sq("e1"), sq("e2")))),
               "\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - \n8  r n b q k b n r "
               ".*Assertion `!ally_bb\\(\\)\\[to\\]' failed");
  EXPECT_DEATH(start.make_move(out, MOVE(sq("e4"), sq("e5"))), "Assertion `get_occupied\\(from\\)' failed");
  EXPECT_DEATH(start.make_move(out, MOVE(sq("e2"), sq("e3"), 6)), "Assertion `p <= P' failed");
  const BOARD king_capture = board_of("R3k3/8/8/8/8/8/8/4K3 w - -");
  EXPECT_DEATH(king_capture.make_move(out, MOVE(sq("a8"), sq("e8"))), "Assertion `piece_bb\\(Q\\)\\[pos\\]' failed");

  const BOARD pawn = board_of("4k3/1P6/8/8/8/8/8/4K3 w - -");
  EXPECT_DEATH((out = pawn, pawn.make_move(out, P, sq("b7"), sq("b8"), P)), "Assertion `to_piece != P' failed");
  BOARD rich = pawn;
  rich.m_material = SCORE::MAX;
  EXPECT_DEATH(rich.make_move(out, MOVE(sq("b7"), sq("b8"), Q)),
               "Assertion `m_material < SCORE::MAX && m_material > SCORE::MIN' failed");

  // Castling without the right, or without its king or rook, prints the board first.
  const BOARD kings = board_of("4k3/8/8/8/8/8/8/4K3 w - -");
  const char* const castling_failed =
      "Assertion `\\(m_castling & right\\) && ally_piece_bb\\(K\\)\\[c.king_from\\] && "
      "ally_piece_bb\\(R\\)\\[c.rook_from\\]' failed";
  EXPECT_DEATH((stdout_to_stderr(), kings.make_move(out, MOVE::castling(sq("e1"), sq("g1")))),
               std::string("4K3 w - - \n.*") + castling_failed);
  EXPECT_DEATH(kings.make_move(out, MOVE::castling(sq("e1"), sq("c1"))), castling_failed);
  BOARD no_rook = board_of("4k3/8/8/8/8/8/8/R3K3 w Q -");
  no_rook.m_piece_bb[R].m_bb = 0;
  no_rook.m_piece_bb[B].m_bb = 1;  // the rook on a1 turned into a bishop
  EXPECT_DEATH(no_rook.make_move(out, MOVE::castling(sq("e1"), sq("c1"))), castling_failed);

  const BOARD e5 = board_of("4k3/8/8/4P3/8/8/4P3/4K3 w - -");
  EXPECT_DEATH(e5.make_move(out, MOVE(sq("e5"), sq("d6"))), "Assertion `enemy_piece_bb\\(P\\)\\[capture_pos\\]' failed");
  EXPECT_DEATH(e5.make_move(out, MOVE(sq("e5"), sq("d4"))), "Assertion `capture_pos.row\\(\\) == from.row\\(\\)' failed");
  EXPECT_DEATH(e5.make_move(out, MOVE(sq("e2"), sq("f4"))), "Assertion `to.col\\(\\) == from.col\\(\\)' failed");
}

}  // namespace
