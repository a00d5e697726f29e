/*
 * Converts the float network to 16-bit integers, serialises it as a network file, and turns a net
 * loaded by the engine back into floats. Both directions walk the parameters in the same order:
 * feature weights, feature biases, output weights, output biases. Each group has its own factor,
 * which must match on the way out and back.
 */
#include "tools/train/quantised_net.h"

#include <cmath>

#include "core/zk_assert.h"
#include "tools/train/file_bytes.h"

namespace zk_tools {

namespace {

const char NET_MAGIC[4] = {'Z', 'K', 'N', 'N'};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_i16s(std::vector<std::uint8_t>& out, const std::vector<std::int16_t>& v) {
  for (std::int16_t x : v) {
    const std::uint16_t u = static_cast<std::uint16_t>(x);
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
}

// Rounds to nearest, halves away from zero. At the clip of 1.98 the results are 505 for factor
// 255, 127 for 64 and 32314 for 255 * 64, so the output bias comes closest to the int16 limit.
// Parameters must already be clipped, or the assertion can fail.
std::int16_t quantise(float x, double factor) {
  const long q = std::lround(static_cast<double>(x) * factor);
  ZK_ASSERT(q >= -32767 && q <= 32767);
  return static_cast<std::int16_t>(q);
}

// Two bytes per parameter after the header: N = 256 with one bucket has 197377 parameters, so 44 +
// 394754 = 394798 bytes.
std::size_t file_size(const NET_SHAPE& s) { return NET_FILE_HEADER + 2 * s.parameters(); }

}  // namespace

// Passing an earlier result as h continues the hash over a further block of data. The product
// wraps modulo 2^64.
std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size, std::uint64_t h) {
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ULL;
  return h;
}

QUANTISED_NET QUANTISED_NET::from_float(const NETWORK& net) {
  QUANTISED_NET q;
  q.m_shape = net.m_shape;
  const float* p = net.m_params.data();
  for (std::size_t i = 0; i < net.ft_bias_offset(); ++i) q.m_ft_weights.push_back(quantise(p[i], NET_QA));
  for (std::size_t i = net.ft_bias_offset(); i < net.out_weight_offset(); ++i)
    q.m_ft_bias.push_back(quantise(p[i], NET_QA));
  for (std::size_t i = net.out_weight_offset(); i < net.out_bias_offset(); ++i)
    q.m_out_weights.push_back(quantise(p[i], NET_QB));
  for (std::size_t i = net.out_bias_offset(); i < net.m_params.size(); ++i)
    q.m_out_bias.push_back(quantise(p[i], static_cast<double>(NET_QA) * NET_QB));
  return q;
}

std::vector<std::uint8_t> QUANTISED_NET::file_bytes() const {
  std::vector<std::uint8_t> out(NET_MAGIC, NET_MAGIC + 4);
  out.reserve(file_size(m_shape));
  put_u32(out, NET_FILE_VERSION);
  put_u32(out, NET_INPUTS);
  put_u32(out, static_cast<std::uint32_t>(m_shape.m_hidden));
  put_u32(out, static_cast<std::uint32_t>(m_shape.m_buckets));
  put_u32(out, static_cast<std::uint32_t>(m_shape.m_activation));
  put_u32(out, NET_QA);
  put_u32(out, NET_QB);
  put_u32(out, NET_SCALE);
  // Holds the place of the checksum, which can only be computed once the weights follow. The magic
  // and eight 32-bit fields before it take 4 + 32 = 36 bytes, hence the offset 36 below.
  put_u64(out, 0);
  put_i16s(out, m_ft_weights);
  put_i16s(out, m_ft_bias);
  put_i16s(out, m_out_weights);
  put_i16s(out, m_out_bias);
  ZK_ASSERT(out.size() == file_size(m_shape));
  // Covers the weights only, so the header fields do not affect it.
  const std::uint64_t h = fnv1a64(out.data() + NET_FILE_HEADER, out.size() - NET_FILE_HEADER);
  for (int i = 0; i < 8; ++i) out[36 + i] = static_cast<std::uint8_t>(h >> (8 * i));
  return out;
}

bool write_net_file(const std::string& path, const QUANTISED_NET& net, std::string& error) {
  return write_whole_file(path, net.file_bytes(), error);
}

bool dequantise(const full::NNUE_NET& net, NETWORK& out, std::string& error) {
  // The factors are fixed here, so a net with other constants would come back wrongly scaled. Both
  // checks run before out is replaced, so a refusal leaves it untouched.
  if (net.qa() != NET_QA || net.qb() != NET_QB || net.scale() != NET_SCALE) {
    error = "quantisation QA " + std::to_string(net.qa()) + ", QB " + std::to_string(net.qb()) + ", SCALE " +
            std::to_string(net.scale()) + " is not the trainer's (255, 64, 400)";
    return false;
  }
  NET_SHAPE shape;
  shape.m_hidden = static_cast<int>(net.hidden());
  shape.m_buckets = static_cast<int>(net.buckets());
  shape.m_activation = net.activation() == full::NNUE_SCRELU ? ACTIVATION::SCRELU : ACTIVATION::CRELU;
  if (!shape.valid()) {
    error = "a shape the trainer does not build";
    return false;
  }
  out = NETWORK(shape);
  const std::size_t n = net.hidden();
  const double qa = NET_QA, qb = NET_QB;
  // One pointer runs through all four groups, so the loops must keep the array's order; the
  // closing assertion checks only the total count.
  float* p = out.m_params.data();
  for (unsigned f = 0; f < NET_INPUTS; ++f)
    for (std::size_t j = 0; j < n; ++j) *p++ = static_cast<float>(net.feature_weights(f)[j] / qa);
  for (std::size_t j = 0; j < n; ++j) *p++ = static_cast<float>(net.feature_biases()[j] / qa);
  for (unsigned b = 0; b < net.buckets(); ++b)
    for (std::size_t j = 0; j < 2 * n; ++j) *p++ = static_cast<float>(net.output_weights(b)[j] / qb);
  for (unsigned b = 0; b < net.buckets(); ++b) *p++ = static_cast<float>(net.output_bias(b) / (qa * qb));
  ZK_ASSERT(p == out.m_params.data() + out.m_params.size());
  return true;
}

}  // namespace zk_tools
