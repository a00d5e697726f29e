// Strength levels of the full engine: how a weaker player's move is chosen.
//
// A level (an Elo on the scale of the engine's calibration, MIN_ELO .. MAX_ELO) is not another
// search but a smaller one and a looser choice at its root:
// - a node budget that falls with the level (about a doubling every 100 Elo), and a depth cap at the
//   lowest levels, so that a weak level sees as far as a weak player and answers at once;
// - the best few root moves searched as MultiPV lines (m_candidates), and the one played chosen by
//   the score of its line plus a noise whose spread (m_noise, centipawns of the engine's scale)
//   grows as the level falls: among moves of nearly equal value the choice wanders, a clearly
//   better move is still found most of the time, and a won position is still won (a mate the
//   search has found is always played);
// - never a line whose expected score (the WDL model at the root's material) is more than
//   m_max_drop below the best line's: the noise alone makes no move that loses far more than the
//   level's typical loss (the level still makes the mistakes its shallow search cannot see).
// MAX_ELO, the top of Stockfish 15.1's range, is the engine's own strength: there the level
// changes nothing (the engine unweakened plays at about that level or above it).
//
// The noise is drawn from a generator seeded by the caller (the full engine mixes the root's key,
// the searches since the last new game and its seed option), so that a search is reproducible.
// It is the sum of four uniform draws (a bell of unit variance, bounded at +-3.46) made by integer
// arithmetic, the same on every machine.
#pragma once

#include <cstdint>

#include "full/wdl.h"

namespace full {

struct LEVEL_PARAMS {
  int m_elo = 0;
  std::uint64_t m_nodes = 0;  // node budget of a search; 0: none
  int m_max_depth = 0;        // last iteration; 0: none
  int m_candidates = 1;       // root lines the choice is made among
  double m_noise = 0.0;       // standard deviation of the noise on a line's score, centipawns
  double m_max_drop = 0.0;    // a line this far below the best one's expected score is never chosen
};

class STRENGTH_LEVEL {
 public:
  static constexpr int MIN_ELO = 1350;
  static constexpr int MAX_ELO = 2850;

  // The parameters of elo (clamped to MIN_ELO .. MAX_ELO), interpolated between the anchors of
  // the calibration table (strength_level.cpp): the node budget geometrically, the rest linearly.
  static LEVEL_PARAMS params(int elo);
  // Whether a level at elo weakens the engine at all.
  static bool weakens(int elo) { return elo < MAX_ELO; }

  // The index of the line to play among count lines (best first, scores in the engine's
  // centipawns from the side to move, mates as the search scores them), for a root of `material`
  // (wdl_material). Line 0 when count is 1, the level has no noise or line 0 mates.
  static int choose(const LEVEL_PARAMS& level, const int* scores, int count, int material, const WDL_MODEL& model,
                    std::uint64_t seed);

  // The expected score of a line's score for the side to move: the WDL model's, 1 / 0 for mates.
  static double expected(int score, int material, const WDL_MODEL& model);

  // A draw of the bell-shaped noise of unit variance; advances state.
  static double noise(std::uint64_t& state);
};

}  // namespace full
