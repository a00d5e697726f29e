// The xboard mode with the full engine: its feature line, the table size and thread count from
// the interface, and moves by the clock with a depth cap only from "sd".
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_EQ(replies, (std::vector<std::string>{FEATURES_FIRST + " memory=1 smp=1", FEATURES,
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

}  // namespace
