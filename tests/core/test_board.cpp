// The board position: queries, character conversions, mirroring, the Zobrist key, the validity
// check for outside positions, and the material evaluation.
#include <gtest/gtest.h>

#include <string>

#include "core/board.h"
#include "core/constant_table.h"
#include "tests/board_test_util.h"

namespace {

const bb_t* const RV = CONSTANT_TABLE::random_values;

// An empty board (white to move, no rights) with the given castling nibble.
BOARD empty_with_castling(unsigned nibble) {
  BOARD b;
  b.clear();
  b.m_castling = nibble;
  return b;
}

TEST(Board, LayoutAndStartPosition) {
  const BOARD b = board_of(START_FEN);
  EXPECT_EQ(b.m_castling, 15u);
  EXPECT_EQ(b.m_en_passant, 0u);
  EXPECT_EQ(b.m_color, static_cast<unsigned>(L));
  EXPECT_EQ(b.m_material, 0);
  EXPECT_EQ(b.ally_bb(), 0xFFFFULL);
  EXPECT_EQ(b.enemy_bb(), 0xFFFF000000000000ULL);
  EXPECT_EQ(b.ally_piece_bb(K), 1ULL << E1);
  EXPECT_EQ(b.enemy_piece_bb(K), 1ULL << E8);
  EXPECT_EQ(b.piece_bb(P), 0x00FF00000000FF00ULL);
  EXPECT_EQ(b.get_piece(POS(D1)), static_cast<unsigned>(Q));
  EXPECT_EQ(b.get_piece(POS(G8)), static_cast<unsigned>(N));
  EXPECT_TRUE(b.get_occupied(POS(A8)));
  EXPECT_FALSE(b.get_occupied(POS(E4)));
  // The packed word: castling in bits 32-35, nothing else set.
  EXPECT_EQ(b.packed_word(), 15ULL << 32);
}

TEST(Board, PackedWordBits) {
  BOARD b = empty_with_castling(0);
  b.m_material = -1;
  b.m_en_passant = 1;
  b.m_en_passant_col = 5;
  b.m_color = D;
  EXPECT_EQ(b.packed_word(), 0xFFFFFFFFULL | (1ULL << 40) | (5ULL << 41) | (1ULL << 44));
}

TEST(Board, CharacterConversions) {
  EXPECT_EQ(BOARD::piece_to_char(K, L), 'K');
  EXPECT_EQ(BOARD::piece_to_char(P, D), 'p');
  EXPECT_EQ(BOARD::piece_to_char(N, D), 'n');
  const std::string letters = "KQRBNPkqrbnp";
  for (char c : letters) {
    const unsigned p = BOARD::char_to_piece(c);
    ASSERT_LE(p, static_cast<unsigned>(P)) << c;
    EXPECT_EQ(BOARD::piece_to_char(p, BOARD::char_to_color(c)), c);
  }
  EXPECT_EQ(BOARD::char_to_piece('x'), static_cast<unsigned>(NO_PIECE));
  EXPECT_EQ(BOARD::char_to_piece('1'), static_cast<unsigned>(NO_PIECE));
  EXPECT_EQ(BOARD::char_to_color('k'), static_cast<unsigned>(D));
  EXPECT_EQ(BOARD::char_to_color('K'), static_cast<unsigned>(L));
  EXPECT_EQ(BOARD::char_to_color('1'), static_cast<unsigned>(D));
  EXPECT_EQ(BOARD::char_to_color('Z'), static_cast<unsigned>(L));
}

TEST(BoardDeath, QueriesOnBadSquares) {
  const BOARD b = board_of(START_FEN);
  EXPECT_DEATH(b.get_piece(POS(E4)), "Assertion `get_occupied\\(pos\\)' failed");
  BOARD broken = b;
  broken.m_side_bb[L].set(POS(E4));  // occupied, but in no piece set
  EXPECT_DEATH(broken.get_piece(POS(E4)), "Assertion `piece_bb\\(K\\)\\[pos\\]' failed");
  EXPECT_DEATH(BOARD::piece_to_char(NO_PIECE, L), "Assertion `0' failed");
}

TEST(Board, MirroringSwapsSides) {
  BOARD b = board_of(START_FEN);
  b.reflect_in_place();
  EXPECT_EQ(b.ally_bb(), 0xFFFFULL);  // black's pieces, now on rows 0 and 1
  EXPECT_EQ(b.ally_piece_bb(K), 1ULL << E1);
  EXPECT_EQ(b.ally_piece_bb(Q), 1ULL << D1);
  EXPECT_EQ(b.m_castling, 15u);
  EXPECT_EQ(b.m_color, static_cast<unsigned>(D));

  const struct {
    unsigned before, after;
  } nibbles[] = {{1, 4}, {6, 9}, {15, 15}, {0, 0}, {3, 12}, {8, 2}};
  for (const auto& n : nibbles) {
    BOARD e = empty_with_castling(n.before);
    e.reflect_in_place();
    EXPECT_EQ(e.m_castling, n.after) << n.before;
  }

  BOARD up = board_of("4k3/8/8/8/8/8/8/R3K3 w Q -");
  EXPECT_EQ(up.m_material, 640);
  up.reflect_in_place();
  EXPECT_EQ(up.m_material, -640);
  EXPECT_EQ(up.enemy_piece_bb(R), 1ULL << A8);
}

TEST(Board, MirroringTwiceIsIdentity) {
  const char* fens[] = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "4k3/8/8/8/4Pp2/8/8/4K3 b - e3",
      "r3k3/8/8/8/8/8/8/4K2R b Kq -",
  };
  for (const char* fen : fens) {
    const BOARD b = board_of(fen);
    BOARD twice = b;
    twice.reflect_in_place();
    EXPECT_NE(twice, b) << fen;
    twice.reflect_in_place();
    EXPECT_EQ(twice, b) << fen;
    EXPECT_EQ(twice.packed_word(), b.packed_word()) << fen;
  }
}

TEST(Board, ZobristKey) {
  // Two kings only, en passant flag on column 6 and no rights: slot 774 is both the en passant slot
  // of column 6 and the castling slot of nibble 0, so it cancels out.
  BOARD kings;
  kings.clear();
  kings.set_piece(POS(E1), K, L);
  kings.set_piece(POS(E8), K, D);
  kings.m_en_passant = 1;
  kings.m_en_passant_col = 6;
  EXPECT_EQ(kings.zobrist_hash(RV), RV[0 * 64 + E1] ^ RV[384 + 0 * 64 + E8]);
  kings.m_en_passant = 0;
  EXPECT_EQ(kings.zobrist_hash(RV), RV[E1] ^ RV[384 + E8] ^ RV[774]);
  // Neither the colour nor the balance enters the key.
  kings.m_color = D;
  kings.m_material = 128;
  EXPECT_EQ(kings.zobrist_hash(RV), RV[E1] ^ RV[384 + E8] ^ RV[774]);

  // Keys are part of the opening-database file format: these two are fixed.
  const BOARD start = board_of(START_FEN);
  EXPECT_EQ(start.zobrist_hash(RV), 0x360B0036002B3E95ULL);
  const BOARD e4 = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  EXPECT_EQ(e4.zobrist_hash(RV), 0x68E3E26C63007780ULL);
}

TEST(Board, ColourMirroredTwinSharesTheKey) {
  const BOARD start = board_of(START_FEN);
  // The mirrored start position: black to move, its pieces stored where white's were.
  BOARD mirrored = start;
  mirrored.reflect_in_place();
  EXPECT_EQ(mirrored.zobrist_hash(RV), start.zobrist_hash(RV));
  EXPECT_NE(mirrored, start);
  EXPECT_EQ(mirrored.packed_word() ^ start.packed_word(), 1ULL << 44);  // only m_color differs
  // Read from text, the same position is the same board.
  EXPECT_EQ(board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"), mirrored);
}

TEST(Board, IsValid) {
  const struct {
    const char* fen;
    bool valid;
  } cases[] = {
      {START_FEN, true},
      {"8/8/8/8/8/8/8/8 w - -", false},                // no king at all
      {"8/8/8/8/8/8/8/4K3 w - -", false},              // black has no king
      {"4k3/8/8/8/8/8/8/8 b - -", false},              // white has no king
      {"4k3/8/8/8/8/8/8/K3K3 w - -", false},           // two white kings
      {"4k2k/8/8/8/8/8/8/4K3 b - -", false},           // two black kings, black to move
      {"4k3/4R3/8/8/8/8/8/4K3 w - -", false},          // black, not to move, is in check
      {"4k3/4R3/8/8/8/8/8/4K3 b - -", true},           // black to move, in check
      {"4k3/8/8/8/8/8/3p4/4K3 b - -", false},          // white, not to move, attacked by a pawn
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", true},           // white to move, in check by a pawn
      {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq -", false},  // 17 white pieces
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", true},
      // 14 queens are 16128, below the bound; a 15th piece that could become a queen is not.
      {"QQQQQQQ1/QQQQQQQ1/8/8/8/8/8/K6k b - -", true},
      {"QQQQQQQ1/QQQQQQQ1/8/8/8/8/P7/K6k b - -", false},
      {"qqqqqqq1/qqqqqqq1/8/8/8/8/p7/K6k w - -", false},
  };
  for (const auto& c : cases) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(c.fen, rest)) << c.fen;
    EXPECT_EQ(b.is_valid(), c.valid) << c.fen;
  }
}

TEST(Evaluation, MaterialBalance) {
  const BOARD start = board_of(START_FEN);
  EXPECT_EQ(start.eval_material(), 0);
  EXPECT_EQ(start.evaluate(SCORE::MIN, SCORE::MAX), 0);

  // White a queen up, black a pawn up, white to move.
  BOARD b = board_of("4k3/pp6/8/8/8/8/P7/3QK3 w - -");
  EXPECT_EQ(b.eval_material(), 1024);
  EXPECT_EQ(b.evaluate(0, 0), 1024);
  EXPECT_EQ(b.evaluate_for_opponent(), -1024);
  b.reflect_in_place();
  EXPECT_EQ(b.eval_material(), -1024);
  EXPECT_EQ(b.evaluate(0, 0), -1024);
  EXPECT_EQ(b.evaluate_for_opponent(), 1024);
}

TEST(EvaluationDeath, BalanceDisagreesWithPieces) {
  BOARD b = board_of(START_FEN);
  b.m_material = 128;
  EXPECT_DEATH(b.evaluate(0, 0), "Assertion `res == eval_material\\(\\)' failed");
  b.m_material = SCORE::MAX;
  EXPECT_DEATH(b.evaluate(0, 0), "Assertion `m_material < SCORE::MAX' failed");
  // The opponent's view checks the same: the recount, and the range on both sides.
  for (const std::int32_t wrong : {128, SCORE::MAX, SCORE::MIN})
    EXPECT_DEATH(
        {
          b.m_material = wrong;
          b.evaluate_for_opponent();
        },
        "Assertion `m_material") << wrong;
}

TEST(Evaluation, DrawByMaterial) {
  const struct {
    const char* fen;
    bool draw;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", true},    // K v K
      {"4k3/8/8/8/8/8/8/2B1K3 w - -", true},  // K+B v K
      {"4k3/8/8/8/8/8/8/1N2K3 w - -", true},  // K+N v K
      {"1n2k3/8/8/8/8/8/8/4K3 w - -", true},  // K v K+N
      {"1n2k3/8/8/8/8/8/8/2B1K3 w - -", false},  // K+B v K+N
      {"4k3/8/8/8/8/8/8/1NN1K3 w - -", false},   // K+N+N v K
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", false},    // K+P v K
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", false},     // K+R v K
      {"3qk3/8/8/8/8/8/8/4K3 b - -", false},     // K v K+Q
  };
  for (const auto& c : cases) EXPECT_EQ(board_of(c.fen).is_draw_by_material(), c.draw) << c.fen;
}

}  // namespace
