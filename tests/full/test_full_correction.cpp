// The correction of the static evaluation: it learns an evaluation's steady error and follows it
// when it changes, keeps apart what its keys keep apart, and stays bounded (and the corrected
// evaluation far from the mate scores) whatever it is taught.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "full/correction.h"
#include "full/search.h"
#include "tests/full/full_test_util.h"

using namespace full_test;

namespace {

std::unique_ptr<full::CORRECTION> fresh_tables() {
  std::unique_ptr<full::CORRECTION> t(new full::CORRECTION);
  t->clear();
  return t;
}

// Teaches slots `times` times that a search of depth finds raw + error, as the search does: the
// difference to the corrected evaluation.
void teach(const full::CORRECTION::SLOTS& s, int raw, int error, int depth, int times) {
  for (int i = 0; i < times; ++i) {
    const int eval = full::CORRECTION::corrected(raw, full::CORRECTION::correction(s));
    full::CORRECTION::update(s, depth, raw + error, eval);
  }
}

}  // namespace

TEST(FullCorrection, LearnsASteadyErrorAndFollowsItWhenItTurns) {
  // Errors within what the tables can hold are learnt to a few centipawns, at any depth, and unlearnt
  // when the sign turns; a larger error is corrected as far as the bound allows.
  struct CASE {
    int error, depth;
  };
  const CASE cases[] = {{40, 8}, {-40, 8}, {90, 3}, {-120, 12}, {25, 2}};
  const full::PART_KEYS keys = full::part_keys_of(board_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4"));
  for (const CASE& c : cases) {
    auto t = fresh_tables();
    const full::CORRECTION::SLOTS s = t->slots(L, keys, 100, 200);
    teach(s, 30, c.error, c.depth, 400);
    EXPECT_NEAR(full::CORRECTION::correction(s), c.error, 4) << c.error << " at depth " << c.depth;
    teach(s, 30, -c.error, c.depth, 400);
    EXPECT_NEAR(full::CORRECTION::correction(s), -c.error, 4) << c.error << " at depth " << c.depth;
  }
  auto t = fresh_tables();
  const full::CORRECTION::SLOTS s = t->slots(D, keys, 100, 200);
  teach(s, 0, 1000, 10, 400);
  EXPECT_GE(full::CORRECTION::correction(s), full::CORRECTION::MAX_CORRECTION - 8);
  EXPECT_LE(full::CORRECTION::correction(s), full::CORRECTION::MAX_CORRECTION);
}

TEST(FullCorrection, PositionsShareOnlyTheEntriesOfTheirCommonParts) {
  const full::PART_KEYS a = full::part_keys_of(board_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4"));
  // The same pawns and black pieces, a white knight elsewhere.
  const full::PART_KEYS b = full::part_keys_of(board_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/5N2/PPPPNPPP/R1BQKB1R w KQkq - 4 4"));
  auto t = fresh_tables();
  teach(t->slots(L, a, 100, 200), 0, 80, 8, 300);
  // b shares the pawn entry and black's pieces entry; with other moves before it, no continuation.
  const int shared = full::CORRECTION::correction(t->slots(L, b, 101, 200));
  EXPECT_GT(shared, 0);
  EXPECT_LT(shared, full::CORRECTION::correction(t->slots(L, a, 100, 200)));
  // The same moves before it and the same pieces with black to move (or none of the moves): its own
  // entries, or only the continuation's.
  EXPECT_EQ(full::CORRECTION::correction(t->slots(D, a, 101, 200)), 0);
  EXPECT_GT(full::CORRECTION::correction(t->slots(D, a, 100, 200)), 0);
  EXPECT_EQ(full::CORRECTION::correction(t->slots(D, b, 100, full::PIECE_TO_COUNT)), 0);
  // clear forgets everything.
  t->clear();
  EXPECT_EQ(full::CORRECTION::correction(t->slots(L, a, 100, 200)), 0);
}

TEST(FullCorrection, StaysBoundedAndFarFromMateScoresWhateverItIsTaught) {
  // Scores as far from the evaluation as the search can give (mates, the evaluation's limits), at
  // any depth, in both directions and alternating.
  auto t = fresh_tables();
  const full::PART_KEYS keys = full::part_keys_of(board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  const full::CORRECTION::SLOTS s = t->slots(L, keys, 5, 6);
  const int scores[] = {full::MATE - 1, -full::MATE + 1, full::EVAL_LIMIT - 1, -(full::EVAL_LIMIT - 1), 0, 7};
  unsigned seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int depth = 1 + static_cast<int>((seed >> 16) % 120);
    const int score = scores[(seed >> 8) % 6];
    full::CORRECTION::update(s, depth, score, i % 3 == 0 ? -score : 0);
    for (const std::int16_t* e : {s.m_pawns, s.m_pieces[0], s.m_pieces[1], s.m_continuation})
      ASSERT_LE(std::abs(*e), full::CORRECTION::LIMIT);
    ASSERT_LE(std::abs(full::CORRECTION::correction(s)), full::CORRECTION::MAX_CORRECTION);
  }
  // The corrected evaluation stays within the evaluation's limits, below every mate score.
  for (int raw : {full::EVAL_LIMIT - 1, -(full::EVAL_LIMIT - 1), 0})
    for (int c : {full::CORRECTION::MAX_CORRECTION, -full::CORRECTION::MAX_CORRECTION}) {
      const int v = full::CORRECTION::corrected(raw, c);
      EXPECT_LT(std::abs(v), full::EVAL_LIMIT);
      EXPECT_LT(std::abs(v), full::MATE_BOUND);
    }
  static_assert(full::EVAL_LIMIT + full::CORRECTION::MAX_CORRECTION < full::MATE_BOUND, "");
}
