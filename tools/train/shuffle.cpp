/*
 * Permutes the input in three parallel passes with one serial sum after the first. The first pass
 * only counts, the sum turns counts into write positions, the second replays the same draws to
 * place the elements, and the third shuffles inside each bucket. Each random stream belongs to a
 * block or bucket, not to the worker that claims it.
 */
#include "tools/train/shuffle.h"

#include <atomic>
#include <utility>

#include "tools/train/random.h"

namespace zk_tools {

namespace {

constexpr int BLOCKS = 64;
constexpr int BUCKETS = 256;

// The random_next scrambles the mixed seed, so neighbouring numbers do not start from related
// states. Blocks use 0 to 63, buckets 64 to 319.
std::uint64_t stream(std::uint64_t seed, std::uint64_t which) {
  std::uint64_t s = seed ^ (which * 0xD1B54A32D192ED03ULL);
  return random_next(s);
}

}  // namespace

void shuffle_positions(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, std::uint64_t& rng,
                       WORK_POOL& pool) {
  const std::uint64_t seed = random_next(rng);
  const std::size_t n = in.size();
  out.resize(n);
  std::vector<std::size_t> place(static_cast<std::size_t>(BLOCKS) * BUCKETS, 0);  // [block][bucket]
  // For n = 100, block 1 is [1, 3) and block 2 is [3, 4); with fewer than 64 elements some blocks
  // are empty.
  auto block_begin = [&](int b) { return n * b / BLOCKS; };

  // 1. How many elements each block sends to each bucket.
  std::atomic<int> next{0};
  pool.run([&](int) {
    for (int b; (b = next.fetch_add(1)) < BLOCKS;) {
      std::uint64_t s = stream(seed, b);
      std::size_t* count = &place[static_cast<std::size_t>(b) * BUCKETS];
      for (std::size_t i = block_begin(b); i < block_begin(b + 1); ++i) ++count[random_below(s, BUCKETS)];
    }
  });
  // 2. Where each (block, bucket) run starts: buckets in order, blocks in order within a bucket.
  std::size_t at = 0;
  std::vector<std::size_t> bucket_begin(BUCKETS + 1);
  for (int k = 0; k < BUCKETS; ++k) {
    bucket_begin[k] = at;
    for (int b = 0; b < BLOCKS; ++b) {
      const std::size_t count = place[static_cast<std::size_t>(b) * BUCKETS + k];
      place[static_cast<std::size_t>(b) * BUCKETS + k] = at;
      at += count;
    }
  }
  bucket_begin[BUCKETS] = at;
  // 3. The elements into their buckets (the same draws again).
  next = 0;
  pool.run([&](int) {
    for (int b; (b = next.fetch_add(1)) < BLOCKS;) {
      std::uint64_t s = stream(seed, b);
      std::size_t* where = &place[static_cast<std::size_t>(b) * BUCKETS];
      // Each block's cursors cover ranges no other block writes, so no lock is needed; in and out
      // must be distinct vectors.
      for (std::size_t i = block_begin(b); i < block_begin(b + 1); ++i) out[where[random_below(s, BUCKETS)]++] = in[i];
    }
  });
  // 4. Each bucket shuffled.
  next = 0;
  pool.run([&](int) {
    for (int k; (k = next.fetch_add(1)) < BUCKETS;) {
      std::uint64_t s = stream(seed, BLOCKS + static_cast<std::uint64_t>(k));
      std::uint32_t* p = out.data() + bucket_begin[k];
      for (std::size_t i = bucket_begin[k + 1] - bucket_begin[k]; i > 1; --i) std::swap(p[i - 1], p[random_below(s, i)]);
    }
  });
}

}  // namespace zk_tools
