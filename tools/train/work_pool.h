// A fixed set of worker threads that run one job at a time: run(job) calls job(worker) on every
// worker (0 .. threads-1, worker 0 on the calling thread) and returns when all have finished.
// Jobs share out their work themselves (an atomic counter over fixed pieces), so what a piece
// computes never depends on which worker took it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zk_tools {

class WORK_POOL {
 public:
  explicit WORK_POOL(int threads);
  ~WORK_POOL();
  WORK_POOL(const WORK_POOL&) = delete;
  WORK_POOL& operator=(const WORK_POOL&) = delete;

  int threads() const { return m_threads; }
  void run(const std::function<void(int)>& job);

 private:
  void loop(int worker);

  int m_threads;
  std::vector<std::thread> m_workers;
  std::mutex m_mutex;
  std::condition_variable m_start, m_done;
  const std::function<void(int)>* m_job = nullptr;
  std::uint64_t m_generation = 0;
  int m_running = 0;
  bool m_quit = false;
};

}  // namespace zk_tools
