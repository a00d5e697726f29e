// The win/draw/loss model: per mille figures that sum to 1000, chances that rise with the score,
// the mirror between the two sides, and the normalised score's anchor.
#include <gtest/gtest.h>

#include "core/board.h"
#include "full/wdl.h"

namespace {

using full::WDL;
using full::WDL_MODEL;

// The engine's model and one whose centre and width both change with the material.
const WDL_MODEL MODELS[] = {WDL_MODEL(), WDL_MODEL({{40.0, 30.0, 60.0}, {30.0, 10.0, 20.0}})};

TEST(Wdl, ChancesSumTo1000RiseWithTheScoreAndMirror) {
  for (const WDL_MODEL& model : MODELS) {
    for (int material : {0, 10, 30, 58, 78, 100}) {
      WDL previous{};
      for (int score = -3000; score <= 3000; score += 7) {
        const WDL w = model.wdl(score, material);
        EXPECT_EQ(w.m_win + w.m_draw + w.m_loss, 1000) << score << ' ' << material;
        EXPECT_GE(w.m_win, 0);
        EXPECT_GE(w.m_draw, 0);
        EXPECT_GE(w.m_loss, 0);
        if (score > -3000) {
          EXPECT_GE(w.m_win, previous.m_win) << score << ' ' << material;
          EXPECT_LE(w.m_loss, previous.m_loss) << score << ' ' << material;
        }
        const WDL mirrored = model.wdl(-score, material);
        EXPECT_EQ(w.m_win, mirrored.m_loss) << score << ' ' << material;
        EXPECT_EQ(w.m_draw, mirrored.m_draw) << score << ' ' << material;
        EXPECT_NEAR(model.expected_score(score, material) + model.expected_score(-score, material), 1.0, 1e-12);
        previous = w;
      }
      // Strictly rising over a pawn's range, and decisive far from 0.
      EXPECT_LT(model.win_probability(0, material), model.win_probability(100, material));
      EXPECT_GT(model.wdl(3000, material).m_win, 990);
    }
  }
}

TEST(Wdl, NormalisedHundredIsHalfTheWinsAtTheReferenceMaterial) {
  for (const WDL_MODEL& model : MODELS) {
    const double a = model.centre(WDL_MODEL::REFERENCE_MATERIAL);
    EXPECT_NEAR(model.win_probability(a, WDL_MODEL::REFERENCE_MATERIAL), 0.5, 1e-12);
    EXPECT_NEAR(model.normalised_cp(static_cast<int>(a * 3 + 0.5)), 300, 2);
    EXPECT_EQ(model.normalised_cp(0), 0);
    EXPECT_EQ(model.normalised_cp(-250), -model.normalised_cp(250));
  }
  const WDL_MODEL simple({{100.0, 0.0, 0.0}, {50.0, 0.0, 0.0}});
  EXPECT_EQ(simple.normalised_cp(137), 137);
  const WDL_MODEL wide({{200.0, 0.0, 0.0}, {50.0, 0.0, 0.0}});
  EXPECT_EQ(wide.normalised_cp(137), 69);  // rounded to nearest
}

TEST(Wdl, MatesAndMaterial) {
  EXPECT_EQ(WDL_MODEL::wdl_of_mate(3).m_win, 1000);
  EXPECT_EQ(WDL_MODEL::wdl_of_mate(-1).m_loss, 1000);
  struct CASE {
    const char* fen;
    int material;
  };
  const CASE cases[] = {
      {START_FEN, 78},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"4k3/pp6/8/8/8/8/6N1/3QK2r b - - 0 1", 2 + 3 + 9 + 5},
  };
  for (const CASE& c : cases) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(c.fen, rest)) << c.fen;
    EXPECT_EQ(full::wdl_material(b), c.material) << c.fen;
  }
}

}  // namespace
