// The float network the trainer optimises: (768 -> N) x 2 -> B, a perspective network.
//
// Each side's accumulator is h = bias + the sum of the feature-weight rows of its active features
// (a piece of colour c, kind k on square s is feature (c == own ? 0 : 384) + 64 k + s, the square
// flipped top to bottom for Black's view). The output, in centipawns from the side to move, is
//   out = (sum_j a(h_us[j]) w[b][j] + sum_j a(h_them[j]) w[b][N + j] + bias[b]) * SCALE
// with a(x) = clamp(x, 0, 1)^2 (SCReLU) or clamp(x, 0, 1) (CReLU) and b the output bucket of the
// piece count. The engine runs the same net quantised (tools/train/quantised_net.h).
//
// All parameters sit in one float array, in the order of the network file:
//   feature weights [768][N], feature biases [N], output weights [B][2N], output biases [B],
// so that the optimiser, the checkpoint and the quantiser each walk one vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk_tools {

enum class ACTIVATION : std::uint32_t { SCRELU = 1, CRELU = 2 };

constexpr int NET_INPUTS = 768;
constexpr int NET_QA = 255;
constexpr int NET_QB = 64;
constexpr int NET_SCALE = 400;
// Every parameter stays within this bound, so that the quantised accumulators and the SCReLU
// products (clamp(a) * w in int16) cannot overflow.
constexpr float NET_WEIGHT_CLIP = 1.98f;
constexpr int NET_MAX_HIDDEN = 4096;
constexpr int NET_MAX_BUCKETS = 32;

struct NET_SHAPE {
  int m_hidden = 256;  // N, a multiple of 16
  int m_buckets = 1;   // B
  ACTIVATION m_activation = ACTIVATION::SCRELU;

  bool valid() const;
  std::size_t parameters() const {
    const std::size_t n = static_cast<std::size_t>(m_hidden), b = static_cast<std::size_t>(m_buckets);
    return NET_INPUTS * n + n + 2 * n * b + b;
  }
  bool operator==(const NET_SHAPE& o) const {
    return m_hidden == o.m_hidden && m_buckets == o.m_buckets && m_activation == o.m_activation;
  }
};

// The active features of one position, from both sides' view, side to move first.
struct POSITION_FEATURES {
  std::uint16_t m_us[32];
  std::uint16_t m_them[32];
  int m_count = 0;  // pieces on the board (both lists hold this many)
};

// b = (pieces - 2) * B / 32, within 0..B-1.
int output_bucket(int pieces, int buckets);

struct NETWORK {
  NET_SHAPE m_shape;
  std::vector<float> m_params;

  explicit NETWORK(const NET_SHAPE& shape = NET_SHAPE()) : m_shape(shape), m_params(shape.parameters(), 0.0f) {}

  std::size_t ft_bias_offset() const { return static_cast<std::size_t>(NET_INPUTS) * m_shape.m_hidden; }
  std::size_t out_weight_offset() const { return ft_bias_offset() + m_shape.m_hidden; }
  std::size_t out_bias_offset() const {
    return out_weight_offset() + 2 * static_cast<std::size_t>(m_shape.m_hidden) * m_shape.m_buckets;
  }
  float* ft_weights() { return m_params.data(); }
  const float* ft_weights() const { return m_params.data(); }
  const float* ft_bias() const { return m_params.data() + ft_bias_offset(); }
  const float* out_weights(int bucket) const {
    return m_params.data() + out_weight_offset() + 2 * static_cast<std::size_t>(m_shape.m_hidden) * bucket;
  }
  float out_bias(int bucket) const { return m_params[out_bias_offset() + bucket]; }

  // Seeded start: feature weights uniform in +-1/sqrt(768), output weights in +-1/sqrt(2N),
  // biases 0. The generator state advances (see tools/train/random.h).
  void initialise(std::uint64_t& rng_state);
  // Clamps every parameter to +-NET_WEIGHT_CLIP.
  void clip();
};

// The float forward pass, centipawns from the side to move (scalar, the reference the trainer's
// kernels and the engine's integer pass are checked against).
double evaluate_float(const NETWORK& net, const POSITION_FEATURES& f);

}  // namespace zk_tools
