// Hashing of 64-bit position keys.
//
// The tables keyed by a position key (the opening database, the driver's table of positions seen)
// reduce the hash modulo their bucket count. The database's keys come from a file anyone can
// write, so the key itself is no hash: keys that share one residue (multiples of a bucket count)
// would all land in one bucket and make loading quadratic. The hash mixes every bit of the key
// into every bit of the result (a bijective finalizer), so such keys spread as random ones do.
// Nothing iterates these tables to produce output, so the hash decides no order anyone sees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bb.h"

struct BB_HASH {
  std::size_t operator()(bb_t key) const {
    std::uint64_t x = key;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return static_cast<std::size_t>(x);
  }
};
