// A fixed pool of worker threads that runs numbered jobs and hands them back in number order.
//
// ORDERED_POOL(n_jobs, n_threads, run) starts min(n_threads, n_jobs) threads at once. Each thread
// repeatedly takes the lowest job number nobody has taken yet and calls run(thread, job), where
// thread is its own index 0 .. threads() - 1; so jobs start in number order, and one thread runs
// its jobs one after another. wait_for(job) blocks until run has returned for that job: whatever
// run wrote for it may then be read by the waiting thread. The destructor joins every thread
// after the remaining jobs are done.
//
// run is called concurrently from different threads, never twice for one job; it must not
// throw.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ORDERED_POOL {
 public:
  using JOB = std::function<void(unsigned thread, std::size_t job)>;

  ORDERED_POOL(std::size_t n_jobs, unsigned n_threads, JOB run);
  ~ORDERED_POOL();
  ORDERED_POOL(const ORDERED_POOL&) = delete;
  ORDERED_POOL& operator=(const ORDERED_POOL&) = delete;

  unsigned threads() const { return static_cast<unsigned>(m_threads.size()); }
  // Precondition: job < n_jobs, and the pool has a thread (n_threads > 0).
  void wait_for(std::size_t job);

 private:
  void work(unsigned thread);

  const JOB m_run;
  std::mutex m_mutex;
  std::condition_variable m_finished;
  std::size_t m_next;       // the lowest job not taken yet; guarded by m_mutex
  std::vector<char> m_done;  // m_done[job]: run has returned for it; guarded by m_mutex
  std::vector<std::thread> m_threads;
};
