/*
 * Picks output buckets, sets up and bounds the float parameters, and runs a plain scalar forward
 * pass. The parameter code walks one flat array by the offsets that the shape yields, so the
 * array's length must match its shape. The forward pass picks its bucket first, then sums both
 * perspectives.
 */
#include "tools/train/network.h"

#include <algorithm>
#include <cmath>

#include "core/zk_assert.h"
#include "tools/train/random.h"

namespace zk_tools {

bool NET_SHAPE::valid() const {
  return m_hidden >= 16 && m_hidden <= NET_MAX_HIDDEN && m_hidden % 16 == 0 && m_buckets >= 1 &&
         m_buckets <= NET_MAX_BUCKETS && (m_activation == ACTIVATION::SCRELU || m_activation == ACTIVATION::CRELU);
}

int output_bucket(int pieces, int buckets) {
  // Integer division gives B equal steps over 2..32 pieces: with 8 buckets, 2 pieces give 0 and 32
  // give 30 * 8 / 32 = 7. Counts below 2 can go negative, hence the clamp.
  const int b = (pieces - 2) * buckets / 32;
  return b < 0 ? 0 : b >= buckets ? buckets - 1 : b;
}

void NETWORK::initialise(std::uint64_t& rng_state) {
  const int n = m_shape.m_hidden;
  const double ft = 1.0 / std::sqrt(static_cast<double>(NET_INPUTS)), out = 1.0 / std::sqrt(2.0 * n);
  std::fill(m_params.begin(), m_params.end(), 0.0f);
  for (std::size_t i = 0; i < ft_bias_offset(); ++i) m_params[i] = static_cast<float>(ft * random_symmetric(rng_state));
  // Drawn after the feature weights from the same generator, so swapping the loops would change
  // the net a seed produces.
  for (std::size_t i = out_weight_offset(); i < out_bias_offset(); ++i)
    m_params[i] = static_cast<float>(out * random_symmetric(rng_state));
}

void NETWORK::clip() {
  for (float& p : m_params) p = std::min(NET_WEIGHT_CLIP, std::max(-NET_WEIGHT_CLIP, p));
}

double evaluate_float(const NETWORK& net, const POSITION_FEATURES& f) {
  const int n = net.m_shape.m_hidden;
  ZK_ASSERT(f.m_count >= 0 && f.m_count <= 32);
  const int bucket = output_bucket(f.m_count, net.m_shape.m_buckets);
  const float* w = net.out_weights(bucket);
  double sum = 0;
  for (int side = 0; side < 2; ++side) {
    const std::uint16_t* features = side == 0 ? f.m_us : f.m_them;
    for (int j = 0; j < n; ++j) {
      double h = net.ft_bias()[j];
      for (int i = 0; i < f.m_count; ++i) h += net.ft_weights()[static_cast<std::size_t>(features[i]) * n + j];
      const double c = std::min(1.0, std::max(0.0, h));
      sum += (net.m_shape.m_activation == ACTIVATION::SCRELU ? c * c : c) * w[side * n + j];
    }
  }
  return (sum + net.out_bias(bucket)) * NET_SCALE;
}

}  // namespace zk_tools
