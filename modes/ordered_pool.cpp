/*
 * Hands out job numbers from one counter under one mutex, which also guards the done flags that
 * waiting callers sleep on; the jobs themselves run unlocked.
 */
#include "modes/ordered_pool.h"

#include <algorithm>
#include <utility>

#include "core/zk_assert.h"

ORDERED_POOL::ORDERED_POOL(std::size_t n_jobs, unsigned n_threads, JOB run)
    : m_run(std::move(run)), m_next(0), m_done(n_jobs, 0) {
  const std::size_t n = std::min<std::size_t>(n_threads, n_jobs);
  m_threads.reserve(n);
  for (unsigned t = 0; t < n; ++t) m_threads.emplace_back(&ORDERED_POOL::work, this, t);
}

ORDERED_POOL::~ORDERED_POOL() {
  for (std::thread& t : m_threads) t.join();
}

void ORDERED_POOL::wait_for(std::size_t job) {
  ZK_ASSERT(job < m_done.size() && !m_threads.empty());
  std::unique_lock<std::mutex> lock(m_mutex);
  m_finished.wait(lock, [&] { return m_done[job] != 0; });
}

void ORDERED_POOL::work(unsigned thread) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_next < m_done.size()) {
    const std::size_t job = m_next++;
    lock.unlock();
    m_run(thread, job);
    lock.lock();
    // Set under the lock, so a waiter that sees the flag also sees everything the job wrote.
    m_done[job] = 1;
    m_finished.notify_all();
  }
}
