// Lazy SMP: every worker searches the same root over the shared table; the table spreads what
// each finds, and the helpers' differing depths and timing widen the tree. The main worker runs on
// the calling thread, reports and decides when to stop; the helpers run on threads of their own
// until the shared stop flag is set, then the answer is taken from the worker that completed the
// deepest iteration (the main worker on equal depth and score).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "full/search.h"

namespace full {

// Runs workers[0] here and the others of the first `count` on helper threads (all of them by
// default); returns the worker whose line answers.
const WORKER& run_lazy_smp(std::vector<std::unique_ptr<WORKER>>& workers, SEARCH_SHARED& shared,
                           std::size_t count = SIZE_MAX);

}  // namespace full
