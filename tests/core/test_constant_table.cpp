// The board geometry tables and the Zobrist values.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/constant_table.h"
#include "tests/board_test_util.h"

namespace {

// Builds the expected set from square names, with bit row * 8 + column for each. For example, b3
// is bit 17 and c2 is bit 10, which gives 0x20400. Repeated names do no harm, an empty list gives
// 0, and the 1ULL is needed for shifts beyond 31.
bb_t squares(std::initializer_list<const char*> names) {
  bb_t b = 0;
  for (const char* n : names) b |= 1ULL << static_cast<unsigned>(sq(n));
  return b;
}

// The pawn tables describe a pawn moving towards higher rows. Two pushes are listed from row 1, so
// b2 has b3 and b4 but a1 has just a2. The promotion row is row 6, bits 48 to 55, where a pawn
// stands before its last step. The non-promotion rows are 1 to 5, bits 8 to 47.
TEST(ConstantTable, LeaperAndPawnSets) {
  const struct {
    const char* what;
    bb_t got, want;
  } cases[] = {
      {"knight a1", TABLE.knight_bb[A1], squares({"b3", "c2"})},
      {"knight h8", TABLE.knight_bb[H8], squares({"g6", "f7"})},
      {"knight d4", TABLE.knight_bb[D4], squares({"b3", "b5", "c2", "c6", "e2", "e6", "f3", "f5"})},
      {"king a1", TABLE.king_bb[A1], squares({"a2", "b1", "b2"})},
      {"king h8", TABLE.king_bb[H8], squares({"g7", "g8", "h7"})},
      {"king a4", TABLE.king_bb[A4], squares({"a3", "b3", "b4", "b5", "a5"})},
      {"push b2", TABLE.pawn_push_bb[B2], squares({"b3", "b4"})},
      {"push d4", TABLE.pawn_push_bb[D4], squares({"d5"})},
      {"push a1", TABLE.pawn_push_bb[A1], squares({"a2"})},
      {"push a8", TABLE.pawn_push_bb[A8], 0},
      {"capture a1", TABLE.pawn_capture_bb[A1], squares({"b2"})},
      {"capture h7", TABLE.pawn_capture_bb[H7], squares({"g8"})},
      {"capture d8", TABLE.pawn_capture_bb[D8], 0},
      {"attacker b2", TABLE.pawn_attacker_bb[B2], squares({"a1", "c1"})},
      {"attacker a8", TABLE.pawn_attacker_bb[A8], squares({"b7"})},
      {"attacker e1", TABLE.pawn_attacker_bb[E1], 0},
      {"non-promotion rows", TABLE.non_promo_rows_bb, 0x0000FFFFFFFFFF00ULL},
      {"promotion row", TABLE.promo_row_bb, 0x00FF000000000000ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ConstantTable, RaysAndReach) {
  EXPECT_EQ(TABLE.ray_bb[A1][EAST], squares({"b1", "c1", "d1", "e1", "f1", "g1", "h1"}));
  EXPECT_EQ(TABLE.ray_bb[D4][SOUTH_WEST], squares({"c3", "b2", "a1"}));
  EXPECT_EQ(TABLE.ray_bb[D4][SOUTH_EAST], squares({"e3", "f2", "g1"}));
  EXPECT_EQ(TABLE.ray_bb[D4][NORTH_WEST], squares({"c5", "b6", "a7"}));
  EXPECT_EQ(TABLE.ray_bb[H8][NORTH], 0u);
  EXPECT_EQ(TABLE.ray_bb[H1][EAST], 0u);  // no wrap onto the next rank

  EXPECT_EQ(TABLE.reach_bb[D4][0], 0u);
  EXPECT_EQ(TABLE.reach_bb[D4][1], TABLE.king_bb[D4]);
  // reach_bb[s][k] holds the squares up to k steps away along the eight rays. Removing the first
  // step from the second leaves the ring at distance 2.
  EXPECT_EQ(TABLE.reach_bb[D4][2] & ~TABLE.reach_bb[D4][1],
            squares({"b2", "d2", "f2", "b4", "f4", "b6", "d6", "f6"}));
  // From a corner three rays have squares, and each has 7, so 3 * 7 = 21.
  EXPECT_EQ(BB(TABLE.reach_bb[A1][7]).popcnt(), 21u);
  EXPECT_EQ(TABLE.reach_bb[A1][7], TABLE.ray_bb[A1][EAST] | TABLE.ray_bb[A1][NORTH] | TABLE.ray_bb[A1][NORTH_EAST]);
}

// Relations that must hold on every square: leaper sets are symmetric, the pawn attacker set is the
// inverse of the capture set, and reach_bb grows along the rays one square at a time.
TEST(ConstantTable, ConsistentOnEverySquare) {
  for (unsigned s = 0; s < 64; ++s) {
    bb_t all_rays = 0;
    for (unsigned d = 0; d < 8; ++d) {
      // The last index is a membership test on the set: a ray must not contain its own origin.
      EXPECT_FALSE(TABLE.ray_bb[s][d][POS(s)]) << s << " " << d;
      all_rays |= TABLE.ray_bb[s][d];
    }
    // No ray is longer than 7 squares, so 7 steps must cover all eight rays completely.
    EXPECT_EQ(TABLE.reach_bb[s][7], all_rays) << s;
    for (unsigned k = 1; k < 8; ++k) {
      const bb_t ring = TABLE.reach_bb[s][k] & ~TABLE.reach_bb[s][k - 1];
      // A square reached in k - 1 steps must still be present at k.
      EXPECT_EQ(TABLE.reach_bb[s][k - 1] & ~TABLE.reach_bb[s][k], 0u) << s << " " << k;
      // One more step adds at most one square per direction, hence the limit of 8.
      EXPECT_LE(BB(ring).popcnt(), 8u) << s << " " << k;
    }
    for (unsigned t = 0; t < 64; ++t) {
      EXPECT_EQ(TABLE.knight_bb[s][POS(t)], TABLE.knight_bb[t][POS(s)]) << s << " " << t;
      EXPECT_EQ(TABLE.king_bb[s][POS(t)], TABLE.king_bb[t][POS(s)]) << s << " " << t;
      // The indices are swapped on purpose: a pawn on s captures on t exactly when s is among the
      // attackers of t, as with a1 and b2.
      EXPECT_EQ(TABLE.pawn_capture_bb[s][POS(t)], TABLE.pawn_attacker_bb[t][POS(s)]) << s << " " << t;
    }
  }
}

// Position keys in the opening-database files are built from these values, so a changed table
// would no longer match existing files. Three entries are compared as a sample.
TEST(ConstantTable, ZobristValues) {
  EXPECT_EQ(CONSTANT_TABLE::random_values[0], 0x6B8B4567327B23C6ULL);
  EXPECT_EQ(CONSTANT_TABLE::random_values[1], 0x643C986966334873ULL);
  EXPECT_EQ(CONSTANT_TABLE::random_values[4095], 0x6AFE58C25762B16BULL);
}

}  // namespace
