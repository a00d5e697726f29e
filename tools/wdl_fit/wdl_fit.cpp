/*
 * Turns annotated games into scored samples and fits a win/draw/loss model to them.
 * extract_samples replays each game and reads its comments through parse_score_comment; the
 * resulting samples feed log_loss, fit and calibration_table, which keep no state between calls.
 * fit derives its own gradients but picks its answer by log_loss, so the result is chosen by the
 * same measure callers can print.
 */
#include "tools/wdl_fit/wdl_fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "book/pgn_game_reader.h"
#include "movegen/move_maker.h"

namespace wdl_fit {

bool parse_score_comment(const std::string& comment, double& pawns, bool& mate) {
  std::size_t i = 0;
  while (i < comment.size() && comment[i] == ' ') ++i;
  if (i >= comment.size()) return false;
  double sign = 1;
  if (comment[i] == '+' || comment[i] == '-') {
    sign = comment[i] == '-' ? -1 : 1;
    ++i;
  }
  if (i < comment.size() && comment[i] == 'M') {
    // Both outputs are written before the digit check, so "Mx" returns false with mate already
    // true: test the return value first. The sign of a mate is dropped.
    mate = true;
    pawns = 0;
    return i + 1 < comment.size() && std::isdigit(static_cast<unsigned char>(comment[i + 1]));
  }
  // Requiring a digit here rejects "book" and keeps strtod from accepting a second sign, "inf" or
  // "nan".
  if (i >= comment.size() || !std::isdigit(static_cast<unsigned char>(comment[i]))) return false;
  const char* begin = comment.c_str() + i;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // The depth follows the score: "0.35/12".
  if (end == begin || *end != '/') return false;
  mate = false;
  pawns = sign * v;
  return true;
}

void extract_samples(std::istream& pgn, const std::string& player, double reported_centre,
                     std::vector<SAMPLE>& samples, EXTRACT_STATS& stats) {
  PGN_GAME_READER reader(pgn);
  PGN_GAME game;
  for (PGN_GAME_READER::STATUS s; (s = reader.next(game)) != PGN_GAME_READER::END;) {
    if (s == PGN_GAME_READER::BAD_GAME) {
      ++stats.m_bad_games;
      continue;
    }
    // Numbered before the player filter, so another pass over the same file for a different player
    // gives each game the same index. Refused games take no number.
    const std::size_t index = stats.m_games++;
    const bool white = game.tag("White") == player, black = game.tag("Black") == player;
    const int result = game.white_result();
    if ((!white && !black) || result == -2) continue;
    ++stats.m_games_used;
    BOARD board = game.m_start;
    for (std::size_t i = 0; i < game.m_moves.size(); ++i) {
      const bool mover_white = board.m_color == L;
      // If both tags name the player, the moves of both sides are sampled.
      if (mover_white ? white : black) {
        double pawns = 0;
        bool mate = false;
        if (!parse_score_comment(game.m_comments[i], pawns, mate)) {
          ++stats.m_book;
        } else if (mate) {
          ++stats.m_mates;
        } else {
          SAMPLE sample;
          // Pawns to centipawns, then the normalisation undone: 0.35 with a reported centre of 80
          // gives 35 * 80 / 100 = 28.
          sample.m_score_cp = pawns * 100.0 * reported_centre / 100.0;
          sample.m_material = full::wdl_material(board);
          sample.m_outcome = mover_white ? result : -result;
          sample.m_game = index;
          samples.push_back(sample);
        }
      }
      // The board advances after every move, sampled or not, and only after sampling, so the
      // material above is that of the position before the move.
      const MOVE_MAKER legal(board);
      board = legal.board(legal.index_of(game.m_moves[i]));
    }
  }
}

namespace {

double probability_of(const SAMPLE& s, const full::WDL_MODEL& model) {
  const double w = model.win_probability(s.m_score_cp, s.m_material);
  const double l = model.loss_probability(s.m_score_cp, s.m_material);
  const double p = s.m_outcome > 0 ? w : s.m_outcome < 0 ? l : 1.0 - w - l;
  // The floor keeps the logarithm finite: one sample costs at most about 27.6 nats.
  return std::max(p, 1e-12);
}

}  // namespace

double log_loss(const std::vector<SAMPLE>& samples, const full::WDL_MODEL& model) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (const SAMPLE& s : samples) sum -= std::log(probability_of(s, model));
  return sum / static_cast<double>(samples.size());
}

full::WDL_PARAMS fit(const std::vector<SAMPLE>& samples, const full::WDL_PARAMS& start, int iterations) {
  // The coefficients in one vector: a0 a1 a2 b0 b1 b2. Adam on the mean negative log-likelihood,
  // with steps in centipawns.
  double theta[6], m[6] = {0}, v[6] = {0};
  for (int k = 0; k < 3; ++k) {
    theta[k] = start.m_a[k];
    theta[3 + k] = start.m_b[k];
  }
  auto params_of = [](const double* t) {
    full::WDL_PARAMS p;
    for (int k = 0; k < 3; ++k) {
      p.m_a[k] = t[k];
      p.m_b[k] = t[3 + k];
    }
    return p;
  };
  // The start is the first candidate, so the result never has a higher loss on these samples than
  // the start.
  full::WDL_PARAMS best = start;
  double best_loss = log_loss(samples, full::WDL_MODEL(start));
  if (samples.empty()) return best;
  const double rate = 0.5, beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
  const double n = static_cast<double>(samples.size());
  for (int it = 1; it <= iterations; ++it) {
    const full::WDL_MODEL model(params_of(theta));
    double grad[6] = {0};
    for (const SAMPLE& s : samples) {
      const int mat = std::clamp(s.m_material, full::WDL_MODEL::MIN_MATERIAL, full::WDL_MODEL::MAX_MATERIAL);
      // Centre and width are treated as quadratics in x, which is 1 at the reference material; xs
      // holds their derivatives by the three coefficients.
      const double x = static_cast<double>(mat) / full::WDL_MODEL::REFERENCE_MATERIAL;
      const double xs[3] = {1.0, x, x * x};
      const double a = model.centre(s.m_material), b = model.width(s.m_material);
      // A loss is a win seen from the other side, hence the negated score. With a = 100, b = 50
      // and a score of 100, u = 0 and w = -4, so W = 0.5, L is about 0.018 and the draw keeps
      // about 0.482.
      const double u = (s.m_score_cp - a) / b, w = (-s.m_score_cp - a) / b;
      const double W = 1.0 / (1.0 + std::exp(-u)), L = 1.0 / (1.0 + std::exp(-w));
      const double dW_da = -W * (1 - W) / b, dW_db = -W * (1 - W) * u / b;
      const double dL_da = -L * (1 - L) / b, dL_db = -L * (1 - L) * w / b;
      double p, dp_da, dp_db;
      if (s.m_outcome > 0) {
        p = W, dp_da = dW_da, dp_db = dW_db;
      } else if (s.m_outcome < 0) {
        p = L, dp_da = dL_da, dp_db = dL_db;
      } else {
        p = 1 - W - L, dp_da = -dW_da - dL_da, dp_db = -dW_db - dL_db;
      }
      // The draw's remainder can reach zero or below when W and L overlap; the floor keeps the
      // divisions below finite.
      p = std::max(p, 1e-12);
      for (int k = 0; k < 3; ++k) {
        grad[k] -= dp_da / p * xs[k];
        grad[3 + k] -= dp_db / p * xs[k];
      }
    }
    for (int k = 0; k < 6; ++k) {
      const double g = grad[k] / n;
      m[k] = beta1 * m[k] + (1 - beta1) * g;
      v[k] = beta2 * v[k] + (1 - beta2) * g * g;
      // Bias correction needs it to start at 1, as at 0 the divisors would be zero. In the first
      // iteration mh = g and vh = g * g, so each coefficient with a nonzero gradient moves by
      // about 0.5.
      const double mh = m[k] / (1 - std::pow(beta1, it)), vh = v[k] / (1 - std::pow(beta2, it));
      theta[k] -= rate * mh / (std::sqrt(vh) + eps);
    }
    // Each check costs a full pass over the samples, so it runs only every 50 iterations and at
    // the last: 120 iterations check at 50, 100 and 120.
    if (it % 50 == 0 || it == iterations) {
      const double loss = log_loss(samples, full::WDL_MODEL(params_of(theta)));
      if (loss < best_loss) {
        best_loss = loss;
        best = params_of(theta);
      }
    }
  }
  return best;
}

void calibration_table(std::ostream& out, const std::vector<SAMPLE>& samples, const full::WDL_MODEL& model) {
  static const double EDGES[] = {-1e9, -400, -200, -100, -50, -20, 20, 50, 100, 200, 400, 1e9};
  constexpr int BANDS = sizeof EDGES / sizeof EDGES[0] - 1;
  struct BAND {
    std::size_t n = 0;
    double pw = 0, pd = 0, pl = 0;
    std::size_t w = 0, d = 0, l = 0;
  } bands[BANDS];
  for (const SAMPLE& s : samples) {
    // Bands include their lower edge and exclude the upper: a score of 20 falls in "20 to 50", -20
    // in "-20 to 20".
    int k = 0;
    while (k + 1 < BANDS && s.m_score_cp >= EDGES[k + 1]) ++k;
    BAND& b = bands[k];
    ++b.n;
    const double w = model.win_probability(s.m_score_cp, s.m_material);
    const double l = model.loss_probability(s.m_score_cp, s.m_material);
    b.pw += w, b.pl += l, b.pd += 1 - w - l;
    (s.m_outcome > 0 ? b.w : s.m_outcome < 0 ? b.l : b.d) += 1;
  }
  out << "| score (cp, mover) | samples | predicted W / D / L % | actual W / D / L % | predicted / actual score % |\n"
      << "|---|---:|---|---|---|\n";
  for (int k = 0; k < BANDS; ++k) {
    const BAND& b = bands[k];
    // Skipping empty bands also avoids dividing by zero below.
    if (b.n == 0) continue;
    char range[48];
    if (k == 0) std::snprintf(range, sizeof range, "below %g", EDGES[1]);
    else if (k == BANDS - 1) std::snprintf(range, sizeof range, "%g and above", EDGES[k]);
    else std::snprintf(range, sizeof range, "%g to %g", EDGES[k], EDGES[k + 1]);
    const double n = static_cast<double>(b.n);
    char line[256];
    // The last column counts a draw as half a point: 4 wins and 3 draws in 10 samples give 55.0.
    // Dividing by 2.0 keeps the half that integer division would drop.
    std::snprintf(line, sizeof line, "| %s | %zu | %.1f / %.1f / %.1f | %.1f / %.1f / %.1f | %.1f / %.1f |\n", range, b.n,
                  100 * b.pw / n, 100 * b.pd / n, 100 * b.pl / n, 100 * b.w / n, 100 * b.d / n, 100 * b.l / n,
                  100 * (b.pw + b.pd / 2) / n, 100 * (b.w + b.d / 2.0) / n);
    out << line;
  }
}

}  // namespace wdl_fit
