// Texel tuning of the full evaluation's weights.
//
// The data are positions with the result of the game they come from (tools/common/training_data.h).
// Each position is turned once into its per-weight coefficients by the traced evaluation, so the
// tuner scores exactly what the engine scores: s = sum over weights of coef * (mg * p + eg * (1 - p))
// with p = phase / PHASE_MAX, from White's side. The error is the mean of
// (result - sigmoid(K * s))^2; K is fitted once on the starting weights and then held fixed (it
// trades off against the weights' scale, and the search's margins are in evaluation units).
// All weights move together by Adam on the full batch, with an L2 pull toward the starting
// weights. Positions are split by game into training and held-out sets by a seeded hash of the game.
// Options: TUNE_OPTIONS below; zelkora-tune's command line (main.cpp) sets them.
//
// Reproducible: the positions are cut into a fixed number of chunks, each summed in order, and the
// chunk sums added in chunk order, whatever the number of threads.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "full/eval_weights.h"
#include "tools/common/training_data.h"

namespace zk_tools {

struct TUNE_OPTIONS {
  int m_epochs = 500;
  double m_learning_rate = 1.0;  // Adam's step, centipawns
  double m_l2 = 0.0;             // error added per squared centipawn away from the start, per weight
  double m_holdout = 0.1;        // share of the games held out
  std::uint64_t m_seed = 1;
  int m_threads = 1;
  double m_k = 0;                // 0: fit K on the training set
  bool m_quiet = false;          // no per-epoch progress
  // Keep the weights of the epoch with the lowest held-out error rather than the
  // last ones: early stopping on the held-out games, which then no longer measure quite blind.
  bool m_keep_best = false;
};

class TUNER {
 public:
  explicit TUNER(const full::EVAL_WEIGHTS& start) : m_start(start) {}

  // Reads the data; false (with a message on err) when the file cannot be read or holds no
  // position. Unreadable lines are counted, reported and skipped.
  bool load(const std::string& path, const TUNE_OPTIONS& options, std::ostream& err);
  // Adds one position (for tests and load).
  void add_position(const TRAINING_LINE& line, bool held_out);
  // Reads up to max_games games of a PGN collection as a validation set of its own, outside the
  // fit: from ply 16 on, every fourth position's quiet leaf (as datagen takes them) with the game's
  // result. Human games say whether what was learnt from self-play carries over. False when the file
  // cannot be read.
  bool load_validation_pgn(const std::string& path, int max_games, std::ostream& err);
  double validation_error(const std::vector<double>& params, double k, int threads) const {
    return evaluate_set(m_sets[2], params, k, threads, nullptr);
  }
  std::size_t validation_positions() const { return m_sets[2].m_result.size(); }

  // Fits K (when options ask for it), then runs the epochs; progress on err.
  void run(const TUNE_OPTIONS& options, std::ostream& err);

  // The mean squared error of a weight table (rounded or not) on the training or held-out set.
  double error(const std::vector<double>& params, bool held_out, double k, int threads) const;
  // The best K for params on the training set.
  double fit_k(const std::vector<double>& params, int threads) const;

  // The tuned weights rounded to centipawns.
  full::EVAL_WEIGHTS result() const;
  std::vector<double> start_params() const;
  const std::vector<double>& params() const { return m_params; }
  double k() const { return m_k; }
  // The epoch whose weights result() gives.
  int kept_epoch() const { return m_kept_epoch; }
  std::size_t positions(bool held_out) const { return m_sets[held_out].m_result.size(); }
  std::size_t games() const { return m_games; }

 private:
  // A set of positions: coefficients in one array, position i's at [m_begin[i], m_begin[i + 1]).
  struct SET {
    std::vector<std::uint32_t> m_begin{0};
    std::vector<std::uint16_t> m_index;
    std::vector<std::int16_t> m_coef;
    std::vector<float> m_phase;   // phase / PHASE_MAX
    std::vector<float> m_result;  // White's score
  };
  static constexpr int CHUNKS = 64;

  void add_to(SET& s, const TRAINING_LINE& line);
  double score(const SET& s, std::size_t i, const std::vector<double>& params) const;
  // Error sum of one chunk, and (when grad is not null) its gradient sum; params as (mg, eg) pairs.
  double chunk_sum(const SET& s, int chunk, const std::vector<double>& params, double k, double* grad) const;
  // The error of the whole set (and its gradient, mean over positions), chunks on threads.
  double evaluate_set(const SET& s, const std::vector<double>& params, double k, int threads,
                      std::vector<double>* grad) const;

  full::EVAL_WEIGHTS m_start;
  SET m_sets[3];  // [0] training, [1] held out, [2] validation (outside data)
  std::vector<double> m_params;
  double m_k = 0;
  int m_kept_epoch = 0;
  std::size_t m_games = 0;
};

}  // namespace zk_tools
