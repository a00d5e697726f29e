// The 4096 Zobrist values.
//
// Entry i = (o[2i] << 32) | o[2i+1], where o[k] are the successive 31-bit outputs of an
// additive-feedback generator seeded with 1: x[0] = 1; x[i] = 16807 * x[i-1] mod 2147483647 for
// i = 1..30; x[i] = x[i-31] for i = 31..33; x[i] = x[i-31] + x[i-3] mod 2^32 for i >= 34;
// o[k] = x[k+344] >> 1. The table is computed at compile time, so it is fixed data that does not
// depend on the system library of the running machine. Opening-database files hold keys built from
// these values: changing one invalidates every database file.
#pragma once

#include <cstdint>

namespace zk_detail {

struct RANDOM_VALUES_ARRAY {
  std::uint64_t v[4096];
};

constexpr RANDOM_VALUES_ARRAY make_random_values() {
  RANDOM_VALUES_ARRAY out{};
  // A ring of the last 34 states is enough: x[i] needs x[i-31] and x[i-3].
  std::uint32_t r[34] = {};
  r[0] = 1;
  for (int i = 1; i < 31; ++i) {
    const std::int64_t hi = static_cast<std::int32_t>(r[i - 1]) / 127773;
    const std::int64_t lo = static_cast<std::int32_t>(r[i - 1]) % 127773;
    std::int64_t word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    r[i] = static_cast<std::uint32_t>(word);
  }
  for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
  std::uint32_t ring[34] = {};
  for (int i = 0; i < 34; ++i) ring[i] = r[i];
  long long n = 34;
  auto next = [&ring, &n]() {
    const std::uint32_t x = ring[(n - 31) % 34] + ring[(n - 3) % 34];
    ring[n % 34] = x;
    ++n;
    return x;
  };
  for (int k = 34; k < 344; ++k) next();
  for (int i = 0; i < 4096; ++i) {
    const std::uint64_t hi = next() >> 1;
    const std::uint64_t lo = next() >> 1;
    out.v[i] = (hi << 32) | lo;
  }
  return out;
}

}  // namespace zk_detail
