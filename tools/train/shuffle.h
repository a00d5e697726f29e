// The epoch's shuffle of the training positions, on all workers and the same on any number of them.
//
// One draw of the run's generator seeds the epoch. The input is cut into 64 fixed blocks; each
// element is sent to one of 256 buckets by its block's own stream (the buckets laid out one after
// the other, each block's elements within a bucket in input order), and each bucket is then
// shuffled (Fisher-Yates) by a stream of its own. Random buckets and uniform shuffles within them
// make a uniform permutation, and every pass walks memory in long runs instead of one random
// swap a position over the whole array.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/train/work_pool.h"

namespace zk_tools {

// out = a permutation of in; rng advances by one draw.
void shuffle_positions(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, std::uint64_t& rng,
                       WORK_POOL& pool);

}  // namespace zk_tools
