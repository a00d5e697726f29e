// The training loop: epochs of shuffled batches over a training set, AdamW steps, the held-out
// loss, checkpoints and the net file after every epoch.
//
// Loss of a position (side to move's view: the record's White-side score and result are negated
// or flipped for Black to move), with s the fitted scale of its run id:
//   target = lambda * result + (1 - lambda) * sigmoid(score / s)
//   loss   = (sigmoid(out / s') - target)^2,   s' = s, or the fixed net scale when one is set,
// out the float network's output in centipawns (tools/train/network.h).
//
// Reproducible: the training positions are shuffled each epoch by the run's seeded generator
// (tools/train/shuffle.h), each batch is cut into a fixed number of pieces (CHUNKS), each piece's
// gradient is summed in its own buffer in position order, and the buffers are added in piece
// order. Which thread takes which piece does not matter, so the same data and settings give the
// same net, bit for bit, on any number of threads and with either kernel build
// (tools/train/kernels.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tools/train/checkpoint.h"
#include "tools/train/kernels.h"
#include "tools/train/network.h"
#include "tools/train/optimiser.h"
#include "tools/train/train_settings.h"
#include "tools/train/training_set.h"
#include "tools/train/work_pool.h"

namespace zk_tools {

struct RUN_OUTPUT {
  std::string m_net_path;         // the quantised net, rewritten after every epoch (empty: none)
  std::string m_checkpoint_path;  // rewritten after every epoch (empty: none)
  int m_stop_after = 0;           // stop after this epoch (0: run to the last)
  bool m_quiet = false;           // no progress lines
  double m_progress_seconds = 10; // between progress lines within an epoch
};

class TRAINER {
 public:
  static constexpr int CHUNKS = 56;  // pieces of a batch (a multiple of 1, 2, 4, 7, 8, 14 and 28 threads)

  TRAINER(const TRAINING_RECORD* records, const TRAINING_SET_INDEX& index, int threads, bool allow_simd);
  ~TRAINER();

  // A fresh run: the net initialised from the seed, the run scales given (fit_run_scales).
  void start(const TRAIN_SETTINGS& settings, const std::array<double, RUN_IDS>& scales);
  // Goes on from a checkpoint; false with a reason when it was made on other data.
  bool resume(const CHECKPOINT& c, std::string& error);

  // Trains one epoch; its mean training loss (measured before each batch's step).
  double train_epoch(const RUN_OUTPUT& out, std::ostream& log);
  // The mean loss of the held-out positions (0 when there are none).
  double held_out_loss();
  // Runs the epochs left (up to out.m_stop_after), writing net and checkpoint after each; false
  // with a message on log when a file cannot be written.
  bool run(const RUN_OUTPUT& out, std::ostream& log);

  CHECKPOINT checkpoint() const;
  const NETWORK& net() const { return m_net; }
  const TRAIN_SETTINGS& settings() const { return m_settings; }
  const std::array<double, RUN_IDS>& scales() const { return m_scales; }
  int epoch() const { return m_epoch; }
  const char* kernel_name() const { return m_kernels.m_name; }

 private:
  struct SCRATCH;

  std::uint64_t batches_per_epoch() const;
  // Loss of one position; with grad set, its gradient is added there (the chunk's buffer).
  double position(const TRAINING_RECORD& r, SCRATCH& s, float* grad, std::uint8_t* touched);
  void train_batch(const std::uint32_t* positions, std::size_t count, double& loss_sum);
  // The output weights the passes use (rounded or not), and the rounded copy brought up to date.
  const float* output_weights(int bucket) const;
  void round_output_weights();

  const TRAINING_RECORD* m_records;
  const TRAINING_SET_INDEX& m_index;
  const TRAIN_KERNELS& m_kernels;
  WORK_POOL m_pool;
  TRAIN_SETTINGS m_settings;
  std::array<double, RUN_IDS> m_scales{};
  NETWORK m_net;
  ADAMW m_adam;
  int m_epoch = 0;
  std::uint64_t m_step = 0;
  std::uint64_t m_rng = 0;

  std::vector<std::uint32_t> m_order;                 // this epoch's shuffled training positions
  std::vector<std::vector<float>> m_chunk_grad;       // [CHUNKS][parameters]
  std::vector<std::vector<std::uint8_t>> m_touched;   // [CHUNKS][768] feature rows with a gradient
  std::vector<std::unique_ptr<SCRATCH>> m_scratch;    // one a worker
  std::vector<double> m_chunk_loss;
  bool m_rounding = false;              // this epoch's passes see the output weights rounded
  std::vector<float> m_rounded_out;     // [B][2N]: the output weights rounded to the file's steps
};

}  // namespace zk_tools
