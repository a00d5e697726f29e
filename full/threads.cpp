/*
 * Runs one search on all workers at once, workers[0] on the calling thread, then joins the helpers
 * and picks the worker whose result answers.
 */
#include "full/threads.h"

#include <thread>

namespace full {

const WORKER& run_lazy_smp(std::vector<std::unique_ptr<WORKER>>& workers, SEARCH_SHARED& shared) {
  shared.m_node_counters.clear();
  for (const auto& w : workers) shared.m_node_counters.push_back(&w->m_nodes);
  for (const auto& w : workers) w->m_nodes.store(0, std::memory_order_relaxed);
  std::vector<std::thread> helpers;
  helpers.reserve(workers.size());
  for (std::size_t i = 1; i < workers.size(); ++i) helpers.emplace_back([&shared, &workers, i] { workers[i]->run(shared); });
  workers[0]->run(shared);
  // Set before the joins: a helper still searching ends on this flag, and join would otherwise
  // wait for it.
  shared.m_stop.store(true);
  for (std::thread& t : helpers) t.join();
  // The deepest completed iteration answers; on equal depth the better score; the main worker on ties.
  const WORKER* best = workers[0].get();
  for (std::size_t i = 1; i < workers.size(); ++i) {
    const WORKER& w = *workers[i];
    // A helper with an empty line has no move to answer with.
    if (w.m_best.m_length == 0) continue;
    if (w.m_completed_depth > best->m_completed_depth ||
        (w.m_completed_depth == best->m_completed_depth && w.m_best.m_score > best->m_best.m_score))
      best = &w;
  }
  return *best;
}

}  // namespace full
