// The people's views of a position: the board text and the evaluation with each piece's share.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "full/describe.h"
#include "tests/board_test_util.h"

namespace {

// A position and its colour-flipped twin (ranks mirrored, colours swapped, the other side to move)
// are the same position for the evaluation: every figure seen from White's side changes sign, and a
// piece's share moves to the mirrored square. This catches a perspective mix-up for Black to move.
TEST(FullDescribe, SharesAreSeenFromWhitesSideForEitherSideToMove) {
  const char* const PAIRS[][2] = {
      {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1",
       "rnbqk2r/ppp2ppp/3p1n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R b KQkq - 0 1"},
      {"8/5pk1/6p1/3P4/1r6/6P1/5PK1/2R5 b - - 0 1", "2r5/5pk1/6p1/1R6/3p4/6P1/5PK1/8 w - - 0 1"},
  };
  for (const auto& pair : PAIRS) {
    SCOPED_TRACE(pair[0]);
    const full::EVALUATION_SHARES a = full::evaluation_shares(board_of(pair[0]));
    const full::EVALUATION_SHARES b = full::evaluation_shares(board_of(pair[1]));
    EXPECT_EQ(a.m_total, -b.m_total);
    for (int square = 0; square < 64; ++square) {
      ASSERT_EQ(a.m_has_share[square], b.m_has_share[square ^ 56]) << square;
      EXPECT_EQ(a.m_share[square], -b.m_share[square ^ 56]) << square;
    }
  }
  // Taking a White queen off costs White: its share is positive from White's side.
  const full::EVALUATION_SHARES start = full::evaluation_shares(board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  EXPECT_GT(start.m_share[3], 500);
  EXPECT_LT(start.m_share[59], -500);
  EXPECT_FALSE(start.m_has_share[4]);  // kings have none
}

TEST(FullDescribe, BoardTextShowsThePiecesFromWhitesSideWithFenAndKey) {
  const std::string fen = "4k3/8/8/8/8/8/8/R3K3 b Q - 0 1";
  std::ostringstream text;
  full::write_board(text, board_of(fen));
  const std::string s = text.str();
  EXPECT_NE(s.find(" | k |   |   |   | 8"), std::string::npos) << s;
  EXPECT_NE(s.find(" | R |   |   |   | K |   |   |   | 1"), std::string::npos) << s;
  EXPECT_NE(s.find("Fen: 4k3/8/8/8/8/8/8/R3K3 b Q -"), std::string::npos) << s;
  EXPECT_NE(s.find("Key: "), std::string::npos) << s;
}

}  // namespace
