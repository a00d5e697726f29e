/*
 * Turns a score and the material into a centre and a width, these into win and loss probabilities,
 * and those into an expected score or per-mille figures.
 */
#include "full/wdl.h"

#include <algorithm>
#include <cmath>

namespace full {

// zelkora-wdl-fit --holdout 5 --reported-centre 116.1 over the SPRT games (see wdl.h); the
// engine that played them normalised its scores by the earlier a(58) = 116.1.
const WDL_PARAMS WDL_MODEL::FITTED = {{293.3, -393.8, 198.2}, {60.7, -45.6, 44.6}};

namespace {

double polynomial(const double (&c)[3], int material) {
  const int m = std::clamp(material, WDL_MODEL::MIN_MATERIAL, WDL_MODEL::MAX_MATERIAL);
  const double x = static_cast<double>(m) / WDL_MODEL::REFERENCE_MATERIAL;
  return c[0] + (c[1] + c[2] * x) * x;
}

}  // namespace

// The floor also keeps the divisor in normalised_cp positive.
double WDL_MODEL::centre(int material) const { return std::max(MIN_A, polynomial(m_params.m_a, material)); }
double WDL_MODEL::width(int material) const { return std::max(MIN_B, polynomial(m_params.m_b, material)); }

double WDL_MODEL::win_probability(double score_cp, int material) const {
  return 1.0 / (1.0 + std::exp(-(score_cp - centre(material)) / width(material)));
}

double WDL_MODEL::expected_score(double score_cp, int material) const {
  const double win = win_probability(score_cp, material);
  const double loss = loss_probability(score_cp, material);
  // Equals (1 + win - loss) / 2, so a score of 0 gives 0.5 at any material.
  return win + (1.0 - win - loss) / 2.0;
}

WDL WDL_MODEL::wdl(int score_cp, int material) const {
  const double win = win_probability(score_cp, material);
  const double loss = loss_probability(score_cp, material);
  WDL r;
  r.m_win = static_cast<int>(std::lround(win * 1000.0));
  r.m_loss = static_cast<int>(std::lround(loss * 1000.0));
  // win + loss <= 1 since a > 0; rounding both up may still pass 1000 by one.
  if (r.m_win + r.m_loss > 1000) {
    // The larger side gives up the extra point: 501 and 500 become 500 and 500, leaving a draw of
    // 0, not -1.
    if (r.m_win >= r.m_loss) --r.m_win;
    else --r.m_loss;
  }
  r.m_draw = 1000 - r.m_win - r.m_loss;
  return r;
}

WDL WDL_MODEL::wdl_of_mate(int mate) {
  WDL r;
  // A new WDL starts as a certain draw, which must be cleared to keep the sum at 1000.
  r.m_draw = 0;
  // A mate of 0 counts as a loss.
  if (mate > 0) r.m_win = 1000;
  else r.m_loss = 1000;
  return r;
}

int WDL_MODEL::normalised_cp(int score_cp) const {
  return static_cast<int>(std::lround(score_cp * 100.0 / centre(REFERENCE_MATERIAL)));
}

// Kings add nothing, so bare kings give 0, which the model reads as MIN_MATERIAL.
int wdl_material(const BOARD& board) {
  return static_cast<int>(board.piece_bb(P).popcnt() + 3 * board.piece_bb(N).popcnt() +
                          3 * board.piece_bb(B).popcnt() + 5 * board.piece_bb(R).popcnt() +
                          9 * board.piece_bb(Q).popcnt());
}

}  // namespace full
