/*
 * Turns labelled positions into sparse weight coefficients, then moves the evaluation weights by
 * gradient steps so that a logistic curve over the score predicts the game results. Loading has to
 * come first: each position is flattened into one of three sets, and the fit then reads only those
 * stored numbers, not the boards. K and the gradient come from the training set alone; the
 * held-out set can at most pick the epoch, and the validation set only measures. Rounding to
 * integers waits until the table is handed back, so small steps are not lost between epochs.
 */
#include "tools/tune/tuner.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <thread>

#include "book/pgn_reader.h"
#include "full/evaluate.h"
#include "movegen/make_move.h"
#include "tools/datagen/quiet_leaf.h"
#include "tools/common/training_data.h"

namespace zk_tools {

namespace {

// Shift-xor and multiply steps spread each input bit over the word, so close inputs such as seeds
// 1 and 2 give unrelated outputs. Adding the constant first keeps 0 from mapping to 0.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Bytes are taken as unsigned so that text past ASCII hashes alike whether char is signed or not.
// Changing this function or mix moves games between the training and held-out sets.
std::uint64_t hash_text(const std::string& s) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

bool TUNER::load(const std::string& path, const TUNE_OPTIONS& options, std::ostream& err) {
  std::ifstream in(path);
  if (!in) {
    err << "tune: cannot read " << path << "\n";
    return false;
  }
  std::string line, previous_game;
  // Matches no real result, so a first line without a token opens game "#1".
  double previous_result = -1;
  std::uint64_t unnamed_games = 0;
  std::size_t bad = 0, line_number = 0;
  bool held_out = false;
  TRAINING_LINE entry;
  while (std::getline(in, line)) {
    ++line_number;
    const LINE_KIND kind = parse_training_line(line, entry);
    if (kind == LINE_KIND::SKIP) continue;
    if (kind == LINE_KIND::ERROR) {
      if (++bad <= 5) err << "tune: " << path << ":" << line_number << ": unreadable line skipped\n";
      continue;
    }
    // A new game starts at a new game token, or without tokens at a change of result.
    std::string game = entry.m_game;
    if (game.empty()) {
      // Without tokens, results 1, 1, 0 give games #1, #1, #2. Neighbouring games with equal
      // results count as one and so stay on the same side of the split.
      if (entry.m_result != previous_result) ++unnamed_games;
      game = "#" + std::to_string(unnamed_games);
    }
    // Only the line before is compared: a token that comes back later is counted again in m_games,
    // but its hash puts it on the same side as before.
    if (game != previous_game) {
      ++m_games;
      // The top 53 bits divided by 2^53 give an exact double in [0, 1). A holdout of 0 therefore
      // holds out nothing and 1 holds out everything.
      const double u = static_cast<double>(mix(hash_text(game) ^ mix(options.m_seed)) >> 11) / 9007199254740992.0;
      held_out = u < options.m_holdout;
    }
    previous_game = game;
    previous_result = entry.m_result;
    add_position(entry, held_out);
  }
  if (bad) err << "tune: " << bad << " unreadable lines skipped\n";
  if (m_sets[0].m_result.empty()) {
    err << "tune: no training position in " << path << "\n";
    return false;
  }
  return true;
}

void TUNER::add_position(const TRAINING_LINE& line, bool held_out) { add_to(m_sets[held_out], line); }

bool TUNER::load_validation_pgn(const std::string& path, int max_games, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "tune: cannot read " << path << "\n";
    return false;
  }
  PGN_READER reader(in);
  static full::PAWN_CACHE cache;
  int games = 0;
  while (games < max_games) {
    // A game that fails to parse is skipped and does not count toward max_games; the loop ends
    // when the reader cannot skip any further.
    if (!reader.read_one_game()) {
      if (!reader.skip_corrupted_game()) break;
      continue;
    }
    ++games;
    const double result = reader.result() > 0 ? 1.0 : reader.result() < 0 ? 0.0 : 0.5;
    BOARD b;
    std::string rest;
    b.read_fen(START_FEN, rest);
    for (unsigned i = 0; i < reader.n_moves(); ++i) {
      BOARD after;
      b.make_move(after, reader.move(i));
      after.reflect_in_place();
      b = after;
      // i + 1 is the number of plies played, so positions after 16, 20, 24 and so on pass, unless
      // the king is attacked.
      if (i + 1 < 16 || (i + 1) % 4 != 0 || b.king_attacked()) continue;
      TRAINING_LINE line{b, result, ""};
      quiet_leaf(b, line.m_board, cache);
      // The leaf can be a different position from b, so the check test is repeated on it.
      if (line.m_board.king_attacked()) continue;
      const int eval = full::evaluate(line.m_board, cache);
      if (eval > 1000 || eval < -1000) continue;
      add_to(m_sets[2], line);
    }
  }
  err << "tune: validation: " << m_sets[2].m_result.size() << " positions from " << games << " games of " << path
      << "\n";
  return true;
}

void TUNER::add_to(SET& s, const TRAINING_LINE& line) {
  static thread_local full::EVAL_TRACE trace;
  full::evaluate_traced(line.m_board, trace);
  const int sign = line.m_board.m_color == L ? 1 : -1;  // coefficients from White's side
  for (std::size_t i = 0; i < full::N_WEIGHTS; ++i) {
    if (!trace.m_coef[i]) continue;
    s.m_index.push_back(static_cast<std::uint16_t>(i));
    s.m_coef.push_back(static_cast<std::int16_t>(sign * trace.m_coef[i]));
  }
  // m_begin starts as {0} and gains one end offset per position: positions with 3 and then 2
  // nonzero coefficients give {0, 3, 5}. It must be pushed after the coefficients, even when there
  // are none.
  s.m_begin.push_back(static_cast<std::uint32_t>(s.m_index.size()));
  s.m_phase.push_back(static_cast<float>(trace.m_phase) / full::PHASE_MAX);
  s.m_result.push_back(static_cast<float>(line.m_result));
}

// Weight i has its mg value at 2i and its eg value at 2i + 1; score, chunk_sum, run and result all
// rely on this layout.
std::vector<double> TUNER::start_params() const {
  std::vector<double> p(2 * full::N_WEIGHTS);
  for (std::size_t i = 0; i < full::N_WEIGHTS; ++i) {
    p[2 * i] = full::flat(m_start)[i].mg;
    p[2 * i + 1] = full::flat(m_start)[i].eg;
  }
  return p;
}

// A single coefficient 2 on a weight of mg 100 and eg 60 at phase 0.25 gives 200 * 0.25 + 120 *
// 0.75 = 140.
double TUNER::score(const SET& s, std::size_t i, const std::vector<double>& params) const {
  const double phase = s.m_phase[i];
  double mg = 0, eg = 0;
  for (std::uint32_t j = s.m_begin[i]; j < s.m_begin[i + 1]; ++j) {
    mg += s.m_coef[j] * params[2 * s.m_index[j]];
    eg += s.m_coef[j] * params[2 * s.m_index[j] + 1];
  }
  return mg * phase + eg * (1 - phase);
}

double TUNER::chunk_sum(const SET& s, int chunk, const std::vector<double>& params, double k, double* grad) const {
  const std::size_t n = s.m_result.size();
  // Multiplying before dividing makes each chunk end where the next begins, the last one at n.
  // With n = 100 the first chunks are [0, 1) and [1, 3), the last [98, 100); small sets leave some
  // chunks empty.
  const std::size_t begin = n * chunk / CHUNKS, end = n * (chunk + 1) / CHUNKS;
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const double p = sigmoid(k * score(s, i, params));
    const double diff = p - s.m_result[i];
    sum += diff * diff;
    if (!grad) continue;
    // d(diff^2)/d(score) = 2 diff p (1 - p) k; then times coef * phase (mg) or coef * (1 - phase) (eg).
    const double g = 2 * diff * p * (1 - p) * k;
    const double gm = g * s.m_phase[i], ge = g * (1 - s.m_phase[i]);
    for (std::uint32_t j = s.m_begin[i]; j < s.m_begin[i + 1]; ++j) {
      grad[2 * s.m_index[j]] += gm * s.m_coef[j];
      grad[2 * s.m_index[j] + 1] += ge * s.m_coef[j];
    }
  }
  return sum;
}

double TUNER::evaluate_set(const SET& s, const std::vector<double>& params, double k, int threads,
                           std::vector<double>* grad) const {
  const std::size_t n = s.m_result.size();
  // An empty set returns before grad is sized, so run needs training positions before its first
  // epoch.
  if (n == 0) return 0;
  const std::size_t width = params.size();
  std::vector<double> sums(CHUNKS, 0.0);
  std::vector<double> grads(grad ? CHUNKS * width : 0, 0.0);
  auto work = [&](int t) {
    // Worker t takes chunks t, t + threads and so on, each with its own slot in sums and grads, so
    // no lock is needed.
    for (int c = t; c < CHUNKS; c += threads) sums[c] = chunk_sum(s, c, params, k, grad ? &grads[c * width] : nullptr);
  };
  if (threads <= 1) {
    work(0);
    threads = 1;
  } else {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (std::thread& th : pool) th.join();
  }
  double total = 0;
  for (int c = 0; c < CHUNKS; ++c) total += sums[c];
  if (grad) {
    grad->assign(width, 0.0);
    for (int c = 0; c < CHUNKS; ++c)
      for (std::size_t w = 0; w < width; ++w) (*grad)[w] += grads[c * width + w];
    for (double& g : *grad) g /= static_cast<double>(n);
  }
  return total / static_cast<double>(n);
}

double TUNER::error(const std::vector<double>& params, bool held_out, double k, int threads) const {
  return evaluate_set(m_sets[held_out], params, k, threads, nullptr);
}

double TUNER::fit_k(const std::vector<double>& params, int threads) const {
  // The error is unimodal in K over any sensible range: golden-section search.
  double lo = 1e-4, hi = 0.05;
  // Since phi * phi = 1 - phi, one inner point of the old interval is also an inner point of the
  // new one, and each step costs a single new error pass. Sixty steps shrink the interval from
  // 0.0499 to about 1.4e-14.
  const double phi = (std::sqrt(5.0) - 1) / 2;
  double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
  double fa = error(params, false, a, threads), fb = error(params, false, b, threads);
  for (int it = 0; it < 60; ++it) {
    if (fa < fb) {
      hi = b; b = a; fb = fa;
      a = hi - phi * (hi - lo);
      fa = error(params, false, a, threads);
    } else {
      lo = a; a = b; fa = fb;
      b = lo + phi * (hi - lo);
      fb = error(params, false, b, threads);
    }
  }
  return (lo + hi) / 2;
}

void TUNER::run(const TUNE_OPTIONS& options, std::ostream& err) {
  const int threads = options.m_threads < 1 ? 1 : options.m_threads;
  const std::vector<double> start = start_params();
  m_params = start;
  m_k = options.m_k > 0 ? options.m_k : fit_k(start, threads);
  err << std::setprecision(6) << "tune: " << positions(false) << " training and " << positions(true)
      << " held-out positions from " << m_games << " games; K = " << m_k << (options.m_k > 0 ? " (given)" : " (fitted)")
      << "\n";
  err << "tune: start error " << error(start, false, m_k, threads) << " training, " << error(start, true, m_k, threads)
      << " held out";
  if (validation_positions()) err << ", " << validation_error(start, m_k, threads) << " validation";
  err << "\n";

  const std::size_t width = m_params.size();
  std::vector<double> grad, m(width, 0.0), v(width, 0.0);
  const double beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<double> best;
  double best_held = 1e300;
  int best_epoch = 0;
  for (int epoch = 1; epoch <= options.m_epochs; ++epoch) {
    const double train = evaluate_set(m_sets[0], m_params, m_k, threads, &grad);
    for (std::size_t w = 0; w < width; ++w) {
      // The second term is the gradient of m_l2 * (weight - start)^2. It is zero in the first
      // epoch, and the printed errors leave the penalty out.
      const double g = grad[w] + 2 * options.m_l2 * (m_params[w] - start[w]);
      m[w] = beta1 * m[w] + (1 - beta1) * g;
      v[w] = beta2 * v[w] + (1 - beta2) * g * g;
      // Corrects the averages for starting at zero. In epoch 1, m is 0.1 g and v is 0.001 g^2,
      // which become g and g^2, so the first step is about the learning rate whatever the
      // gradient's size. Epochs must count from 1, or this divides by zero.
      const double mh = m[w] / (1 - std::pow(beta1, epoch)), vh = v[w] / (1 - std::pow(beta2, epoch));
      m_params[w] -= options.m_learning_rate * mh / (std::sqrt(vh) + eps);
    }
    // Measured after the step, whereas train belongs to the weights before it.
    const double held = error(m_params, true, m_k, threads);
    if (options.m_keep_best && held < best_held) {
      best_held = held;
      best_epoch = epoch;
      best = m_params;
    }
    if (!options.m_quiet) {
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      err << "tune: epoch " << epoch << "/" << options.m_epochs << " training " << train << " held out " << held
          << " (" << std::setprecision(3) << secs << " s)" << std::setprecision(6) << "\n";
    }
  }
  m_kept_epoch = options.m_epochs;
  // When no epoch has run, best is empty and must not replace m_params.
  if (options.m_keep_best && best_epoch > 0) {
    m_params = best;
    m_kept_epoch = best_epoch;
    err << "tune: kept the weights of epoch " << best_epoch << " (lowest held-out error " << best_held << ")\n";
  }
  std::vector<double> rounded(width);
  // Taken after the best epoch is restored, so the final errors describe the very table that
  // callers receive.
  const full::EVAL_WEIGHTS r = result();
  for (std::size_t i = 0; i < full::N_WEIGHTS; ++i) {
    rounded[2 * i] = full::flat(r)[i].mg;
    rounded[2 * i + 1] = full::flat(r)[i].eg;
  }
  err << "tune: final error (rounded weights) " << error(rounded, false, m_k, threads) << " training, "
      << error(rounded, true, m_k, threads) << " held out";
  if (validation_positions()) err << ", " << validation_error(rounded, m_k, threads) << " validation";
  err << "\n";
}

full::EVAL_WEIGHTS TUNER::result() const {
  full::EVAL_WEIGHTS w = m_start;
  // Before run there are no parameters, and the starting weights come back unchanged. Otherwise
  // halves round away from zero: 12.5 gives 13 and -12.5 gives -13.
  if (m_params.empty()) return w;
  for (std::size_t i = 0; i < full::N_WEIGHTS; ++i) {
    full::flat(w)[i].mg = static_cast<int>(std::lround(m_params[2 * i]));
    full::flat(w)[i].eg = static_cast<int>(std::lround(m_params[2 * i + 1]));
  }
  return w;
}

}  // namespace zk_tools
