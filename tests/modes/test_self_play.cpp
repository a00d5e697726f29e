#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "modes/self_play.h"
#include "core/board.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string play_from(const char* fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest)) << fen;
  std::ostringstream os;
  random_play_from(b, os);
  return os.str();
}

std::string run_binary(const std::string& args) {
  const std::string cmd = std::string(ZELKORA_BINARY) + " " + args + " </dev/null 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(SelfPlay, GameEndsWithoutAMoveForTheSideThatCannotPlay) {
  struct CASE { const char* fen; const char* result; };
  const CASE cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - -", "MATE"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", "Stale DRAW"},
      {"7k/8/6K1/8/8/8/8/5N2 w - -", "DRAW by material"},
      {"7k/8/6K1/8/8/8/8/8 b - -", "DRAW by material"},
  };
  for (const CASE& c : cases) {
    const std::vector<std::string> lines = lines_of(play_from(c.fen));
    ASSERT_GE(lines.size(), 13u) << c.fen;
    EXPECT_EQ(lines[0], "[0]") << c.fen;
    EXPECT_EQ(lines[1], c.result) << c.fen;
    EXPECT_EQ(lines.size(), 13u) << c.fen;  // the counter, the result and the 11-line board display
  }
}

// Plays random games from the start position until one ends in the wanted way; returns its lines.
std::vector<std::string> find_game(const std::string& result) {
  BOARD start;
  std::string rest;
  EXPECT_TRUE(start.read_fen(START_FEN, rest));
  for (unsigned seed = 1; seed < 2000; ++seed) {
    std::srand(seed);
    std::ostringstream os;
    random_play_from(start, os);
    std::vector<std::string> lines = lines_of(os.str());
    if (lines.size() > 12 && lines[lines.size() - 12] == result) return lines;
  }
  ADD_FAILURE() << "no game ended with " << result;
  return {};
}

TEST(SelfPlay, MoveLimitEndsTheGameAfterTheSixHundredthMove) {
  const std::vector<std::string> lines = find_game("max number of moves exceeded");
  ASSERT_FALSE(lines.empty());
  // Each played ply is a counter line, the move and an empty line.
  ASSERT_EQ(lines.size(), 600u * 3 + 1 + 11);
  EXPECT_EQ(lines[0], "[0]");
  EXPECT_EQ(lines[599 * 3], "[599]");
  EXPECT_EQ(lines[599 * 3 + 2], "");
  EXPECT_NE(lines[599 * 3 + 1], "");
}

TEST(SelfPlay, MateIsAnnouncedAfterTheMatedSidesCounter) {
  const std::vector<std::string> lines = find_game("MATE");
  ASSERT_GE(lines.size(), 13u);
  const std::string& counter = lines[lines.size() - 13];
  EXPECT_EQ(counter.front(), '[');
  // The mated side is the one to move: the final board has the side to move in check, and the
  // move count is odd exactly when black is mated.
  const int plies = std::atoi(counter.c_str() + 1);
  const std::string& fen = lines[lines.size() - 11];
  EXPECT_EQ(fen.find(plies % 2 ? " b " : " w "), fen.find(' ')) << fen;
}

TEST(SelfPlay, SeedReplaysTheSameGame) {
  const std::string a = run_binary("--seed 42 self");
  const std::string b = run_binary("--seed 42 self");
  const std::string c = run_binary("--seed 43 self");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const std::vector<std::string> lines = lines_of(a);
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(lines[0], "seed = 42");
  EXPECT_EQ(lines[1], "[0]");
  EXPECT_EQ(lines.back(), "seed = 42");
}

}  // namespace
