// The tuner's pieces: the data line format, the weights source writer, and a tuning run on a small
// fixture that lowers the error the same way on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "full/evaluate.h"
#include "movegen/move_maker.h"
#include "tools/common/training_data.h"
#include "tools/common/weights_file.h"
#include "tools/tune/tuner.h"

namespace {

using zk_tools::LINE_KIND;

TEST(FullEvalTools, TrainingLinesReadAndWrite) {
  struct CASE {
    const char* line;
    LINE_KIND kind;
    double result;
    const char* game;
  };
  const CASE cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - [0.5] 7-0-12", LINE_KIND::POSITION, 0.5, "7-0-12"},
      {"8/8/8/4k3/8/8/4K3/8 w - - 0 40 [1.0]", LINE_KIND::POSITION, 1.0, ""},
      {"8/8/8/4k3/8/8/4K3/8 w - - [0-1]\r", LINE_KIND::POSITION, 0.0, ""},
      {"# a comment", LINE_KIND::SKIP, 0, ""},
      {"   ", LINE_KIND::SKIP, 0, ""},
      {"8/8/8/4k3/8/8/4K3/8 w - - [0.7]", LINE_KIND::ERROR, 0, ""},          // no such result
      {"8/8/8/4k3/8/8/4K3/8 w - -", LINE_KIND::ERROR, 0, ""},                // no result
      {"8/8/8/8/8/8/4K3/8 w - - [1.0]", LINE_KIND::ERROR, 0, ""},            // one king only
      {"8/8/8/4k3/8/8/4K3/8 w - - [1.0] two words", LINE_KIND::ERROR, 0, ""},
  };
  for (const CASE& c : cases) {
    zk_tools::TRAINING_LINE t;
    ASSERT_EQ(zk_tools::parse_training_line(c.line, t), c.kind) << c.line;
    if (c.kind != LINE_KIND::POSITION) continue;
    EXPECT_EQ(t.m_result, c.result) << c.line;
    EXPECT_EQ(t.m_game, c.game) << c.line;
    // What format writes reads back as the same position.
    zk_tools::TRAINING_LINE back;
    ASSERT_EQ(zk_tools::parse_training_line(zk_tools::format_training_line(t.m_board, t.m_result, t.m_game), back),
              LINE_KIND::POSITION);
    EXPECT_EQ(back.m_board, t.m_board);
    EXPECT_EQ(back.m_result, t.m_result);
    EXPECT_EQ(back.m_game, t.m_game);
  }
}

// The writer gives back the compiled-in file itself, from its first line of code on.
TEST(FullEvalTools, WeightsSourceIsTheEnginesFile) {
  std::ifstream in(std::string(ZELKORA_SOURCE_DIR) + "/full/eval_weights.cpp");
  std::stringstream file;
  file << in.rdbuf();
  std::ostringstream written;
  zk_tools::write_weights_source(written, full::WEIGHTS, "note");
  auto body = [](const std::string& s) { return s.substr(s.find("#include")); };
  EXPECT_EQ(body(written.str()), body(file.str()));
}

// Positions labelled by a teacher whose knights are worth 150 centipawns more than the engine's:
// tuning from the engine's weights lowers the error and raises the knight's value, with the same
// numbers on one thread and on three.
TEST(FullEvalTools, TuningLowersTheErrorReproducibly) {
  full::EVAL_WEIGHTS teacher = full::WEIGHTS;
  teacher.piece_value[N].mg += 150;
  teacher.piece_value[N].eg += 150;
  std::vector<zk_tools::TRAINING_LINE> lines;
  std::mt19937 rng(7);
  static full::EVAL_TRACE trace;
  std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/epd/ECM.epd");
  std::string text, rest;
  while (std::getline(in, text) && lines.size() < 3000) {
    BOARD b;
    if (!b.read_fen(text, rest) || !b.is_valid()) continue;
    for (int ply = 0; ply < 4; ++ply) {
      const MOVE_MAKER moves(b);
      if (!moves.m_count) break;
      b = moves.board(rng() % moves.m_count);
      full::evaluate_traced(b, trace);
      int mg = 0, eg = 0;
      for (std::size_t i = 0; i < full::N_WEIGHTS; ++i) {
        mg += trace.m_coef[i] * full::flat(teacher)[i].mg;
        eg += trace.m_coef[i] * full::flat(teacher)[i].eg;
      }
      const int white = (b.m_color == L ? 1 : -1) * full::taper(mg, eg, trace.m_phase);
      const double p = 1 / (1 + std::exp(-white / 150.0));
      lines.push_back({b, p > 0.6 ? 1.0 : p < 0.4 ? 0.0 : 0.5, ""});
    }
  }
  ASSERT_GT(lines.size(), 2000u);

  std::vector<double> tuned[2];
  for (int run = 0; run < 2; ++run) {
    zk_tools::TUNER tuner(full::WEIGHTS);
    for (std::size_t i = 0; i < lines.size(); ++i) tuner.add_position(lines[i], i % 5 == 0);
    zk_tools::TUNE_OPTIONS options;
    options.m_epochs = 60;
    options.m_learning_rate = 2;
    options.m_l2 = 1e-6;
    options.m_threads = run == 0 ? 1 : 3;
    options.m_quiet = true;
    std::ostringstream log;
    tuner.run(options, log);
    const std::vector<double> start = tuner.start_params();
    EXPECT_LT(tuner.error(tuner.params(), false, tuner.k(), 1), tuner.error(start, false, tuner.k(), 1));
    EXPECT_LT(tuner.error(tuner.params(), true, tuner.k(), 1), tuner.error(start, true, tuner.k(), 1));
    EXPECT_GT(tuner.result().piece_value[N].mg, full::WEIGHTS.piece_value[N].mg + 30) << log.str();
    tuned[run] = tuner.params();
  }
  EXPECT_EQ(tuned[0], tuned[1]);
}

// A data file: games are told apart by their token, or by a change of result without one; every
// game lands wholly on one side of the split.
TEST(FullEvalTools, LoadSplitsByGame) {
  const std::string path = ::testing::TempDir() + "zelkora_tune_fixture.txt";
  {
    std::ofstream out(path);
    out << "# fixture\n";
    for (int g = 0; g < 40; ++g)
      for (int i = 0; i < 3; ++i)
        out << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - [" << (g % 2 ? "1.0" : "0.0") << "] 1-0-" << g
            << "\n";
    out << "not a position [1.0]\n";
    out << "8/8/8/4k3/8/8/4K3/8 w - - [0.5]\n8/8/8/4k3/8/8/4K3/8 b - - [0.5]\n8/8/8/4k3/8/8/4K3/8 w - - [1.0]\n";
  }
  zk_tools::TUNER tuner(full::WEIGHTS);
  zk_tools::TUNE_OPTIONS options;
  options.m_holdout = 0.5;
  std::ostringstream log;
  ASSERT_TRUE(tuner.load(path, options, log));
  EXPECT_EQ(tuner.games(), 42u);
  EXPECT_EQ(tuner.positions(false) + tuner.positions(true), 123u);
  EXPECT_EQ(tuner.positions(true) % 3, 0u) << "the 40 named games hold 3 lines each";
  EXPECT_NE(log.str().find("unreadable"), std::string::npos);
  std::remove(path.c_str());

  // Human games as a validation set: every fourth position from ply 16 on, none in check.
  ASSERT_TRUE(tuner.load_validation_pgn(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/Carlsen.pgn", 5, log));
  EXPECT_GT(tuner.validation_positions(), 20u);
  EXPECT_LT(tuner.validation_positions(), 5u * 100u);
  EXPECT_FALSE(tuner.load_validation_pgn(path, 5, log));
}

}  // namespace
