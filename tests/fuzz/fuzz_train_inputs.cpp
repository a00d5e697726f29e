// The network trainer's outside files: a network file (read through the engine's loader and
// dequantised), a checkpoint and a file of training records, each reader given the same bytes. The
// two hashed files are tried as they are and with their hash made right, so that the checks behind
// the hash are reached too. A checkpoint that reads writes back as the same bytes; every record the
// index keeps is valid and gives at most 32 features per side, each below 768.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "full/nnue.h"
#include "tests/fuzz/fuzz_util.h"
#include "tools/train/checkpoint.h"
#include "tools/train/features.h"
#include "tools/train/quantised_net.h"
#include "tools/train/training_set.h"

namespace {

void put_hash(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t h) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(h >> (8 * i));
}

// A net file as the trainer reads it: through the engine's loader (fuzzed on its own in fuzz_nnue),
// then dequantised for the float pass, which must run on whatever the loader accepts.
void net_file(std::vector<std::uint8_t> bytes, bool fix_hash) {
  if (fix_hash) {
    if (bytes.size() < zk_tools::NET_FILE_HEADER) return;
    put_hash(bytes, 36, zk_tools::fnv1a64(bytes.data() + 44, bytes.size() - 44));
  }
  std::string error;
  const std::unique_ptr<full::NNUE_NET> loaded = full::NNUE_NET::from_bytes(bytes.data(), bytes.size(), error);
  if (!loaded) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  zk_tools::NETWORK net;
  if (!zk_tools::dequantise(*loaded, net, error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(net.m_params.size() == net.m_shape.parameters());
  BOARD b;
  std::string rest;
  zk_tools::POSITION_FEATURES f;
  if (b.read_fen("r3k2r/pppq1ppp/2n2n2/3pp3/1b1PP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1", rest) &&
      zk_tools::board_features(b, f))
    zk_tools::evaluate_float(net, f);
}

void checkpoint(std::vector<std::uint8_t> bytes, bool fix_hash) {
  if (fix_hash) {
    if (bytes.size() < 16) return;
    put_hash(bytes, bytes.size() - 8, zk_tools::fnv1a64(bytes.data(), bytes.size() - 8));
  }
  zk_tools::CHECKPOINT c;
  std::string error;
  if (!c.parse(bytes.data(), bytes.size(), error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(c.m_settings.valid());
  FUZZ_CHECK(c.file_bytes() == bytes);
}

void records(const std::uint8_t* data, std::size_t size) {
  std::vector<zk_tools::TRAINING_RECORD> r(size / zk_tools::RECORD_BYTES);
  if (!r.empty()) std::memcpy(r.data(), data, r.size() * zk_tools::RECORD_BYTES);
  zk_tools::TRAINING_SET_INDEX index;
  zk_tools::index_records(r.data(), r.size(), 0.3, 7, index);
  FUZZ_CHECK(index.m_train.size() + index.m_held_out.size() + index.m_invalid == r.size());
  FUZZ_CHECK(index.m_held_out_games <= index.m_games);
  std::set<int> runs;
  for (const std::vector<std::uint32_t>* set : {&index.m_train, &index.m_held_out})
    for (std::uint32_t i : *set) {
      FUZZ_CHECK(i < r.size() && zk_tools::record_is_valid(r[i]));
      zk_tools::POSITION_FEATURES f;
      zk_tools::record_features(r[i], f);
      FUZZ_CHECK(f.m_count >= 2 && f.m_count <= 32);
      for (int k = 0; k < f.m_count; ++k) FUZZ_CHECK(f.m_us[k] < 768 && f.m_them[k] < 768);
      runs.insert(zk_tools::record_run(r[i]));
    }
  // The scale fit keeps a histogram a run: only a few runs an input.
  if (runs.size() <= 2) {
    const auto scales = zk_tools::fit_run_scales(r.data(), index);
    for (int run : runs) FUZZ_CHECK(scales[run] > 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  for (bool fix : {false, true}) {
    net_file(bytes, fix);
    checkpoint(bytes, fix);
  }
  records(data, size);
  return 0;
}
