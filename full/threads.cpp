/*
 * Runs one search on several workers: the counters are set up first, then the helpers start, and
 * results are compared only after each helper has been joined.
 */
#include "full/threads.h"

#include <algorithm>
#include <thread>

namespace full {

const WORKER& run_lazy_smp(std::vector<std::unique_ptr<WORKER>>& workers, SEARCH_SHARED& shared, std::size_t count) {
  // The default SIZE_MAX becomes workers.size() and 0 becomes 1; workers must not be empty, as
  // workers[0] is used unconditionally.
  count = std::min(std::max<std::size_t>(count, 1), workers.size());
  shared.m_node_counters.clear();
  for (std::size_t i = 0; i < count; ++i) shared.m_node_counters.push_back(&workers[i]->m_nodes);
  for (std::size_t i = 0; i < count; ++i) workers[i]->m_nodes.store(0, std::memory_order_relaxed);
  std::vector<std::thread> helpers;
  helpers.reserve(count);
  for (std::size_t i = 1; i < count; ++i) helpers.emplace_back([&shared, &workers, i] { workers[i]->run(shared); });
  workers[0]->run(shared);
  shared.m_stop.store(true);
  // After the joins no helper writes its result any more, so the plain reads below cannot race.
  for (std::thread& t : helpers) t.join();
  // The deepest completed iteration answers; on equal depth the better score; the main worker on ties.
  const WORKER* best = workers[0].get();
  for (std::size_t i = 1; i < count; ++i) {
    const WORKER& w = *workers[i];
    if (w.m_best.m_length == 0) continue;
    if (w.m_completed_depth > best->m_completed_depth ||
        (w.m_completed_depth == best->m_completed_depth && w.m_best.m_score > best->m_best.m_score))
      best = &w;
  }
  return *best;
}

}  // namespace full
