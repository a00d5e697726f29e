// Squares, colours, piece kinds, square sets, scores and moves.
#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>
#include <vector>

#include "core/bb.h"
#include "core/color_piece.h"
#include "core/move.h"
#include "core/pos.h"
#include "core/score.h"

namespace {

// The index is row * 8 + column, so h8 is 7 * 8 + 7 = 63. Ordering follows the index: a2 is 8 and
// b2 is 9.
TEST(Pos, RowColumnAndIndex) {
  EXPECT_EQ(POS(7, 7), POS(H8));
  EXPECT_EQ(POS(7, 7).m_index, 63u);
  // The column is not validated on its own: (0, 8) is index 8, that is a2.
  EXPECT_EQ(POS(0, 8), POS(A2));
  EXPECT_EQ(POS(E4).row(), 3);
  EXPECT_EQ(POS(E4).col(), 4);
  EXPECT_LT(POS(A2), POS(B2));
}

// Row and column have to be checked separately. One step east of h1 is index 7 + 1 = 8, which is a
// valid index but lies on the next row.
TEST(Pos, ShiftStaysOnTheBoard) {
  EXPECT_FALSE(POS(A1).shift_is_legal(0, -1));
  EXPECT_FALSE(POS(H8).shift_is_legal(1, 0));
  EXPECT_FALSE(POS(H1).shift_is_legal(0, 1));  // would wrap onto a2
  EXPECT_TRUE(POS(E1).shift_is_legal(1, 1));
  EXPECT_EQ(POS(POS(E1), 1, 1), POS(F2));
  EXPECT_EQ(POS(POS(F2), -1, -1), POS(E1));
}

// These tests need a build with assert enabled. The expected text is a regular expression, so
// brackets are escaped, and rewording an asserted condition means changing its pattern too.
TEST(PosDeath, OutOfRange) {
  EXPECT_DEATH(POS(-1, 0), "Assertion `is_legal\\(\\)' failed");
  EXPECT_DEATH(POS(0, -1), "Assertion `is_legal\\(\\)' failed");
  EXPECT_DEATH(POS(8, 0), "Assertion `is_legal\\(\\)' failed");
  EXPECT_DEATH(POS(64u), "Assertion `is_legal\\(\\)' failed");
  EXPECT_DEATH(POS(-1), "Assertion `is_legal\\(\\)' failed");
  EXPECT_DEATH(POS(POS(H1), 0, 1), "Assertion `p.shift_is_legal\\(row_sh, col_sh\\)' failed");
}

TEST(ColorPieceDeath, OutOfRange) {
  EXPECT_EQ(static_cast<unsigned>(COLOR(D)), 1u);
  EXPECT_EQ(static_cast<unsigned>(PIECE(P)), 5u);
  EXPECT_DEATH(COLOR(2), "Assertion `c == L \\|\\| c == D' failed");
  // Without the cast, PIECE(NO_PIECE) alone as a statement would be parsed as the declaration of a
  // variable called NO_PIECE, and the conversion would not be tested.
  EXPECT_DEATH(static_cast<void>(PIECE(NO_PIECE)), "Assertion `p <= P' failed");
}

TEST(Bb, MarkerIterationAndCount) {
  // A default-constructed BB holds a marker value, not the empty set. Code that needs an empty set
  // must write BB(0).
  EXPECT_EQ(BB().m_bb, 0x00000000DEADBEEFULL);
  const BB set((1ULL << 3) | (1ULL << 0) | (1ULL << 63));
  std::vector<unsigned> seen;
  for (POS s : set) seen.push_back(s);
  // Iteration goes from the lowest bit to the highest, whatever order the set was built in.
  EXPECT_EQ(seen, (std::vector<unsigned>{0, 3, 63}));
  EXPECT_EQ(set.popcnt(), 3u);
  EXPECT_TRUE(set[POS(H8)]);
  EXPECT_FALSE(set[POS(B1)]);
  EXPECT_EQ(lsb_index(set), 0u);
  EXPECT_EQ(msb_index(set), 63u);
}

// put(p, size, val) replaces the field of size bits at p and leaves the others alone. Writing 0 at
// bit 8 must therefore clear bits 8 to 15, which a plain OR would not do.
TEST(Bb, PutAndGet) {
  BB b(0);
  b.put(60, 4, 15);
  EXPECT_EQ(b.m_bb, 0xF000000000000000ULL);

  BB all(~0ULL);
  all.put(8, 8, 0);
  EXPECT_EQ(all.m_bb, ~0xFF00ULL);
  all.put(8, 8, 200);
  EXPECT_EQ(all.get(8, 8), 200u);
  EXPECT_EQ(all.m_bb, ~0xFF00ULL | (200ULL << 8));

  BB whole(0);
  // Full width is the edge case: shifting a 64-bit value by 64 is undefined in C++, so a mask for
  // this size cannot come from 1ULL << size.
  whole.put(0, 64, 0x0123456789ABCDEFULL);
  EXPECT_EQ(whole.get(0, 64), 0x0123456789ABCDEFULL);
  EXPECT_EQ(whole.get(60, 4), 0u);
}

// The field must end within the word: 61 + 4 and 1 + 64 both give 65. The value must also fit, and
// 3 bits hold at most 7.
TEST(BbDeath, PutAndGetRanges) {
  BB b(0);
  EXPECT_DEATH(b.put(61, 4, 1), "Assertion `p \\+ size <= 64' failed");
  EXPECT_DEATH(b.put(0, 3, 8), "Assertion `val < \\(1ULL << size\\)' failed");
  EXPECT_DEATH(b.get(1, 64), "Assertion `p \\+ size <= 64' failed");
}

TEST(Score, PrintsLimitsByName) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{16383, "MAX"}, {-16383, "MIN"}, {0, "0"}, {-5, "-5"}, {16382, "16382"}};
  for (const auto& c : cases) {
    std::ostringstream os;
    os << SCORE(c.value);
    EXPECT_EQ(os.str(), c.text) << c.value;
  }
  // Apart from the king, the scores are multiples of the pawn's 128: 9 for the queen, 5 for the
  // rook, 3 for bishop and knight.
  EXPECT_EQ(SCORE::piece_score_arr[K], 10000);
  EXPECT_EQ(SCORE::piece_score_arr[Q], 1152);
  EXPECT_EQ(SCORE::piece_score_arr[R], 640);
  EXPECT_EQ(SCORE::piece_score_arr[B], 384);
  EXPECT_EQ(SCORE::piece_score_arr[N], 384);
  EXPECT_EQ(SCORE::piece_score_arr[P], 128);
}

TEST(ScoreDeath, OutOfRange) {
  EXPECT_DEATH(SCORE(16384), "Assertion `score <= MAX && score >= MIN' failed");
  EXPECT_DEATH(SCORE(-16384), "Assertion `score <= MAX && score >= MIN' failed");
}

// The target takes the low six bits, the origin the next six, and the promotion lies above both,
// so comparing words gives the order. For b1 to h8 the word is 1 * 64 + 63 = 127, just below c1 to
// a1 with 2 * 64 + 0 = 128.
TEST(Move, WordLayoutAndOrder) {
  static_assert(std::is_trivially_copyable<MOVE>::value, "moves are copied freely");
  const MOVE promo(POS(E7), POS(E8), Q);
  EXPECT_EQ(promo.m_word, 11580u);  // 60 | 52 << 6 | 1 << 13
  EXPECT_EQ(promo.from(), POS(E7));
  EXPECT_EQ(promo.to(), POS(E8));
  EXPECT_EQ(promo.promotion(), static_cast<unsigned>(Q));
  EXPECT_EQ(MOVE(POS(E2), POS(E4)).promotion(), 0u);

  // A promotion orders after every move without one, even the one with the highest squares.
  EXPECT_LT(MOVE(POS(H8), POS(H7)), promo);
  // Between two moves without promotion, the lower origin comes first, whatever the targets.
  EXPECT_LT(MOVE(POS(B1), POS(H8)), MOVE(POS(C1), POS(A1)));
  EXPECT_NE(MOVE(POS(E7), POS(E8), Q), MOVE(POS(E7), POS(E8), N));
}

// The word 0 would read as a1 to a1, which is no real move, so it can stand for the empty one.
TEST(Move, EmptyMove) {
  const MOVE none{};
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.m_word, 0u);
  EXPECT_FALSE(MOVE(POS(E2), POS(E4)).empty());
  std::ostringstream os;
  os << none;
  EXPECT_EQ(os.str(), "illegal move; ");
}

}  // namespace
