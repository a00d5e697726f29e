// The whole-game PGN reader: the forms people and programs write, start positions from FEN,
// comments kept with their moves, and bad games skipped with their lines while the rest is read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "book/pgn_game_reader.h"
#include "movegen/move_maker.h"

namespace {

// The moves of a game in coordinates (real ranks), replayed from its start.
std::string coordinates(const PGN_GAME& g) {
  std::string text;
  BOARD b = g.m_start;
  for (const MOVE m : g.m_moves) {
    const MOVE_MAKER legal(b);
    const unsigned k = legal.index_of(m);
    EXPECT_LT(k, legal.m_count);
    if (k == legal.m_count) break;
    if (!text.empty()) text += ' ';
    text += m.coordinate_notation(b.m_color == D);
    b = legal.board(k);
  }
  return text;
}

struct OUTCOME {
  std::vector<PGN_GAME> games;
  std::vector<std::string> bad;  // "game line: message @ line"
};

OUTCOME read_all(const std::string& text) {
  std::istringstream in(text);
  PGN_GAME_READER reader(in);
  OUTCOME o;
  PGN_GAME g;
  for (PGN_GAME_READER::STATUS s; (s = reader.next(g)) != PGN_GAME_READER::END;) {
    if (s == PGN_GAME_READER::GAME) o.games.push_back(g);
    else o.bad.push_back(std::to_string(g.m_line) + ": " + reader.error() + " @ " + std::to_string(reader.error_line()));
  }
  return o;
}

// Each case as a file from an editor that starts it with a byte-order mark and ends lines with CR LF.
TEST(PgnGameReader, TheFormsOfMovetext) {
  struct CASE {
    const char* text;
    const char* moves;
    const char* result;
  };
  const CASE cases[] = {
      {"1. e4 e5 2. Nf3 1-0", "e2e4 e7e5 g1f3", "1-0"},
      {"1.e4 e5 2.Nf3 Nc6 *", "e2e4 e7e5 g1f3 b8c6", "*"},
      {"1. e4 {best by test} 1... e5 $1 2. Nf3! Nc6?! 0-1", "e2e4 e7e5 g1f3 b8c6", "0-1"},
      {"1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) 1... e5 ; a comment\n2. Qh5 Nc6 3. Bc4 Nf6?? 4. Qxf7# 1-0",
       "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7", "1-0"},
      {"1. e4 {a ( in a comment} e5 1/2-1/2", "e2e4 e7e5", "1/2-1/2"},
      {"1. Nf3 d5 2. Na3 e5 3. Nc4 Nc6 4. Ncxe5 *", "g1f3 d7d5 b1a3 e7e5 a3c4 b8c6 c4e5", "*"},
      {"% an escape line\n1. d4 d5 2. c4 dxc4 3. e3 b5 4. a4 c6 5. axb5 cxb5 6. Qf3 *",
       "d2d4 d7d5 c2c4 d5c4 e2e3 b7b5 a2a4 c7c6 a4b5 c6b5 d1f3", "*"},
      {"1. e4 e5", "e2e4 e7e5", "*"},  // no result token: the tag's, here none
  };
  for (const CASE& c : cases) {
    const OUTCOME o = read_all(std::string("\xef\xbb\xbf[Event \"x\"]\r\n\r\n") + c.text + "\r\n");
    ASSERT_EQ(o.games.size(), 1u) << c.text;
    EXPECT_TRUE(o.bad.empty()) << c.text << ' ' << (o.bad.empty() ? "" : o.bad[0]);
    EXPECT_EQ(coordinates(o.games[0]), c.moves) << c.text;
    EXPECT_EQ(o.games[0].m_result, c.result) << c.text;
  }
}

TEST(PgnGameReader, TagsStartPositionAndComments) {
  const std::string text =
      "[Event \"A \\\"quoted\\\" event\"]\n[White \"zelkora\"]\n[Black \"other\"]\n[Result \"0-1\"]\n"
      "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4r3/K7 b - - 3 40\"]\n\n"
      "{opening remark} 40... Kd7 {-3.20/12 0.5s} 41. Kb1 {+M5/20} {more} 41... Rb2+ 0-1\n";
  const OUTCOME o = read_all(text);
  ASSERT_EQ(o.games.size(), 1u);
  const PGN_GAME& g = o.games[0];
  EXPECT_EQ(g.tag("Event"), "A \"quoted\" event");
  EXPECT_EQ(g.tag("White"), "zelkora");
  EXPECT_EQ(g.tag("Missing"), "");
  EXPECT_EQ(g.m_tags.size(), 6u);
  EXPECT_EQ(g.m_first_move_number, 40);
  EXPECT_EQ(g.m_halfmove_clock, 3);
  EXPECT_EQ(g.m_start.m_color, D);
  EXPECT_EQ(coordinates(g), "e8d7 a1b1 e2b2");
  EXPECT_EQ(g.m_preamble, "opening remark");
  EXPECT_EQ(g.m_comments, (std::vector<std::string>{"-3.20/12 0.5s", "+M5/20 more", ""}));
  EXPECT_EQ(g.white_result(), -1);
}

// A bad game is reported with the line it began on and the line where reading stopped; the games
// after it are read whatever broke it.
TEST(PgnGameReader, BadGamesAreSkippedWithTheirLines) {
  const std::string good = "[Event \"g\"]\n\n1. e4 e5 *\n\n";
  struct CASE {
    const char* bad;
    const char* report;  // the game's first line is 5
  };
  const CASE cases[] = {
      {"[Event \"b\"]\n\n1. e4 e5\n2. Ke3 *\n\n", "5: \"Ke3\" is no legal move in its position @ 8"},
      {"[Event \"b\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n", "5: the FEN \"8/8/8/8/8/8/8/8 w - - 0 1\", which is no valid position @ 6"},
      {"[Event \"b\"]\n[Variant \"chess960\"]\n\n1. e4 *\n\n", "5: the variant \"chess960\", which is not standard chess @ 6"},
      {"[Event \"b\n[Site \"s\"]\n\n1. e4 *\n\n", "5: a tag value without its closing quote @ 6"},
      {"[Event \"b\"]\n\n1. e4 (1. d4 d5 e5\n\n", "5: a variation without its closing parenthesis @ 7"},
      {"[Event \"b\"]\n\n1. e4 } e5 *\n\n", "5: a stray \"}\" @ 7"},
  };
  for (const CASE& c : cases) {
    const OUTCOME o = read_all(good + c.bad + good);
    EXPECT_EQ(o.games.size(), 2u) << c.bad;
    for (const PGN_GAME& g : o.games) EXPECT_EQ(coordinates(g), "e2e4 e7e5") << c.bad;
    ASSERT_EQ(o.bad.size(), 1u) << c.bad;
    EXPECT_EQ(o.bad[0], c.report);
  }
  // An unclosed comment runs to the end of the input: the game is bad and nothing follows.
  const OUTCOME o = read_all(good + "[Event \"b\"]\n\n1. e4 {never closed\n" + good);
  EXPECT_EQ(o.games.size(), 1u);
  EXPECT_EQ(o.bad.size(), 1u);
}

}  // namespace
