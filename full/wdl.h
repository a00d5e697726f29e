// Win, draw and loss chances from the full engine's score.
//
// The model reads a score (centipawns of the full engine, side to move) and the material on the
// board as the chances that the side to move wins, draws or loses. Win and loss are two logistic
// curves with the same centre a and width b, mirrored in the score:
//
//   win(s)  = 1 / (1 + exp(-(s - a(m)) / b(m)))
//   loss(s) = 1 / (1 + exp(-(-s - a(m)) / b(m)))      = win(-s)
//   draw(s) = 1 - win(s) - loss(s)
//
// a and b are polynomials of degree 2 in x = m / REFERENCE_MATERIAL, m the material of both sides
// (pawn 1, knight and bishop 3, rook 5, queen 9; 78 at the start), clamped to MIN_MATERIAL ..
// MAX_MATERIAL. a is the score at which the side to move wins half its games; b how fast the
// chances change around it.
//
// The normalised score the protocols may show rescales the engine's centipawns so that +100 is a
// 50 % win chance at the reference material: normalised = s * 100 / a(REFERENCE_MATERIAL). The
// search never sees it.
//
// FITTED parameters: fitted by tools/wdl_fit (maximum likelihood) to the full engine's scored
// moves in 3,460 games of its SPRT matches (cutechess-cli, 5 s + 0.05 s, 6,876 player-games,
// 392,412 moves fitted, every fifth game held out): a(58) = 97.7 cp, b(58) = 59.7 cp, a draw
// rate of about 78 % at an even score. The centre grows as material leaves the board (an
// endgame needs a larger edge to be won half the time).
#pragma once

#include "core/board.h"

namespace full {

// The chances of the side to move, per mille, summing to 1000.
struct WDL {
  int m_win = 0;
  int m_draw = 1000;
  int m_loss = 0;
};

struct WDL_PARAMS {
  double m_a[3];  // a(x) = m_a[0] + m_a[1] x + m_a[2] x^2, centipawns
  double m_b[3];  // b(x), centipawns a logit
};

class WDL_MODEL {
 public:
  static constexpr int REFERENCE_MATERIAL = 58;
  static constexpr int MIN_MATERIAL = 10;
  static constexpr int MAX_MATERIAL = 78;
  // The least centre and width any parameters give, so that win + loss never exceeds 1 and the
  // curves never turn into steps.
  static constexpr double MIN_A = 1.0;
  static constexpr double MIN_B = 5.0;

  // The parameters the engine uses (see above).
  static const WDL_PARAMS FITTED;

  explicit WDL_MODEL(const WDL_PARAMS& params = FITTED) : m_params(params) {}

  const WDL_PARAMS& params() const { return m_params; }
  double centre(int material) const;  // a(m)
  double width(int material) const;   // b(m)

  // The probabilities themselves (0..1).
  double win_probability(double score_cp, int material) const;
  double loss_probability(double score_cp, int material) const { return win_probability(-score_cp, material); }
  // win + draw / 2.
  double expected_score(double score_cp, int material) const;

  // Per mille, rounded so that the three sum to 1000.
  WDL wdl(int score_cp, int material) const;
  // A mate in `mate` moves (> 0: the side to move mates, < 0: it is mated).
  static WDL wdl_of_mate(int mate);

  // The score rescaled to +100 = a 50 % win chance at the reference material, rounded to nearest.
  int normalised_cp(int score_cp) const;

 private:
  WDL_PARAMS m_params;
};

// The material of both sides of a board: pawn 1, knight and bishop 3, rook 5, queen 9.
int wdl_material(const BOARD& board);

}  // namespace full
