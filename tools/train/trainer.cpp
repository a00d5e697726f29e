/*
 * Fits the network by repeating one cycle: shuffle the training positions, run each batch through
 * forward and backward passes, then average the gradients and step the weights. Either start or
 * resume must come first, because they size the gradient buffers and the per-worker scratch that
 * the passes use. Within a batch the pool runs twice, and the second run begins only after the
 * first has finished, so the reduction sees complete gradients. The per-piece gradient buffers and
 * touched flags are zero between batches; the reduction restores that as it reads them.
 */
#include "tools/train/trainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "core/zk_assert.h"
#include "tools/train/features.h"
#include "tools/train/quantised_net.h"
#include "tools/train/random.h"
#include "tools/train/shuffle.h"

namespace zk_tools {

namespace {

constexpr std::size_t TAIL_SLICE = 4096;     // parameters after the feature weights: reduced in slices
constexpr std::size_t HELD_OUT_PIECE = 4096;  // held-out positions summed per piece

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Written as a negated test so that NaN also gives "?", as do negative and huge or infinite
// estimates. 3725 seconds prints as 1:02:05.
std::string clock_text(double seconds) {
  if (!(seconds >= 0) || seconds > 1e8) return "?";
  const long s = std::lround(seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

}  // namespace

// One worker's buffers, overwritten by each position. m_sum holds whichever is larger, a feature
// row of n weights or a tail slice, since train_batch reduces both kinds of unit in it.
struct TRAINER::SCRATCH {
  POSITION_FEATURES m_features;
  std::vector<float> m_h_us, m_h_them, m_d_us, m_d_them, m_sum;
  explicit SCRATCH(int n)
      : m_h_us(n), m_h_them(n), m_d_us(n), m_d_them(n), m_sum(std::max<std::size_t>(n, TAIL_SLICE)) {}
};

// Keeps the records pointer and a reference to the index without copying either, so both must
// outlive the trainer.
TRAINER::TRAINER(const TRAINING_RECORD* records, const TRAINING_SET_INDEX& index, int threads, bool allow_simd)
    : m_records(records), m_index(index), m_kernels(train_kernels(allow_simd)), m_pool(threads) {}

// Defined here because destroying the unique_ptrs needs the complete SCRATCH, which the header
// only declares.
TRAINER::~TRAINER() = default;

// Resets all training state, so it also serves to begin again on the same trainer. The settings
// must be valid: later code divides by the batch size and relies on the epoch count.
void TRAINER::start(const TRAIN_SETTINGS& settings, const std::array<double, RUN_IDS>& scales) {
  ZK_ASSERT(settings.valid());
  m_settings = settings;
  m_scales = scales;
  m_net = NETWORK(settings.m_shape);
  m_rng = settings.m_seed;
  m_net.initialise(m_rng);
  m_adam.resize(m_net.m_params.size());
  m_epoch = 0;
  m_step = 0;
  m_rounding = false;
  const std::size_t p = m_net.m_params.size();
  m_chunk_grad.assign(CHUNKS, std::vector<float>(p, 0.0f));
  m_touched.assign(CHUNKS, std::vector<std::uint8_t>(NET_INPUTS, 0));
  m_chunk_loss.assign(CHUNKS, 0.0);
  m_scratch.clear();
  for (int w = 0; w < m_pool.threads(); ++w) m_scratch.push_back(std::make_unique<SCRATCH>(settings.m_shape.m_hidden));
}

bool TRAINER::resume(const CHECKPOINT& c, std::string& error) {
  if (c.m_records != m_index.m_records || c.m_train_positions != m_index.m_train.size()) {
    error = "the checkpoint was made on other data (" + std::to_string(c.m_records) + " records, " +
            std::to_string(c.m_train_positions) + " training positions; this file: " +
            std::to_string(m_index.m_records) + ", " + std::to_string(m_index.m_train.size()) + ")";
    return false;
  }
  // Must come before the copies below: it allocates the buffers for the saved shape but also
  // resets the net, counters and generator, which the checkpoint's values then replace.
  start(c.m_settings, c.m_scales);
  m_net = c.m_net;
  m_adam = c.m_adam;
  m_epoch = c.m_epoch;
  m_step = c.m_step;
  m_rng = c.m_rng;
  return true;
}

// Meant to be taken between epochs. The order, gradients and rounding state are left out because
// the next train_epoch draws a new order, finds the gradients cleared and works out the rounding
// again.
CHECKPOINT TRAINER::checkpoint() const {
  CHECKPOINT c;
  c.m_settings = m_settings;
  c.m_epoch = m_epoch;
  c.m_step = m_step;
  c.m_rng = m_rng;
  c.m_records = m_index.m_records;
  c.m_train_positions = m_index.m_train.size();
  c.m_scales = m_scales;
  c.m_net = m_net;
  c.m_adam = m_adam;
  return c;
}

// Rounds up, since the last batch may be short: 100000 positions in batches of 16384 make 7 steps.
std::uint64_t TRAINER::batches_per_epoch() const {
  const std::uint64_t b = static_cast<std::uint64_t>(m_settings.m_batch);
  return (m_index.m_train.size() + b - 1) / b;
}

// Each bucket has 2N weights, one half for each side's hidden values, hence the stride. The
// pointer into the rounded copy is good only until round_output_weights next resizes it.
const float* TRAINER::output_weights(int bucket) const {
  return m_rounding ? m_rounded_out.data() + 2 * static_cast<std::size_t>(m_settings.m_shape.m_hidden) * bucket
                    : m_net.out_weights(bucket);
}

// Copies all buckets' weights in one sweep, from bucket 0 up to the output biases, which stay
// unrounded. The float weights are not touched, so small steps add up there until they cross to
// the next multiple of 1 / NET_QB.
void TRAINER::round_output_weights() {
  const float* w = m_net.out_weights(0);
  m_rounded_out.resize(m_net.out_bias_offset() - m_net.out_weight_offset());
  // As the quantiser rounds them, so the file holds exactly the weights these passes saw.
  for (std::size_t i = 0; i < m_rounded_out.size(); ++i)
    m_rounded_out[i] = static_cast<float>(std::lround(static_cast<double>(w[i]) * NET_QB) / static_cast<double>(NET_QB));
}

double TRAINER::position(const TRAINING_RECORD& r, SCRATCH& s, float* grad, std::uint8_t* touched) {
  POSITION_FEATURES& f = s.m_features;
  record_features(r, f);
  const int n = m_settings.m_shape.m_hidden;
  const ACTIVATION act = m_settings.m_shape.m_activation;
  // Both views go through the same feature weights and bias; only the feature lists differ.
  m_kernels.accumulate(s.m_h_us.data(), m_net.ft_bias(), m_net.ft_weights(), f.m_us, f.m_count, n);
  m_kernels.accumulate(s.m_h_them.data(), m_net.ft_bias(), m_net.ft_weights(), f.m_them, f.m_count, n);
  const int bucket = output_bucket(f.m_count, m_settings.m_shape.m_buckets);
  const float* w = output_weights(bucket);
  const double out =
      (static_cast<double>(m_kernels.output(s.m_h_us.data(), s.m_h_them.data(), w, n, act)) + m_net.out_bias(bucket)) *
      NET_SCALE;

  // Side to move's view.
  const bool black = record_black_to_move(r);
  const int run = record_run(r);
  const double score = black ? -record_score(r) : record_score(r);
  const double result = black ? 1.0 - record_result(r) : record_result(r);
  // A run id without a fitted scale has 0 here and falls back to NET_SCALE, which also keeps the
  // divisions below away from zero.
  const double s_target = m_scales[run] > 0 ? m_scales[run] : NET_SCALE;
  const double s_net = m_settings.m_net_scale > 0 ? m_settings.m_net_scale : s_target;
  // With lambda 0.5, a win and a score of 0, the target is 0.5 * 1 + 0.5 * 0.5 = 0.75.
  const double target = m_settings.m_lambda * result + (1 - m_settings.m_lambda) * sigmoid(score / s_target);
  const double p = sigmoid(out / s_net);
  const double diff = p - target;
  if (grad) {
    // The chain rule back to the raw network output: 2 * diff from the square, p * (1 - p) / s_net
    // from the sigmoid, NET_SCALE from the scaling of out. With p = 0.75, target 0.5 and s_net
    // equal to NET_SCALE, g is 2 * 0.25 * 0.1875 = 0.09375.
    const float g = static_cast<float>(2 * diff * p * (1 - p) * NET_SCALE / s_net);
    float* grad_out = grad + m_net.out_weight_offset() + 2 * static_cast<std::size_t>(n) * bucket;
    m_kernels.backward(g, s.m_h_us.data(), s.m_h_them.data(), w, n, act, grad_out, s.m_d_us.data(),
                       s.m_d_them.data());
    grad[m_net.out_bias_offset() + bucket] += g;
    float* grad_bias = grad + m_net.ft_bias_offset();
    // The one bias vector feeds both views, so it collects the gradient of both.
    m_kernels.add(grad_bias, s.m_d_us.data(), n);
    m_kernels.add(grad_bias, s.m_d_them.data(), n);
    m_kernels.scatter(grad, s.m_d_us.data(), f.m_us, f.m_count, n);
    m_kernels.scatter(grad, s.m_d_them.data(), f.m_them, f.m_count, n);
    // Every row scatter wrote to must be flagged: train_batch skips unflagged rows, so their
    // gradient would be neither applied nor cleared.
    for (int i = 0; i < f.m_count; ++i) touched[f.m_us[i]] = touched[f.m_them[i]] = 1;
  }
  return diff * diff;
}

// Needs count of at least 1, as the mean divides by it; train_epoch passes no empty batch.
void TRAINER::train_batch(const std::uint32_t* positions, std::size_t count, double& loss_sum) {
  // 1. Each piece of the batch: forward and backward passes, the gradient summed in its buffer.
  std::atomic<int> next_chunk{0};
  m_pool.run([&](int worker) {
    SCRATCH& s = *m_scratch[worker];
    for (int c; (c = next_chunk.fetch_add(1)) < CHUNKS;) {
      // For count = 100, piece 0 is [0, 1) and piece 1 is [1, 3). A batch of fewer than 56
      // positions leaves some pieces empty, which then report a loss of 0.
      const std::size_t begin = count * c / CHUNKS, end = count * (c + 1) / CHUNKS;
      double sum = 0;
      for (std::size_t i = begin; i < end; ++i) {
        // The shuffled order jumps around the records, so the one needed eight positions later is
        // fetched early.
        if (i + 8 < end) __builtin_prefetch(&m_records[positions[i + 8]]);
        sum += position(m_records[positions[i]], s, m_chunk_grad[c].data(), m_touched[c].data());
      }
      m_chunk_loss[c] = sum;
    }
  });
  for (int c = 0; c < CHUNKS; ++c) loss_sum += m_chunk_loss[c];

  // 2. The pieces' buffers added in piece order (and cleared), the mean taken, the step made:
  // feature weights a row at a time (rows no piece touched add nothing), the rest in slices.
  ++m_step;
  // The step is counted first, so the first batch asks for step 1. The length is that of the whole
  // run, so stopping early and resuming does not alter the schedule.
  const double lr = scheduled_rate(m_settings.m_adam, m_step, batches_per_epoch() * m_settings.m_epochs);
  const std::size_t n = static_cast<std::size_t>(m_settings.m_shape.m_hidden);
  const std::size_t tail = m_net.ft_bias_offset(), total = m_net.m_params.size();
  // One unit for each feature row, then one for each started slice of the remaining parameters.
  // With 768 rows, unit 770 covers the tail from offset 8192 up to 12288, or to the end if that
  // comes sooner.
  const std::size_t units = NET_INPUTS + (total - tail + TAIL_SLICE - 1) / TAIL_SLICE;
  const float inverse = 1.0f / static_cast<float>(count);
  std::atomic<std::size_t> next_unit{0};
  m_pool.run([&](int worker) {
    float* sum = m_scratch[worker]->m_sum.data();
    for (std::size_t u; (u = next_unit.fetch_add(1)) < units;) {
      const bool row = u < NET_INPUTS;
      const std::size_t begin = row ? u * n : tail + (u - NET_INPUTS) * TAIL_SLICE;
      const std::size_t end = row ? begin + n : std::min(total, begin + TAIL_SLICE), size = end - begin;
      std::fill(sum, sum + size, 0.0f);
      for (int c = 0; c < CHUNKS; ++c) {
        if (row) {
          if (!m_touched[c][u]) continue;
          // Just one worker owns a unit, so it may clear the flag and the gradient range without a
          // lock.
          m_touched[c][u] = 0;
        }
        float* g = m_chunk_grad[c].data() + begin;
        m_kernels.add(sum, g, size);
        std::memset(g, 0, size * sizeof(float));
      }
      for (std::size_t i = 0; i < size; ++i) sum[i] *= inverse;
      // Runs for untouched rows too, with a zero gradient, because in AdamW momentum and weight
      // decay still move such weights.
      m_adam.update(m_settings.m_adam, m_net.m_params.data(), sum, begin, end, m_step, lr);
    }
  });
  // The step moved the float weights, so the copy is renewed before the next batch or the held-out
  // loss reads it.
  if (m_rounding) round_output_weights();
}

double TRAINER::train_epoch(const RUN_OUTPUT& out, std::ostream& log) {
  const auto t0 = std::chrono::steady_clock::now();
  auto last_line = t0;
  shuffle_positions(m_index.m_train, m_order, m_rng, m_pool);
  // m_epoch counts finished epochs here: with 20 epochs and 1 rounded, only the pass that starts
  // at m_epoch 19 is rounded.
  m_rounding = m_epoch >= m_settings.m_epochs - m_settings.m_rounded_epochs;
  if (m_rounding) round_output_weights();
  const std::size_t total = m_order.size(), batch = static_cast<std::size_t>(m_settings.m_batch);
  double loss = 0;
  for (std::size_t b = 0; b < total; b += batch) {
    const std::size_t count = std::min(batch, total - b);
    train_batch(&m_order[b], count, loss);
    if (out.m_quiet) continue;
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - last_line).count() < out.m_progress_seconds) continue;
    last_line = now;
    const double secs = std::chrono::duration<double>(now - t0).count(), done = static_cast<double>(b + count);
    const double rate = done / secs;
    const int last = out.m_stop_after > 0 ? std::min(out.m_stop_after, m_settings.m_epochs) : m_settings.m_epochs;
    // The positions of all epochs up to last, this one included, less those done in this one.
    const double left = (static_cast<double>(total) * (last - m_epoch) - done) / rate;
    char buf[200];
    std::snprintf(buf, sizeof buf, "train: epoch %d/%d %5.1f%% %.0f positions/s loss %.6f, left %s\n", m_epoch + 1,
                  m_settings.m_epochs, 100.0 * done / total, rate, loss / done, clock_text(left).c_str());
    log << buf << std::flush;
  }
  // Raised only at the end, so a checkpoint written afterwards names the next epoch to train.
  ++m_epoch;
  return total ? loss / static_cast<double>(total) : 0;
}

// Goes through output_weights like training does, so after a rounded epoch the loss is that of the
// rounded output weights.
double TRAINER::held_out_loss() {
  const std::vector<std::uint32_t>& held = m_index.m_held_out;
  if (held.empty()) return 0;
  // Pieces have a fixed size and are added in order, so the sum does not depend on the thread
  // count. 10000 positions make 3 pieces.
  const std::size_t pieces = (held.size() + HELD_OUT_PIECE - 1) / HELD_OUT_PIECE;
  std::vector<double> sums(pieces, 0.0);
  std::atomic<std::size_t> next{0};
  m_pool.run([&](int worker) {
    SCRATCH& s = *m_scratch[worker];
    for (std::size_t p; (p = next.fetch_add(1)) < pieces;) {
      const std::size_t end = std::min(held.size(), (p + 1) * HELD_OUT_PIECE);
      for (std::size_t i = p * HELD_OUT_PIECE; i < end; ++i) sums[p] += position(m_records[held[i]], s, nullptr, nullptr);
    }
  });
  double total = 0;
  for (double x : sums) total += x;
  return total / static_cast<double>(held.size());
}

bool TRAINER::run(const RUN_OUTPUT& out, std::ostream& log) {
  const int last = out.m_stop_after > 0 ? std::min(out.m_stop_after, m_settings.m_epochs) : m_settings.m_epochs;
  // The loss before any training, as a baseline; a resumed run with finished epochs skips it.
  if (!out.m_quiet && m_epoch == 0) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "train: epoch 0 held-out loss %.6f\n", held_out_loss());
    log << buf << std::flush;
  }
  const auto start = std::chrono::steady_clock::now();
  // The time estimate averages only the epochs trained in this call, not those behind a
  // checkpoint.
  const int first = m_epoch;
  while (m_epoch < last) {
    const auto t0 = std::chrono::steady_clock::now();
    const double train = train_epoch(out, log);
    const double train_secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double held = held_out_loss();
    std::string error;
    // Both files are written before the quiet test below, so quiet runs save them too. A failed
    // net write returns before the checkpoint is replaced.
    if (!out.m_net_path.empty() && !write_net_file(out.m_net_path, QUANTISED_NET::from_float(m_net), error)) {
      log << "train: " << error << "\n";
      return false;
    }
    if (!out.m_checkpoint_path.empty() && !write_checkpoint(out.m_checkpoint_path, checkpoint(), error)) {
      log << "train: " << error << "\n";
      return false;
    }
    if (out.m_quiet) continue;
    const auto now = std::chrono::steady_clock::now();
    const double secs = std::chrono::duration<double>(now - t0).count();
    const double run_secs = std::chrono::duration<double>(now - start).count();
    // train_epoch has already raised m_epoch, so the divisor is at least 1.
    const double left = run_secs / (m_epoch - first) * (last - m_epoch);
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "train: epoch %d/%d training loss %.6f held-out loss %.6f, %.0f positions/s, %.1f s, left %s\n",
                  m_epoch, m_settings.m_epochs, train, held, static_cast<double>(m_index.m_train.size()) / train_secs,
                  secs, clock_text(left).c_str());
    log << buf << std::flush;
  }
  return true;
}

}  // namespace zk_tools
