#include "tools/train/quantised_net.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t get_u64(const std::uint8_t* p) { return get_u32(p) | static_cast<std::uint64_t>(get_u32(p + 4)) << 32; }
void get_i16s(const std::uint8_t*& p, std::vector<std::int16_t>& v, std::size_t n) {
  v.resize(n);
  for (std::size_t i = 0; i < n; ++i, p += 2)
    v[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

std::int16_t quantise(float x, double factor) {
  const long q = std::lround(static_cast<double>(x) * factor);
  ZK_ASSERT(q >= -32767 && q <= 32767);
  return static_cast<std::int16_t>(q);
}

std::size_t file_size(const NET_SHAPE& s) { return NET_FILE_HEADER + 2 * s.parameters(); }

}  // namespace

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

NETWORK QUANTISED_NET::to_float() const {
  NETWORK net(m_shape);
  std::size_t k = 0;
  for (std::int16_t x : m_ft_weights) net.m_params[k++] = static_cast<float>(x / static_cast<double>(NET_QA));
  for (std::int16_t x : m_ft_bias) net.m_params[k++] = static_cast<float>(x / static_cast<double>(NET_QA));
  for (std::int16_t x : m_out_weights) net.m_params[k++] = static_cast<float>(x / static_cast<double>(NET_QB));
  for (std::int16_t x : m_out_bias)
    net.m_params[k++] = static_cast<float>(x / (static_cast<double>(NET_QA) * NET_QB));
  return net;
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
  put_u64(out, 0);
  put_i16s(out, m_ft_weights);
  put_i16s(out, m_ft_bias);
  put_i16s(out, m_out_weights);
  put_i16s(out, m_out_bias);
  ZK_ASSERT(out.size() == file_size(m_shape));
  const std::uint64_t h = fnv1a64(out.data() + NET_FILE_HEADER, out.size() - NET_FILE_HEADER);
  for (int i = 0; i < 8; ++i) out[36 + i] = static_cast<std::uint8_t>(h >> (8 * i));
  return out;
}

bool QUANTISED_NET::parse(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (size < NET_FILE_HEADER || std::memcmp(data, NET_MAGIC, 4) != 0) {
    error = "not a network file (no ZKNN header)";
    return false;
  }
  if (get_u32(data + 4) != NET_FILE_VERSION) {
    error = "network file version " + std::to_string(get_u32(data + 4)) + ", expected 1";
    return false;
  }
  if (get_u32(data + 8) != NET_INPUTS || get_u32(data + 24) != NET_QA || get_u32(data + 28) != NET_QB ||
      get_u32(data + 32) != NET_SCALE) {
    error = "network file of another architecture (inputs or quantisation constants)";
    return false;
  }
  NET_SHAPE shape;
  const std::uint32_t hidden = get_u32(data + 12), buckets = get_u32(data + 16), act = get_u32(data + 20);
  if (hidden > NET_MAX_HIDDEN || buckets > NET_MAX_BUCKETS || (act != 1 && act != 2)) {
    error = "network file of an unsupported shape";
    return false;
  }
  shape.m_hidden = static_cast<int>(hidden);
  shape.m_buckets = static_cast<int>(buckets);
  shape.m_activation = static_cast<ACTIVATION>(act);
  if (!shape.valid()) {
    error = "network file of an unsupported shape";
    return false;
  }
  if (size != file_size(shape)) {
    error = "network file of " + std::to_string(size) + " bytes, expected " + std::to_string(file_size(shape));
    return false;
  }
  if (fnv1a64(data + NET_FILE_HEADER, size - NET_FILE_HEADER) != get_u64(data + 36)) {
    error = "network file hash mismatch";
    return false;
  }
  const std::size_t n = shape.m_hidden, b = shape.m_buckets;
  const std::uint8_t* p = data + NET_FILE_HEADER;
  m_shape = shape;
  get_i16s(p, m_ft_weights, NET_INPUTS * n);
  get_i16s(p, m_ft_bias, n);
  get_i16s(p, m_out_weights, 2 * n * b);
  get_i16s(p, m_out_bias, b);
  return true;
}

int QUANTISED_NET::evaluate(const POSITION_FEATURES& f) const {
  const int n = m_shape.m_hidden;
  const int bucket = output_bucket(f.m_count, m_shape.m_buckets);
  const std::int16_t* w = m_out_weights.data() + 2 * static_cast<std::size_t>(n) * bucket;
  // int16 accumulators and int32 sums, wrapping as the engine's vector lanes do (the trainer's clip
  // keeps real nets far from either limit; a hand-made file may not be).
  std::uint32_t sum = 0;
  for (int side = 0; side < 2; ++side) {
    const std::uint16_t* features = side == 0 ? f.m_us : f.m_them;
    for (int j = 0; j < n; ++j) {
      std::uint16_t acc = static_cast<std::uint16_t>(m_ft_bias[j]);
      for (int i = 0; i < f.m_count; ++i)
        acc = static_cast<std::uint16_t>(acc + static_cast<std::uint16_t>(
                                                   m_ft_weights[static_cast<std::size_t>(features[i]) * n + j]));
      const std::int32_t c = std::min<std::int32_t>(NET_QA, std::max<std::int32_t>(0, static_cast<std::int16_t>(acc)));
      const std::int32_t wq = w[side * n + j];
      // SCReLU: (c * w) in int16 (exact when |w| <= 128), then times c in int32.
      const std::int32_t term = m_shape.m_activation == ACTIVATION::SCRELU
                                    ? static_cast<std::int16_t>(static_cast<std::uint16_t>(c * wq)) * c
                                    : c * wq;
      sum += static_cast<std::uint32_t>(term);
    }
  }
  const std::int32_t s = static_cast<std::int32_t>(sum);
  const std::int64_t v = (m_shape.m_activation == ACTIVATION::SCRELU ? s / NET_QA : s) + m_out_bias[bucket];
  return static_cast<int>(v * NET_SCALE / (NET_QA * NET_QB));
}

bool write_net_file(const std::string& path, const QUANTISED_NET& net, std::string& error) {
  return write_whole_file(path, net.file_bytes(), error);
}

bool read_net_file(const std::string& path, QUANTISED_NET& net, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes, NET_FILE_HEADER + 2 * NET_SHAPE{NET_MAX_HIDDEN, NET_MAX_BUCKETS}.parameters(),
                       error))
    return false;
  if (!net.parse(bytes.data(), bytes.size(), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace zk_tools
