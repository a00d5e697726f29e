// The data generator: quiet leaves, reproducible games, and a file that reads back and resumes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "full/full_engine.h"
#include "movegen/attacks.h"
#include "tools/common/training_data.h"
#include "tools/datagen/quiet_leaf.h"
#include "tools/datagen/self_play.h"

namespace {

// Reads a FEN and checks the board. The && keeps is_valid from being asked about a position that
// did not parse. A failure is recorded without stopping the test, so the caller still gets the
// board.
BOARD board_of(const std::string& fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest) && b.is_valid()) << fen;
  return b;
}

TEST(FullEvalDatagen, QuietLeafResolvesCaptures) {
  struct CASE {
    const char* fen;
    const char* leaf;  // the expected leaf (FEN as BOARD::fen writes it)
  };
  // The leaf is the position at the end of the capture line, so the side to move tells its length:
  // after exd5 it is Black's turn, one ply on. In the third case Qxd5 cxd5 would give a queen for
  // a pawn, so the root itself is the leaf.
  const CASE cases[] = {
      // quiet: the position itself
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", "4k3/8/8/8/8/8/4P3/4K3 w - - "},
      // a hanging queen is taken
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - -", "4k3/8/8/3P4/8/8/8/4K3 b - - "},
      // a defended pawn is not taken by the queen
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - "},
      // a promotion
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "Q3k3/8/8/8/8/8/8/4K3 b - - "},
  };
  static full::PAWN_CACHE cache;
  cache.clear();
  for (const CASE& c : cases) {
    BOARD leaf;
    zk_tools::quiet_leaf(board_of(c.fen), leaf, cache);
    EXPECT_EQ(leaf.fen(), c.leaf) << c.fen;
  }
}

// Both engines play games 0, 1 and 2 in the same order, so whatever one carries from game to game,
// the other carries too. The 10 passed to play_game is the cap on positions checked below.
TEST(FullEvalDatagen, GamesAreReproducible) {
  full::FULL_ENGINE a, b;
  for (std::uint64_t n = 0; n < 3; ++n) {
    const zk_tools::GAME_RECORD x = zk_tools::play_game(a, 5, n, 300, 10, nullptr);
    const zk_tools::GAME_RECORD y = zk_tools::play_game(b, 5, n, 300, 10, nullptr);
    ASSERT_TRUE(x.m_complete);
    EXPECT_EQ(x.m_plies, y.m_plies);
    EXPECT_EQ(x.m_result, y.m_result);
    EXPECT_EQ(x.m_positions, y.m_positions);
    EXPECT_LE(x.m_positions.size(), 10u);
    for (const BOARD& p : x.m_positions) EXPECT_FALSE(p.king_attacked()) << p.fen();
  }
}

TEST(FullEvalDatagen, WritesParseableLinesAndResumes) {
  const std::string path = ::testing::TempDir() + "zelkora_datagen_fixture.txt";
  // A file left by an earlier run would be resumed, and the first run here must start from
  // nothing.
  std::remove(path.c_str());
  zk_tools::DATAGEN_OPTIONS options;
  options.m_out = path;
  options.m_threads = 2;
  options.m_nodes = 300;
  options.m_seed = 9;
  options.m_format = zk_tools::DATA_FORMAT::TEXT;
  options.m_games = 4;
  options.m_hash_mb = 1;
  options.m_report_seconds = 1000;
  std::ostringstream log;
  ASSERT_EQ(zk_tools::run_datagen(options, log), 0) << log.str();
  {
    // The fragment has no newline: if the second run merely appended, its first line would be
    // glued to it and fail to parse below. The block closes the stream, which flushes it before
    // that run.
    std::ofstream cut(path, std::ios::app);
    cut << "rnbqkbnr/pppp";  // an interrupted write
  }
  ASSERT_EQ(zk_tools::run_datagen(options, log), 0) << log.str();

  std::ifstream in(path);
  std::string line;
  std::set<std::string> games;
  int lines = 0;
  while (std::getline(in, line)) {
    zk_tools::TRAINING_LINE t;
    // Blank and comment lines would fail here too, since they parse as SKIP.
    ASSERT_EQ(zk_tools::parse_training_line(line, t), zk_tools::LINE_KIND::POSITION) << line;
    EXPECT_FALSE(t.m_board.king_attacked()) << line;
    EXPECT_EQ(t.m_game.compare(0, 2, "9-"), 0) << line;
    games.insert(t.m_game);
    ++lines;
  }
  EXPECT_GT(lines, 0);
  // The second run went on after the first one's last game, with four more.
  const std::string marker = "goes on from game ";
  // Both runs write to the same log, so the search from the end finds the second run's message.
  const std::size_t at = log.str().rfind(marker);
  ASSERT_NE(at, std::string::npos) << log.str();
  const int resumed = std::stoi(log.str().substr(at + marker.size()));
  EXPECT_GT(resumed, 0) << log.str();
  // Past the "9-" prefix stands the game number. Resuming at 4, say, four more games are 4 to 7,
  // all below 8.
  for (const std::string& g : games) EXPECT_LT(std::stoi(g.substr(2)), resumed + 4) << g;
  std::remove(path.c_str());
}

}  // namespace
