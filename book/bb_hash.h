// Hashing of 64-bit position keys.
//
// A Zobrist key is already a well-mixed value, so the hash tables keyed by it (the opening
// database, the driver's table of positions seen) use the key itself as its hash; the table
// reduces it modulo its bucket count.
#pragma once

#include <cstddef>

#include "core/bb.h"

struct BB_HASH {
  std::size_t operator()(bb_t key) const { return static_cast<std::size_t>(key); }
};
