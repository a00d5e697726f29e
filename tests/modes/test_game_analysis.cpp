// A game judged with scripted scores: the drops in expected score give the marks and the
// variations, and the annotated text says so, move by move.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "book/pgn_game_reader.h"
#include "full/wdl.h"
#include "modes/annotated_pgn.h"
#include "modes/game_analysis.h"
#include "movegen/move_maker.h"

namespace {

// Answers the position after N half-moves with the N-th scripted score (side to move); its line
// is the game's own next move where the script says so, else the first two legal moves.
class SCRIPTED_ENGINE : public ENGINE {
 public:
  SCRIPTED_ENGINE(std::vector<int> scores, std::vector<bool> plays_game_move, std::vector<MOVE> game)
      : m_scores(std::move(scores)), m_plays_game_move(std::move(plays_game_move)), m_game(std::move(game)) {}
  const char* name() const override { return "scripted"; }
  void new_game() override { ++m_new_games; }
  bool set_option(const std::string&, const std::string&, std::string&) override { return false; }
  SEARCH_RESULT search(const SEARCH_TASK& task, const SEARCH_LIMITS&, const SEARCH_REPORT_SINK& sink) override {
    const std::size_t ply = task.m_history.size();
    SEARCH_REPORT r;
    r.m_complete = true;
    r.m_units_per_pawn = 100;
    r.m_depth = 1;
    r.m_score = m_scores.at(ply);
    const MOVE_MAKER legal(task.m_root);
    const MOVE first = ply < m_game.size() && m_plays_game_move[ply] ? m_game[ply] : legal.move(0);
    r.m_pv[r.m_pv_length++] = first;
    const MOVE_MAKER replies(legal.board(legal.index_of(first)));
    if (replies.m_count > 0) r.m_pv[r.m_pv_length++] = replies.move(0);
    sink(r);
    ++m_searches;
    SEARCH_RESULT result;
    result.m_move = first;
    return result;
  }
  int m_searches = 0;
  int m_new_games = 0;

 private:
  std::vector<int> m_scores;
  std::vector<bool> m_plays_game_move;
  std::vector<MOVE> m_game;
};

PGN_GAME game_of(const std::string& text) {
  std::istringstream in(text);
  PGN_GAME_READER reader(in);
  PGN_GAME g;
  EXPECT_EQ(reader.next(g), PGN_GAME_READER::GAME) << reader.error();
  return g;
}

std::string one_line(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(GameAnalysis, DropsInExpectedScoreGiveTheMarksAndTheBetterLines) {
  // Centre 100 cp, width 50 at every material: E(0) .500, E(30) .564, E(50) .611, E(100) .741.
  const full::WDL_MODEL model({{100.0, 0.0, 0.0}, {50.0, 0.0, 0.0}});
  const PGN_GAME game = game_of("[White \"A\"]\n[Black \"B\"]\n[Annotator \"someone\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n");
  // Scores of the positions before each move and after the last, side to move. The drop of move i
  // is E(s[i]) + E(s[i + 1]) - 1:
  //   e4 .000, e5 .064 ?!, Nf3 .129 ?, Nc6 .305 ??, Bb5 .352 but the engine's own move, a6 < 0.
  SCRIPTED_ENGINE engine({0, 0, 30, 30, 100, 50, -80}, {false, false, false, false, true, false}, game.m_moves);
  const GAME_ANALYSIS a = analyse_game(game, engine, SEARCH_LIMITS(), model);
  EXPECT_EQ(engine.m_searches, 7);
  EXPECT_EQ(engine.m_new_games, 1);
  EXPECT_EQ(a.m_marks, (std::vector<MOVE_MARK>{MARK_NONE, MARK_INACCURACY, MARK_MISTAKE, MARK_BLUNDER, MARK_NONE, MARK_NONE}));
  EXPECT_NEAR(a.m_drops[3], 0.305, 0.001);
  EXPECT_EQ(a.m_drops[4], 0.0);
  EXPECT_EQ(a.m_drops[5], 0.0);

  std::ostringstream out;
  write_annotated_game(out, game, a, "Zelkora test", model);
  const std::string text = out.str();
  EXPECT_EQ(one_line(text),
            "[White \"A\"] [Black \"B\"] [Annotator \"Zelkora test\"] "
            "1. e4 {[%eval 0.00]} 1... e5 $6 {[%eval 0.30]} 2. Nf3 $2 {[%eval -0.30]} (2. Na3 Na6) "
            "2... Nc6 $4 {[%eval 1.00]} (2... Na6 3. Na3) 3. Bb5 {[%eval -0.50]} 3... a6 {[%eval -0.80]} *");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(GameAnalysis, EvaluationTextFromWhitesSide) {
  const full::WDL_MODEL model({{100.0, 0.0, 0.0}, {50.0, 0.0, 0.0}});
  BOARD white, black;
  std::string rest;
  ASSERT_TRUE(white.read_fen(START_FEN, rest));
  ASSERT_TRUE(black.read_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", rest));
  struct CASE {
    int cp, mate;
    bool terminal;
    const BOARD* board;
    const char* text;
  };
  const CASE cases[] = {
      {35, 0, false, &white, "0.35"},  {35, 0, false, &black, "-0.35"}, {-7, 0, false, &white, "-0.07"},
      {0, 0, false, &black, "0.00"},   {1234, 0, false, &white, "12.34"}, {0, 3, false, &white, "#3"},
      {0, 3, false, &black, "#-3"},    {0, -2, false, &black, "#2"},    {0, -1, true, &white, "#-0"},
      {0, -1, true, &black, "#0"},
  };
  for (const CASE& c : cases) {
    POSITION_VIEW v;
    v.m_score_cp = c.cp;
    v.m_mate = c.mate;
    v.m_terminal = c.terminal;
    EXPECT_EQ(eval_text(v, *c.board, model), c.text) << c.cp << ' ' << c.mate;
  }
}

}  // namespace
