/*
 * Turns the state of a training run into one byte vector and rebuilds it, refusing damaged or
 * inconsistent input. file_bytes and parse walk the same fields in the same order with no tags
 * between them, so a change to one has to be mirrored in the other. The trailing hash is checked
 * before the fields behind the magic are interpreted, and the array lengths follow from the shape
 * read earlier. write_checkpoint and read_checkpoint add the file access, the latter putting the
 * path in front of a parse error.
 */
#include "tools/train/checkpoint.h"

#include <cmath>
#include <cstring>

#include "tools/train/file_bytes.h"
#include "tools/train/quantised_net.h"

namespace zk_tools {

namespace {

const char CHECKPOINT_MAGIC[4] = {'Z', 'K', 'T', 'C'};
constexpr std::uint32_t CHECKPOINT_VERSION = 1;

// Appends integers low byte first by shifting, so the output does not depend on the host's byte
// order: u32(0x01020304) appends 04 03 02 01. Floating-point values go through their bit patterns,
// so nothing is lost to rounding between saving and resuming.
class WRITER {
 public:
  std::vector<std::uint8_t> m_out;
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f64(double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    u64(v);
  }
  void f32s(const std::vector<float>& v) {
    for (float f : v) {
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      u32(u);
    }
  }
};

// A short read is sticky: fail() clears m_ok and jumps to the end, so later reads yield 0 and a
// caller can read many fields before testing ok() once. A non-finite number also clears m_ok, but
// reading goes on.
class READER {
 public:
  READER(const std::uint8_t* p, std::size_t n) : m_p(p), m_end(p + n) {}
  bool ok() const { return m_ok; }
  std::uint32_t u32() {
    if (m_end - m_p < 4) return fail();
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(*m_p++) << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    // The low half is read in its own statement because the operands of | have no fixed evaluation
    // order.
    const std::uint64_t lo = u32();
    return lo | static_cast<std::uint64_t>(u32()) << 32;
  }
  double f64() {
    const std::uint64_t v = u64();
    double d;
    std::memcpy(&d, &v, 8);
    if (!std::isfinite(d)) m_ok = false;
    return d;
  }
  void f32s(std::vector<float>& v, std::size_t n) {
    // Dividing the bytes left cannot overflow as 4 * n could, and testing before the resize means
    // a bad count allocates nothing.
    if (static_cast<std::size_t>(m_end - m_p) / 4 < n) {
      fail();
      return;
    }
    v.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t u = u32();
      std::memcpy(&v[i], &u, 4);
      if (!std::isfinite(v[i])) m_ok = false;
    }
  }
  std::size_t left() const { return static_cast<std::size_t>(m_end - m_p); }

 private:
  std::uint32_t fail() {
    m_ok = false;
    m_p = m_end;
    return 0;
  }
  const std::uint8_t* m_p;
  const std::uint8_t* m_end;
  bool m_ok = true;
};

}  // namespace

std::vector<std::uint8_t> CHECKPOINT::file_bytes() const {
  WRITER w;
  w.m_out.assign(CHECKPOINT_MAGIC, CHECKPOINT_MAGIC + 4);
  w.u32(CHECKPOINT_VERSION);
  const TRAIN_SETTINGS& s = m_settings;
  w.u32(static_cast<std::uint32_t>(s.m_shape.m_hidden));
  w.u32(static_cast<std::uint32_t>(s.m_shape.m_buckets));
  w.u32(static_cast<std::uint32_t>(s.m_shape.m_activation));
  w.f64(s.m_adam.m_lr);
  w.f64(s.m_adam.m_final_ratio);
  w.f64(s.m_adam.m_decay);
  w.f64(s.m_adam.m_beta1);
  w.f64(s.m_adam.m_beta2);
  w.f64(s.m_adam.m_eps);
  w.u32(static_cast<std::uint32_t>(s.m_epochs));
  w.u32(static_cast<std::uint32_t>(s.m_batch));
  w.f64(s.m_lambda);
  w.f64(s.m_holdout);
  w.u64(s.m_seed);
  w.f64(s.m_net_scale);
  w.u32(static_cast<std::uint32_t>(s.m_rounded_epochs));
  w.u32(static_cast<std::uint32_t>(m_epoch));
  w.u64(m_step);
  w.u64(m_rng);
  w.u64(m_records);
  w.u64(m_train_positions);
  for (double x : m_scales) w.f64(x);
  w.f32s(m_net.m_params);
  w.f32s(m_adam.m_m);
  w.f32s(m_adam.m_v);
  // The hash covers all bytes appended so far, magic included, so it must come last.
  w.u64(fnv1a64(w.m_out.data(), w.m_out.size()));
  return w.m_out;
}

bool CHECKPOINT::parse(const std::uint8_t* data, std::size_t size, std::string& error) {
  error = "not a whole trainer checkpoint";
  // 16 bytes are the magic (4), the version (4) and the hash (8); the test also keeps size - 8 and
  // size - 12 below from wrapping.
  if (size < 16 || std::memcmp(data, CHECKPOINT_MAGIC, 4) != 0) return false;
  std::uint64_t stored = 0;
  for (int i = 0; i < 8; ++i) stored |= static_cast<std::uint64_t>(data[size - 8 + i]) << (8 * i);
  if (fnv1a64(data, size - 8) != stored) {
    error = "checkpoint hash mismatch (damaged or truncated)";
    return false;
  }
  READER r(data + 4, size - 12);
  if (r.u32() != CHECKPOINT_VERSION) {
    error = "checkpoint of another version";
    return false;
  }
  TRAIN_SETTINGS s;
  const std::uint32_t hidden = r.u32(), buckets = r.u32(), act = r.u32();
  // Compared while still unsigned, so a huge value cannot become a negative int in the casts
  // below.
  if (hidden > NET_MAX_HIDDEN || buckets > NET_MAX_BUCKETS || (act != 1 && act != 2)) return false;
  s.m_shape.m_hidden = static_cast<int>(hidden);
  s.m_shape.m_buckets = static_cast<int>(buckets);
  s.m_shape.m_activation = static_cast<ACTIVATION>(act);
  s.m_adam.m_lr = r.f64();
  s.m_adam.m_final_ratio = r.f64();
  s.m_adam.m_decay = r.f64();
  s.m_adam.m_beta1 = r.f64();
  s.m_adam.m_beta2 = r.f64();
  s.m_adam.m_eps = r.f64();
  const std::uint32_t epochs = r.u32(), batch = r.u32();
  if (epochs > 100000 || batch > (1u << 24)) return false;
  s.m_epochs = static_cast<int>(epochs);
  s.m_batch = static_cast<int>(batch);
  s.m_lambda = r.f64();
  s.m_holdout = r.f64();
  s.m_seed = r.u64();
  s.m_net_scale = r.f64();
  const std::uint32_t rounded = r.u32();
  if (rounded > epochs) return false;
  s.m_rounded_epochs = static_cast<int>(rounded);
  const std::uint32_t epoch = r.u32();
  // From here on members are overwritten directly, so after a later false return the object can
  // hold a mix of old and new values.
  m_step = r.u64();
  m_rng = r.u64();
  m_records = r.u64();
  m_train_positions = r.u64();
  for (double& x : m_scales) {
    x = r.f64();
    if (x < 0) return false;
  }
  if (!r.ok() || !s.valid() || epoch > epochs) return false;
  const std::size_t p = s.m_shape.parameters();
  // Three arrays of P four-byte floats must fill the rest exactly: P = 1000 needs 12000 bytes.
  // This is settled before any array is sized from P.
  if (r.left() != 3 * 4 * p) return false;
  m_settings = s;
  m_epoch = static_cast<int>(epoch);
  m_net = NETWORK(s.m_shape);
  r.f32s(m_net.m_params, p);
  r.f32s(m_adam.m_m, p);
  r.f32s(m_adam.m_v, p);
  if (!r.ok()) return false;
  // Second moments are running averages of squared gradients, so a negative one cannot come from
  // training.
  for (std::size_t i = 0; i < p; ++i)
    if (std::fabs(m_net.m_params[i]) > NET_WEIGHT_CLIP || m_adam.m_v[i] < 0) return false;
  error.clear();
  return true;
}

bool write_checkpoint(const std::string& path, const CHECKPOINT& c, std::string& error) {
  return write_whole_file(path, c.file_bytes(), error);
}

bool read_checkpoint(const std::string& path, CHECKPOINT& c, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(path, bytes, std::size_t(1) << 32, error)) return false;
  if (!c.parse(bytes.data(), bytes.size(), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace zk_tools
