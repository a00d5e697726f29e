// The UCI front end with the full engine, its default: its options, the same node counts after
// ucinewgame, MultiPV lines, the switch between the engines, and the chances UCI_ShowWDL adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "full/bench.h"
#include "full/strength_level.h"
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

// UCI_LimitStrength and UCI_Elo: at the lowest level (an Elo below the range is clamped to it) a
// clock search shows the level's few MultiPV lines, shallow, and answers one of their moves;
// analysis, the level off, or the top of the range search as the engine does without a level.
TEST(UciFull, LimitStrengthPlaysTheLevelOfUciElo) {
  FULL_UCI uci;
  const std::string fen = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
  const auto deepest_and_lines = [&](const std::string& go, std::string& best) {
    EXPECT_TRUE(uci.engine.send_all({fen, go}));
    // An infinite search is stopped once it has shown an iteration: a stop before the first one
    // ends may answer without any line to compare with.
    bool stop_due = go == "go infinite";
    std::vector<std::string> lines;
    std::string line;
    int deepest = 0, multipv = 0;
    std::vector<std::string> firsts;
    for (;;) {
      EXPECT_TRUE(uci.engine.read_line(line, 20000));
      if (starts_with(line, "bestmove")) break;
      if (!starts_with(line, "info depth ")) continue;
      if (stop_due) {
        EXPECT_TRUE(uci.engine.send("stop"));
        stop_due = false;
      }
      const int depth = std::stoi(value_of(line, "depth"));
      if (depth > deepest) firsts.clear();
      deepest = std::max(deepest, depth);
      const std::string k = value_of(line, "multipv");
      multipv = std::max(multipv, k.empty() ? 0 : std::stoi(k));
      firsts.push_back(value_of(line, "pv"));
    }
    best = words_of(line)[1];
    // Stopped, the answer may come from the unfinished iteration: a root move whose search ended
    // and beat the best before it, shown in no line yet.
    if (go != "go infinite") {
      EXPECT_NE(std::find(firsts.begin(), firsts.end(), best), firsts.end()) << line;
    }
    return std::make_pair(deepest, multipv);
  };
  std::string best;
  EXPECT_EQ(uci.exchange({"setoption name UCI_LimitStrength value true"}), std::vector<std::string>{});
  EXPECT_EQ(uci.exchange({"setoption name UCI_Elo value 0"}).size(), 1u);
  const full::LEVEL_PARAMS lowest = full::STRENGTH_LEVEL::params(full::STRENGTH_LEVEL::MIN_ELO);
  auto [depth, lines] = deepest_and_lines("go wtime 60000 btime 60000", best);
  EXPECT_LE(depth, lowest.m_max_depth);
  EXPECT_EQ(lines, lowest.m_candidates);
  // A deeper go line still searches the level's depth; analysis keeps the full strength.
  std::tie(depth, lines) = deepest_and_lines("go depth 12", best);
  EXPECT_LE(depth, lowest.m_max_depth);
  std::tie(depth, lines) = deepest_and_lines("go infinite", best);
  EXPECT_EQ(lines, 0);
  for (const char* option : {"setoption name UCI_LimitStrength value false", "setoption name UCI_Elo value 2850"}) {
    EXPECT_EQ(uci.exchange({"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1350", option}),
              std::vector<std::string>{});
    std::tie(depth, lines) = deepest_and_lines("go depth 7", best);
    EXPECT_EQ(depth, 7) << option;
    EXPECT_EQ(lines, 0) << option;
  }
}

// The people's and testers' commands at the prompt: d and eval describe the current position,
// bench runs the same node count as the bench in-process and ends with "N nodes N nps"; eval
// says which evaluation it shows, a network once EvalFile names one.
TEST(UciFull, BoardEvaluationAndBenchCommands) {
  FULL_UCI uci;
  std::vector<std::string> d = uci.exchange({"position startpos moves e2e4 e7e5 g1f3", "d"});
  EXPECT_EQ(count_prefix(d, "Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -"), 1);
  EXPECT_EQ(count_prefix(d, "Key: "), 1);
  const std::vector<std::string> eval = uci.exchange({"eval"});
  EXPECT_EQ(count_prefix(eval, "Final evaluation "), 1);
  EXPECT_EQ(count_prefix(eval, "Evaluation: the "), 1);

  ASSERT_TRUE(uci.engine.send("bench 3"));
  const std::vector<std::string> bench = uci.read_until(std::to_string(full::run_bench(3).m_nodes) + " nodes ");
  ASSERT_FALSE(bench.empty());
  EXPECT_EQ(bench.back().substr(bench.back().size() - 4), " nps");
  EXPECT_TRUE(uci.exchange({}).empty());  // nothing after it

  // A network named by EvalFile is the evaluation eval shows from then on.
  const std::string net = std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/nnue/trained_32.nnue";
  EXPECT_EQ(uci.exchange({"setoption name EvalFile value " + net}).size(), 1u);  // its info string
  const std::vector<std::string> net_eval = uci.exchange({"eval"});
  EXPECT_EQ(count_prefix(net_eval, "Evaluation: the network 768->32x2->1 SCReLU"), 1);
  EXPECT_EQ(count_prefix(net_eval, "Final evaluation "), 1);
  // eval answers while the network searches, and the search goes on to its answer.
  ASSERT_TRUE(uci.engine.send_all({"position startpos", "go infinite", "eval"}));
  EXPECT_EQ(count_prefix(uci.read_until("Final evaluation "), "Evaluation: the network 768->32x2->1 SCReLU"), 1);
  ASSERT_TRUE(uci.engine.send("stop"));
  EXPECT_EQ(count_prefix(uci.read_until("bestmove"), "bestmove"), 1);
}

// UCI_ShowWDL: the full engine's lines carry "wdl W D L" right after the score, per mille and
// summing to 1000, the win share rising with the score and mates decided; the classic engine's
// lines stay exactly as they are.
TEST(UciFull, ShowWdlAddsTheChancesAfterTheFullEnginesScore) {
  FULL_UCI uci;
  const std::regex wdl(" score (cp (-?[0-9]+)|mate (-?[0-9]+))( wdl ([0-9]+) ([0-9]+) ([0-9]+))?( lowerbound| upperbound)? nodes ");
  struct CASE {
    const char* fen;
    const char* go;
  };
  const CASE cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "go depth 8"},
      {"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1", "go depth 8"},        // four pawns up
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", "go depth 7"},    // mate in 3
  };
  for (const bool on : {false, true}) {
    ASSERT_EQ(uci.exchange({std::string("setoption name UCI_ShowWDL value ") + (on ? "true" : "false")}),
              std::vector<std::string>{});
    for (const CASE& c : cases) {
      ASSERT_EQ(uci.exchange({std::string("position fen ") + c.fen}), std::vector<std::string>{});
      ASSERT_TRUE(uci.engine.send(c.go));
      for (const std::string& line : uci.read_until("bestmove")) {
        if (!starts_with(line, "info depth")) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, wdl)) << line;
        ASSERT_EQ(m[4].matched, on) << line;
        if (!on) continue;
        const int w = std::stoi(m[5]), d = std::stoi(m[6]), l = std::stoi(m[7]);
        EXPECT_EQ(w + d + l, 1000) << line;
        if (m[3].matched) EXPECT_EQ(std::stoi(m[3]) > 0 ? w : l, 1000) << line;
        else if (std::stoi(m[2]) > 300) EXPECT_GT(w, 500) << line;
        else if (std::stoi(m[2]) > 0) EXPECT_GE(w, l) << line;
        else EXPECT_LE(w, l) << line;
      }
    }
  }
  // The classic engine: the option changes none of its lines.
  std::vector<std::vector<std::string>> classic;
  for (const char* value : {"false", "true"}) {
    ASSERT_EQ(uci.exchange({"setoption name Engine value classic", std::string("setoption name UCI_ShowWDL value ") + value,
                            std::string("position fen ") + cases[1].fen}),
              std::vector<std::string>{});
    ASSERT_TRUE(uci.engine.send("go depth 4"));
    std::vector<std::string> lines = uci.read_until("bestmove");
    for (std::string& line : lines) line = std::regex_replace(line, std::regex(" (nps|time) [0-9]+"), "");
    classic.push_back(lines);
  }
  EXPECT_EQ(classic[0], classic[1]);
  EXPECT_EQ(classic[0][classic[0].size() - 2].find(" wdl "), std::string::npos);
}

}  // namespace
