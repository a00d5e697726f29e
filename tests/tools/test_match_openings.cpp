// The match openings made from the data generator's openings: legal, level, distinct, the same
// on any thread count, and never a position of the list they must not repeat.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "full/full_engine.h"
#include "movegen/move_maker.h"
#include "tests/full/full_test_util.h"
#include "tools/datagen/match_openings.h"
#include "tools/datagen/position_list.h"
#include "tools/datagen/self_play.h"

namespace {

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

zk_tools::OPENINGS_OPTIONS tiny_set(const std::string& path, int threads) {
  zk_tools::OPENINGS_OPTIONS o;
  o.m_out = path;
  o.m_count = 4;
  o.m_seed = 3;
  o.m_threads = threads;
  o.m_nodes = 300;
  o.m_verify_nodes = 3000;
  o.m_hash_mb = 1;
  o.m_report_seconds = 1000;
  return o;
}

TEST(MatchOpenings, LevelDistinctLegalAndIndependentOfThreads) {
  const std::string path = ::testing::TempDir() + "zelkora_openings.epd";
  std::ostringstream log;
  ASSERT_EQ(zk_tools::run_openings(tiny_set(path, 2), log), 0) << log.str();
  const std::vector<std::string> lines = lines_of(path);
  ASSERT_EQ(lines.size(), 4u);

  std::ifstream in(path);
  std::vector<BOARD> boards;
  std::string error;
  ASSERT_TRUE(zk_tools::read_position_list(in, boards, error)) << error;
  ASSERT_EQ(boards.size(), 4u);
  std::set<std::string> seen;
  full::FULL_ENGINE engine;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    EXPECT_TRUE(seen.insert(zk_tools::position_identity(boards[i])).second) << "twice: " << lines[i];
    // Four FEN fields, half-move clock 0 and the full-move number after 8 to 10 random plies.
    std::istringstream fields(lines[i]);
    std::string placement, side, castling, ep, halfmove, fullmove, more;
    fields >> placement >> side >> castling >> ep >> halfmove >> fullmove;
    EXPECT_FALSE(fields >> more) << lines[i];
    EXPECT_EQ(halfmove, "0") << lines[i];
    EXPECT_TRUE((side == "w" && (fullmove == "5" || fullmove == "6")) || (side == "b" && fullmove == "5")) << lines[i];
    // The deeper search the opening passed finds it level again.
    int score = 0;
    bool mate = true;
    ASSERT_TRUE(zk_tools::first_search_score(engine, boards[i], 3000, 0, nullptr, score, mate)) << lines[i];
    EXPECT_FALSE(mate) << lines[i];
    EXPECT_LE(std::abs(score), 60) << lines[i];
  }

  // One thread decides the same candidates in the same order.
  const std::string alone = ::testing::TempDir() + "zelkora_openings_1.epd";
  ASSERT_EQ(zk_tools::run_openings(tiny_set(alone, 1), log), 0) << log.str();
  EXPECT_EQ(lines_of(alone), lines);

  // The first opening in the list not to repeat, as another list may write it (an EPD operation
  // for clocks, CRLF, a comment): the set goes on to the next level candidate instead.
  const std::string list = ::testing::TempDir() + "zelkora_openings_list.epd";
  {
    std::istringstream first(lines[0]);
    std::string placement, side, castling, ep;
    first >> placement >> side >> castling >> ep;
    std::ofstream out(list);
    out << "# taken\n\n" << placement << " " << side << " " << castling << " " << ep << " bm e4;\r\n";
  }
  zk_tools::OPENINGS_OPTIONS without_first = tiny_set(alone, 2);
  without_first.m_exclude = list;
  std::ostringstream excluded_log;
  ASSERT_EQ(zk_tools::run_openings(without_first, excluded_log), 0) << excluded_log.str();
  const std::vector<std::string> others = lines_of(alone);
  ASSERT_EQ(others.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(others.begin(), others.begin() + 3),
            std::vector<std::string>(lines.begin() + 1, lines.end()));
  EXPECT_NE(excluded_log.str().find("1 in the list"), std::string::npos) << excluded_log.str();
  std::remove(path.c_str());
  std::remove(alone.c_str());
  std::remove(list.c_str());
}

TEST(MatchOpenings, PositionListsAndIdentities) {
  struct CASE {
    const char* fen;
    const char* identity;
  };
  const CASE cases[] = {
      // after 1.e4 no pawn can take en passant: the square is not part of the opening
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
      // here exf6 e.p. is legal: it is
      {"rnbqkbnr/ppppp1pp/8/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
       "rnbqkbnr/ppppp1pp/8/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6"},
      // an en passant capture that would leave the king in check is no capture
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "8/8/8/K2pP2r/8/8/8/7k w - -"},
  };
  for (const CASE& c : cases) {
    const BOARD b = full_test::board_of(c.fen);
    EXPECT_EQ(zk_tools::position_identity(b), c.identity) << c.fen;
    EXPECT_EQ(zk_tools::position_key(b), zk_tools::position_key(full_test::board_of(c.identity))) << c.fen;
  }

  // A bad line is named by its number; lines of nothing and comments are no positions.
  std::istringstream list("# set\r\n\r\n4k3/8/8/8/8/8/8/4K3 w - - 0 1\r\n4k3/8/8/8/8/8/8/4KK2 w - -\n");
  std::vector<BOARD> boards;
  std::string error;
  EXPECT_FALSE(zk_tools::read_position_list(list, boards, error));
  EXPECT_NE(error.find("line 4"), std::string::npos) << error;
  EXPECT_EQ(boards.size(), 1u);
}

}  // namespace
