// The fit of the win/draw/loss model: the scores runners write, the samples a player's games
// give, and parameters recovered from games drawn from a known model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "tools/wdl_fit/wdl_fit.h"

namespace {

TEST(WdlFit, ScoresAsRunnersWriteThem) {
  struct CASE {
    const char* comment;
    bool scored;
    bool mate;
    double pawns;
  };
  // A sign is not required, as "0.00/13" shows, but a bare "0.35" without a depth is no score, nor
  // is a sign with nothing after it.
  const CASE cases[] = {
      {"+0.35/12 0.21s", true, false, 0.35}, {"-1.20/15", true, false, -1.2}, {"0.00/13 0.10s", true, false, 0.0},
      {"+M5/20 0.1s", true, true, 0.0},      {"-M3/9", true, true, 0.0},      {"book", false, false, 0.0},
      {"", false, false, 0.0},               {"0.35", false, false, 0.0},     {"+", false, false, 0.0},
      {"White mates", false, false, 0.0},
  };
  for (const CASE& c : cases) {
    // Starting at 99 shows that the parser writes the value itself: a mate must set pawns to 0,
    // not leave it alone.
    double pawns = 99;
    bool mate = false;
    EXPECT_EQ(wdl_fit::parse_score_comment(c.comment, pawns, mate), c.scored) << c.comment;
    if (!c.scored) continue;
    EXPECT_EQ(mate, c.mate) << c.comment;
    EXPECT_DOUBLE_EQ(pawns, c.pawns) << c.comment;
  }
}

TEST(WdlFit, TheSamplesOfOnePlayer) {
  // The centre scales pawns to centipawns: a comment of +0.35 is 35 at centre 100 and 70 at centre
  // 200. Everything else must stay the same in both passes.
  for (const double centre : {100.0, 200.0}) {
    std::ifstream in(std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/pgn/wdl_games.pgn");
    ASSERT_TRUE(in);
    std::vector<wdl_fit::SAMPLE> samples;
    wdl_fit::EXTRACT_STATS stats;
    wdl_fit::extract_samples(in, "zelkora", centre, samples, stats);
    EXPECT_EQ(stats.m_games, 4u);
    EXPECT_EQ(stats.m_games_used, 3u);  // the unfinished game gives nothing
    EXPECT_EQ(stats.m_book, 1u);
    EXPECT_EQ(stats.m_mates, 1u);
    struct EXPECTED {
      double cp;
      int material, outcome;
      std::size_t game;
    };
    // Outcomes are 1 for a win, 0 for a draw and -1 for a loss. Game numbers count the skipped
    // game too, which is why they go from 1 to 3.
    const EXPECTED expected[] = {{35, 78, 1, 0}, {-25, 78, -1, 1}, {150, 78, -1, 1}, {-5, 1, 0, 3}};
    // ASSERT, because the loop below indexes four samples.
    ASSERT_EQ(samples.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(samples[i].m_score_cp, expected[i].cp * centre / 100, 1e-9) << i;
      EXPECT_EQ(samples[i].m_material, expected[i].material) << i;
      EXPECT_EQ(samples[i].m_outcome, expected[i].outcome) << i;
      EXPECT_EQ(samples[i].m_game, expected[i].game) << i;
    }
  }
}

TEST(WdlFit, RecoversAKnownModelFromItsGames) {
  const full::WDL_MODEL truth({{150.0, -120.0, 60.0}, {60.0, -10.0, 15.0}});
  // The seed fixes the generator's sequence, but the standard leaves the distributions' algorithms
  // to the library. The samples can differ between standard libraries, so the checks below need
  // their tolerances.
  std::mt19937 random(20270102);
  std::uniform_int_distribution<int> material(10, 78);
  std::normal_distribution<double> score(0.0, 220.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<wdl_fit::SAMPLE> samples;
  for (int i = 0; i < 30000; ++i) {
    wdl_fit::SAMPLE s;
    s.m_material = material(random);
    s.m_score_cp = std::round(score(random));
    const double u = unit(random);
    const double w = truth.win_probability(s.m_score_cp, s.m_material);
    const double l = truth.loss_probability(s.m_score_cp, s.m_material);
    // One draw picks the outcome: below w is a win, the next stretch of length l a loss, the rest
    // a draw. With w = 0.3 and l = 0.2, u = 0.25 wins, 0.4 loses and 0.7 draws.
    s.m_outcome = u < w ? 1 : u < w + l ? -1 : 0;
    samples.push_back(s);
  }
  const full::WDL_MODEL fitted(wdl_fit::fit(samples, full::WDL_MODEL::FITTED, 2500));
  EXPECT_LT(wdl_fit::log_loss(samples, fitted), wdl_fit::log_loss(samples, full::WDL_MODEL()));
  // The fit is judged on the samples it was made from, where the best parameters do at least as
  // well as the true ones. The 1e-3 leaves room for a search that stops just short of them.
  EXPECT_LE(wdl_fit::log_loss(samples, fitted), wdl_fit::log_loss(samples, truth) + 1e-3);
  for (int m : {15, 30, 45, 58, 78}) {
    // The models are compared by the curves they give, not parameter by parameter, at material
    // counts within the sampled range of 10 to 78. The tolerance is relative: a true centre of 200
    // allows 16 either way.
    EXPECT_NEAR(fitted.centre(m), truth.centre(m), 0.08 * truth.centre(m)) << m;
    EXPECT_NEAR(fitted.width(m), truth.width(m), 0.08 * truth.width(m)) << m;
  }
  std::ostringstream table;
  wdl_fit::calibration_table(table, samples, fitted);
  // Only the presence of the row around zero is checked, not its figures.
  EXPECT_NE(table.str().find("| -20 to 20 | "), std::string::npos) << table.str();
}

}  // namespace
