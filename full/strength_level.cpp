#include "full/strength_level.h"

#include <algorithm>
#include <cmath>

#include "core/zk_assert.h"
#include "full/search.h"

namespace full {

namespace {

// The calibration table: the levels between two anchors are interpolated. The top anchor is the
// engine unweakened. The node budgets come from matches against Stockfish 15.1 at 10 s + 0.1 s
// (bench/levels_vs_stockfish.sh), for the engine with its embedded network: each newer network
// makes a node worth more, so the budgets first fitted with an early network (6,000 / 75,000 /
// 400,000 at 1800 / 2100 / 2400) played some 200 Elo above their names with a later one, and were
// moved down along the measured slope (about 120 Elo a doubling of the budget). A build without a
// network plays its levels weaker than their names. The noise and the cap on the drop grow as the
// level falls, so that the lower levels spend part of their loss on plausible second-best moves
// rather than all of it on shallow tactics; the top levels look at fewer lines, as every extra
// line costs the search depth (from 2625 up, one line: the budget alone weakens). Above the 2400
// anchor the budget grows by a doubling every 100 Elo towards the unweakened engine, which plays
// at about Stockfish's highest level. A level's search ends at the first iteration past its budget
// (or earlier on the clock), so it spends between one and three times the budget.
constexpr LEVEL_PARAMS ANCHORS[] = {
    // elo, nodes, depth cap, candidates, noise (cp), max drop
    {1350, 600, 4, 4, 70.0, 0.20},
    {1500, 1500, 6, 4, 50.0, 0.15},
    {1800, 4500, 0, 4, 35.0, 0.10},
    {2100, 25000, 0, 3, 22.0, 0.07},
    {2400, 150000, 0, 2, 6.0, 0.025},
    {STRENGTH_LEVEL::MAX_ELO, 0, 0, 1, 0.0, 0.0},
};
constexpr int ANCHOR_COUNT = sizeof(ANCHORS) / sizeof(ANCHORS[0]);

// splitmix64: the state advances by a constant, the output is a mix of it.
std::uint64_t next_random(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

LEVEL_PARAMS STRENGTH_LEVEL::params(int elo) {
  static_assert(ANCHORS[0].m_elo == MIN_ELO, "the table starts at the lowest level");
  elo = std::clamp(elo, MIN_ELO, MAX_ELO);
  if (elo >= MAX_ELO) return ANCHORS[ANCHOR_COUNT - 1];
  int i = 0;
  while (ANCHORS[i + 1].m_elo <= elo) ++i;
  const LEVEL_PARAMS& low = ANCHORS[i];
  const LEVEL_PARAMS& high = ANCHORS[i + 1];
  const double t = static_cast<double>(elo - low.m_elo) / (high.m_elo - low.m_elo);
  LEVEL_PARAMS p;
  p.m_elo = elo;
  // The top anchor has no budget: towards it the budget goes on growing as below it.
  const double high_nodes = high.m_nodes > 0 ? static_cast<double>(high.m_nodes)
                                             : static_cast<double>(low.m_nodes) *
                                                   std::pow(2.0, (high.m_elo - low.m_elo) / 100.0);
  p.m_nodes = static_cast<std::uint64_t>(std::lround(low.m_nodes * std::pow(high_nodes / low.m_nodes, t)));
  // A depth cap only where both anchors have one (the deeper one from the midpoint on).
  p.m_max_depth = low.m_max_depth > 0 && high.m_max_depth > 0
                      ? static_cast<int>(std::lround(low.m_max_depth + t * (high.m_max_depth - low.m_max_depth)))
                      : low.m_max_depth > 0 && t < 0.5 ? low.m_max_depth : 0;
  p.m_candidates = std::max(1, static_cast<int>(std::lround(low.m_candidates + t * (high.m_candidates - low.m_candidates))));
  p.m_noise = low.m_noise + t * (high.m_noise - low.m_noise);
  p.m_max_drop = low.m_max_drop + t * (high.m_max_drop - low.m_max_drop);
  return p;
}

double STRENGTH_LEVEL::expected(int score, int material, const WDL_MODEL& model) {
  if (score >= MATE_BOUND) return 1.0;
  if (score <= -MATE_BOUND) return 0.0;
  return model.expected_score(score, material);
}

double STRENGTH_LEVEL::noise(std::uint64_t& state) {
  // Four uniform draws of 16 bits from one 64-bit number: their sum has mean 2 * 65535 and
  // variance 4 * (65536^2 - 1) / 12.
  const std::uint64_t r = next_random(state);
  const std::int64_t sum = static_cast<std::int64_t>((r & 0xFFFF) + ((r >> 16) & 0xFFFF) + ((r >> 32) & 0xFFFF) + (r >> 48));
  constexpr double MEAN = 2.0 * 65535.0;
  constexpr double DEVIATION = 37837.23;  // sqrt(4 * (65536^2 - 1) / 12)
  return (static_cast<double>(sum) - MEAN) / DEVIATION;
}

int STRENGTH_LEVEL::choose(const LEVEL_PARAMS& level, const int* scores, int count, int material,
                           const WDL_MODEL& model, std::uint64_t seed) {
  ZK_ASSERT(count >= 1);
  if (count == 1 || level.m_noise <= 0.0 || scores[0] >= MATE_BOUND) return 0;
  const double best = expected(scores[0], material, model);
  std::uint64_t state = seed;
  int chosen = 0;
  double chosen_value = -1e9;
  for (int i = 0; i < count; ++i) {
    const double e = expected(scores[i], material, model);
    // Every line draws, so that the draws of one line do not depend on which lines are allowed.
    const double value = scores[i] + level.m_noise * noise(state);
    if (i > 0 && best - e > level.m_max_drop) continue;
    if (value > chosen_value) {
      chosen_value = value;
      chosen = i;
    }
  }
  return chosen;
}

}  // namespace full
