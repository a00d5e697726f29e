// The UCI front end with the full engine, its default: its options, the same node counts after
// ucinewgame, MultiPV lines, and the switch between the engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "full/bench.h"
#include "tests/uci_test_util.h"

namespace {

// The full engine is the UCI mode's default; a small table keeps the start quick.
struct FULL_UCI : UCI_ENGINE {
  FULL_UCI() : UCI_ENGINE({"--hash", "4", "uci"}, false) {}
};

// The value after word in line ("" when it has none).
std::string value_of(const std::string& line, const std::string& word) {
  const std::size_t at = line.find(" " + word + " ");
  if (at == std::string::npos) return "";
  const std::size_t from = at + word.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

TEST(UciFull, SearchesAfterUcinewgameRepeatTheirNodeCounts) {
  FULL_UCI uci;
  std::vector<std::string> finals;
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(uci.engine.send_all({"ucinewgame", "position startpos moves e2e4 c7c5 g1f3", "go depth 9"}));
    const std::vector<std::string> lines = uci.read_until("bestmove");
    ASSERT_GE(lines.size(), 2u);
    const std::string& last_info = lines[lines.size() - 2];
    EXPECT_EQ(value_of(last_info, "depth"), "9") << last_info;
    EXPECT_NE(value_of(last_info, "seldepth"), "") << last_info;
    finals.push_back(value_of(last_info, "nodes") + " " + value_of(last_info, "pv") + " " + lines.back());
  }
  EXPECT_EQ(finals[0], finals[1]);
}

TEST(UciFull, OptionsActOnTheFullEngineAndTheClassicOneIsAChoiceAway) {
  FULL_UCI uci;
  // MultiPV 3: three lines an iteration, numbered, best first.
  EXPECT_EQ(uci.exchange({"setoption name MultiPV value 3", "setoption name Threads value 2",
                          "setoption name Clear Hash", "position startpos"}),
            std::vector<std::string>{});
  ASSERT_TRUE(uci.engine.send("go depth 6"));
  std::vector<std::string> sixth;
  for (const std::string& line : uci.read_until("bestmove"))
    if (starts_with(line, "info depth 6 ")) sixth.push_back(value_of(line, "multipv"));
  EXPECT_EQ(sixth, (std::vector<std::string>{"1", "2", "3"}));

  // A table the machine cannot give keeps the old one and says so.
  const std::vector<std::string> replies = uci.exchange({"setoption name Hash value 65536"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(starts_with(replies[0], "info string ")) << replies[0];

  // The classic engine searches exactly its depth and shows no seldepth; back to the full one.
  EXPECT_EQ(uci.exchange({"setoption name Engine value classic", "setoption name MultiPV value 1"}),
            std::vector<std::string>{});
  ASSERT_TRUE(uci.engine.send("go depth 4"));
  std::vector<std::string> lines = uci.read_until("bestmove");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info depth 4 score ")) << lines[lines.size() - 2];
  EXPECT_EQ(uci.exchange({"setoption name Engine value full"}), std::vector<std::string>{});
  ASSERT_TRUE(uci.engine.send("go depth 4"));
  lines = uci.read_until("bestmove");
  EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info depth 4 seldepth ")) << lines[lines.size() - 2];
  EXPECT_EQ(uci.exchange({"setoption name Engine value strong"}).size(), 1u);
}

// The people's and testers' commands at the prompt: d and eval describe the current position,
// bench runs the same node count as the bench in-process and ends with "N nodes N nps".
TEST(UciFull, BoardEvaluationAndBenchCommands) {
  FULL_UCI uci;
  std::vector<std::string> d = uci.exchange({"position startpos moves e2e4 e7e5 g1f3", "d"});
  EXPECT_EQ(count_prefix(d, "Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -"), 1);
  EXPECT_EQ(count_prefix(d, "Key: "), 1);
  const std::vector<std::string> eval = uci.exchange({"eval"});
  EXPECT_EQ(count_prefix(eval, "Final evaluation "), 1);

  ASSERT_TRUE(uci.engine.send("bench 3"));
  const std::vector<std::string> bench = uci.read_until(std::to_string(full::run_bench(3).m_nodes) + " nodes ");
  ASSERT_FALSE(bench.empty());
  EXPECT_EQ(bench.back().substr(bench.back().size() - 4), " nps");
  EXPECT_TRUE(uci.exchange({}).empty());  // nothing after it
}

}  // namespace
