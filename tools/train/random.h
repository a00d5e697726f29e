// The trainer's random numbers: SplitMix64 on one 64-bit state, so a checkpoint holds the whole
// generator and every platform draws the same sequence (the standard library's distributions are
// not specified bit for bit).
#pragma once

#include <cstdint>

namespace zk_tools {

inline std::uint64_t random_next(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in [0, bound) (multiply-shift; the bias is below 2^-32 for the bounds used here).
inline std::uint64_t random_below(std::uint64_t& state, std::uint64_t bound) {
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(random_next(state)) * bound) >> 64);
}

// Uniform in [-1, 1).
inline double random_symmetric(std::uint64_t& state) {
  return static_cast<double>(random_next(state) >> 11) / 4503599627370496.0 - 1.0;
}

}  // namespace zk_tools
