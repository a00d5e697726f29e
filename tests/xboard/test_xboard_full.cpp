// The xboard mode with the full engine: its feature line, the table size and thread count from
// the interface, moves by the clock with a depth cap only from "sd", and Chess960.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "full/strength_level.h"
#include "tests/xboard_test_util.h"

namespace {

struct FULL_XBOARD {
  SCRATCH_DIR dir;
  std::string debug_file = dir.path() + "/debug.txt";
  ENGINE_SESSION engine{{"--engine", "full", "--hash", "8", "--debug_file", debug_file}};
  std::vector<std::string> log() const { return split_lines(read_text_file(debug_file)); }
};

TEST(XboardFull, AnnouncesMemoryAndCoresAndTakesThem) {
  FULL_XBOARD xb;
  ASSERT_TRUE(xb.engine.send_all({"xboard", "protover 2", "memory 16", "cores 2", "memory lots", "cores 0",
                                   "ping 1"}));
  std::vector<std::string> replies;
  std::string line;
  while (xb.engine.read_line(line) && line != "pong 1") replies.push_back(line);
  EXPECT_EQ(replies, (std::vector<std::string>{FEATURES_FIRST + " memory=1 smp=1 variants=\"normal,fischerandom\"",
                                              "feature option=\"UCI_LimitStrength -check 0\"",
                                              "feature option=\"UCI_Elo -spin 2850 1350 2850\"", FEATURES,
                                              "Error (bad arguments): memory", "Error (bad arguments): cores"}));
  const std::vector<std::string> log = xb.log();
  EXPECT_EQ(count_lines(log, "memory: 16"), 1);
  EXPECT_EQ(count_lines(log, "cores: 2"), 1);

  // The classic engine announces neither and knows neither command.
  XBOARD classic;
  ASSERT_TRUE(classic.engine.send_all({"xboard", "memory 16", "ping 2"}));
  ASSERT_TRUE(classic.engine.read_line(line));
  EXPECT_EQ(line, "pong 2");
  EXPECT_EQ(count_lines(classic.log(), "UNKNOWN"), 1);
}

TEST(XboardFull, PlaysByTheClockAndSdCapsTheDepth) {
  FULL_XBOARD xb;
  BOARD board = start_board();
  ASSERT_TRUE(xb.engine.send_all({"xboard", "protover 2", "new", "level 40 0:30 0", "post", "e2e4"}));
  ASSERT_TRUE(play(board, "e2e4"));
  std::string line;
  int deepest = 0;
  while (xb.engine.read_line(line, 20000) && line.rfind("move ", 0) != 0) {
    const int depth = std::atoi(line.c_str());
    if (depth > deepest) deepest = depth;
  }
  expect_engine_move(board, line);
  EXPECT_GT(deepest, 7);  // deeper than the classic engine's default cap, on a budget of well under a second

  ASSERT_TRUE(xb.engine.send_all({"sd 3", "force", "e7e5", "go"}));
  deepest = 0;
  while (xb.engine.read_line(line, 20000) && line.rfind("move ", 0) != 0) {
    const int depth = std::atoi(line.c_str());
    if (depth > deepest) deepest = depth;
  }
  EXPECT_EQ(deepest, 3);
  EXPECT_EQ(line.rfind("move ", 0), 0u) << line;
}

// The lines up to "pong N" after sending lines and "ping N".
std::vector<std::string> replies_to(FULL_XBOARD& xb, std::vector<std::string> lines, int n) {
  lines.push_back("ping " + std::to_string(n));
  EXPECT_TRUE(xb.engine.send_all(lines));
  std::vector<std::string> replies;
  std::string line;
  while (xb.engine.read_line(line, 20000) && line != "pong " + std::to_string(n)) replies.push_back(line);
  return replies;
}

TEST(XboardFull, Chess960AsCutechessStartsIt) {
  FULL_XBOARD xb;
  ASSERT_EQ(replies_to(xb, {"xboard", "protover 2"}, 1).size(), 4u);
  // The only legal move is castling with the king already on g1: written O-O, also in the PV.
  const std::vector<std::string> moved =
      replies_to(xb, {"new", "variant fischerandom", "force", "setboard k4r2/8/8/8/8/7p/7P/6KR w K - 0 1", "post",
                      "sd 2", "go"}, 2);
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.back(), "move O-O");
  for (std::size_t i = 0; i + 1 < moved.size(); ++i)
    EXPECT_NE(moved[i].find(" O-O"), std::string::npos) << moved[i];
  // Castling read as O-O, O-O-O or the king taking its rook; the king's move onto its target is
  // no castling here. X-FEN and Shredder-FEN both set up.
  EXPECT_EQ(replies_to(xb, {"force", "setboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1", "e2e4", "O-O",
                            "b1a1"}, 3),
            std::vector<std::string>{});
  EXPECT_EQ(replies_to(xb, {"setboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b HAha - 0 1", "O-O-O", "b1g1"}, 4),
            std::vector<std::string>{"Illegal move: b1g1"});
  // "new" is standard chess again: e1g1 castles, O-O is no move and a Chess960 FEN no position.
  EXPECT_EQ(replies_to(xb, {"new", "force", "e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1", "O-O"}, 5),
            std::vector<std::string>{});
  EXPECT_EQ(count_lines(xb.log(), "UNKNOWN"), 1);
  EXPECT_EQ(replies_to(xb, {"setboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1"}, 6),
            std::vector<std::string>{"tellusererror Illegal position"});
}

// The strength level's options, as the feature lines announce them: set, clamped or refused; at the
// lowest level the engine's thinking stays within the level's depth cap. The classic engine has none.
TEST(XboardFull, StrengthOptionsSetTheLevel) {
  FULL_XBOARD xb;
  const std::vector<std::string> replies =
      replies_to(xb, {"xboard", "protover 2", "option UCI_LimitStrength=1", "option UCI_Elo=900", "option UCI_Elo=x",
                      "option UCI_LimitStrength=2", "option Hash=5", "option"}, 1);
  ASSERT_EQ(replies.size(), 8u);
  for (std::size_t i = 4; i < replies.size(); ++i) EXPECT_EQ(replies[i], "Error (bad arguments): option");
  EXPECT_EQ(count_lines(xb.log(), "option: UCI_LimitStrength=true"), 1);
  EXPECT_EQ(count_lines(xb.log(), "option: UCI_Elo=1350"), 1);
  const std::vector<std::string> moved = replies_to(xb, {"new", "level 40 0:30 0", "post", "go"}, 2);
  ASSERT_GE(moved.size(), 2u);
  EXPECT_EQ(moved.back().rfind("move ", 0), 0u) << moved.back();
  const int cap = full::STRENGTH_LEVEL::params(full::STRENGTH_LEVEL::MIN_ELO).m_max_depth;
  for (std::size_t i = 0; i + 1 < moved.size(); ++i) EXPECT_LE(std::stoi(moved[i]), cap) << moved[i];

  XBOARD classic;
  ASSERT_TRUE(classic.engine.send_all({"xboard", "option UCI_Elo=1500", "ping 2"}));
  std::string line;
  ASSERT_TRUE(classic.engine.read_line(line));
  EXPECT_EQ(line, "pong 2");
  EXPECT_EQ(count_lines(classic.log(), "UNKNOWN"), 1);
}

}  // namespace
