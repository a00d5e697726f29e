// The 960 start positions the data generator's Chess960 games begin from.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tools/datagen/chess960_start.h"

namespace {

TEST(Chess960Start, NumberingAndEveryArrangement) {
  // Known numbers: the first, the standard position and the last.
  EXPECT_EQ(zk_tools::chess960_back_rank(0), "BBQNNRKR");
  EXPECT_EQ(zk_tools::chess960_back_rank(518), "RNBQKBNR");
  EXPECT_EQ(zk_tools::chess960_back_rank(959), "RKRNNQBB");
  EXPECT_EQ(zk_tools::chess960_fen(518), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");

  std::set<std::string> seen;
  for (unsigned n = 0; n < zk_tools::CHESS960_POSITIONS; ++n) {
    const std::string r = zk_tools::chess960_back_rank(n);
    seen.insert(r);
    const std::size_t b1 = r.find('B'), b2 = r.rfind('B'), k = r.find('K');
    ASSERT_NE(b1 % 2, b2 % 2) << n << " " << r << ": bishops on one colour";
    ASSERT_TRUE(r.find('R') < k && k < r.rfind('R')) << n << " " << r << ": the king is not between the rooks";
    std::string sorted = r;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, "BBKNNQRR") << n;
    // The board: valid, and both sides with both rights.
    const BOARD b = zk_tools::chess960_board(n);
    ASSERT_TRUE(b.is_valid()) << n;
    EXPECT_EQ(b.m_castling, 15u) << n;
  }
  EXPECT_EQ(seen.size(), 960u);
}

}  // namespace
