// The people's views of a position: the board text and the evaluation with each piece's share, of
// the evaluation the full engine searches with (the hand-written one, or a network loaded by
// EvalFile).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "full/describe.h"
#include "full/full_engine.h"
#include "full/nnue.h"
#include "search/engine_options.h"
#include "tests/board_test_util.h"

namespace {

const std::string TRAINED_NET = std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/nnue/trained_32.nnue";

// A full engine with a small table, evaluating with the network file net ("" for the build's own).
std::unique_ptr<full::FULL_ENGINE> engine_with(const std::string& net) {
  std::unique_ptr<full::FULL_ENGINE> engine(new full::FULL_ENGINE());
  std::string message;
  EXPECT_TRUE(engine->set_option(engine_option::HASH, "1", message));
  if (!net.empty()) {
    EXPECT_TRUE(engine->set_option(engine_option::EVAL_FILE, net, message));
    EXPECT_TRUE(engine->net()) << message;
  }
  return engine;
}

// A position and its colour-flipped twin (ranks mirrored, colours swapped, the other side to move)
// are the same position for either evaluation: every figure seen from White's side changes sign,
// and a piece's share moves to the mirrored square. This catches a perspective mix-up for Black to
// move.
TEST(FullDescribe, SharesAreSeenFromWhitesSideForEitherSideToMove) {
  const char* const PAIRS[][2] = {
      {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1",
       "rnbqk2r/ppp2ppp/3p1n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R b KQkq - 0 1"},
      {"8/5pk1/6p1/3P4/1r6/6P1/5PK1/2R5 b - - 0 1", "2r5/5pk1/6p1/1R6/3p4/6P1/5PK1/8 w - - 0 1"},
  };
  for (const std::string& net : {std::string(), TRAINED_NET}) {
    const std::unique_ptr<full::FULL_ENGINE> engine = engine_with(net);
    for (const auto& pair : PAIRS) {
      SCOPED_TRACE(pair[0] + (" " + engine->evaluation_name()));
      const full::EVALUATION_SHARES a = full::evaluation_shares(board_of(pair[0]), *engine);
      const full::EVALUATION_SHARES b = full::evaluation_shares(board_of(pair[1]), *engine);
      EXPECT_EQ(a.m_total, -b.m_total);
      for (int square = 0; square < 64; ++square) {
        ASSERT_EQ(a.m_has_share[square], b.m_has_share[square ^ 56]) << square;
        EXPECT_EQ(a.m_share[square], -b.m_share[square ^ 56]) << square;
      }
    }
  }
  // Taking a White queen off costs White: its share is positive from White's side.
  const full::EVALUATION_SHARES start =
      full::evaluation_shares(board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), *engine_with(""));
  EXPECT_GT(start.m_share[3], 500);
  EXPECT_LT(start.m_share[59], -500);
  EXPECT_FALSE(start.m_has_share[4]);  // kings have none
}

// With a network loaded, eval shows the network's own output (the search's static evaluation) and
// shares taken with it, and says that it is the network.
TEST(FullDescribe, EvaluationIsTheLoadedNetworksAndSaysSo) {
  const std::unique_ptr<full::FULL_ENGINE> engine = engine_with(TRAINED_NET);
  const BOARD board = board_of("8/5pk1/6p1/3P4/1r6/6P1/5PK1/2R5 b - - 0 1");
  std::vector<std::int16_t> scratch(2 * engine->net()->hidden());
  const int net_black = engine->net()->evaluate(board, scratch.data());  // Black to move
  EXPECT_EQ(engine->static_evaluation(board), net_black);
  const full::EVALUATION_SHARES shares = full::evaluation_shares(board, *engine);
  EXPECT_EQ(shares.m_total, -net_black);
  // The rook on b4 (real square 25): the net's output without it.
  BOARD without = board_of("8/5pk1/6p1/3P4/8/6P1/5PK1/2R5 b - - 0 1");
  ASSERT_TRUE(shares.m_has_share[25]);
  EXPECT_EQ(shares.m_share[25], -net_black + engine->net()->evaluate(without, scratch.data()));

  std::ostringstream text;
  full::write_evaluation(text, board, *engine);
  EXPECT_NE(text.str().find("\nEvaluation: the network 768->32x2->1 SCReLU, hash "), std::string::npos) << text.str();
  char total[64];
  std::snprintf(total, sizeof total, "Final evaluation %+.2f (white side)", -net_black / 100.0);
  EXPECT_NE(text.str().find(total), std::string::npos) << text.str();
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
