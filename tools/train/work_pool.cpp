/*
 * Runs one job at a time on all workers, the calling thread acting as worker 0. run returns only
 * when every worker is done, so the job may refer to the caller's locals. Calls to run must not
 * overlap or nest.
 */
#include "tools/train/work_pool.h"

namespace zk_tools {

WORK_POOL::WORK_POOL(int threads) : m_threads(threads < 1 ? 1 : threads) {
  for (int w = 1; w < m_threads; ++w) m_workers.emplace_back([this, w] { loop(w); });
}

WORK_POOL::~WORK_POOL() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_start.notify_all();
  for (std::thread& t : m_workers) t.join();
}

void WORK_POOL::run(const std::function<void(int)>& job) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_job = &job;
    m_running = m_threads - 1;
    ++m_generation;
  }
  m_start.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return m_running == 0; });
  m_job = nullptr;
}

void WORK_POOL::loop(int worker) {
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(int)>* job;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // Comparing generations ignores spurious wakeups, keeps a worker from repeating a job, and
      // lets one that was not yet waiting still notice it.
      m_start.wait(lock, [&] { return m_quit || m_generation != seen; });
      if (m_quit) return;
      seen = m_generation;
      job = m_job;
    }
    (*job)(worker);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_running == 0) m_done.notify_one();
  }
}

}  // namespace zk_tools
