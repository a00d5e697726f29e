// The worker pool of the epd mode: every job runs exactly once, on one of the pool's threads, and
// what it wrote is there for the thread that waited for it; the destructor finishes the jobs that
// nobody waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "modes/ordered_pool.h"

namespace {

TEST(OrderedPool, EveryJobRunsOnceAndIsVisibleAfterItsWait) {
  struct CASE {
    std::size_t jobs;
    unsigned threads;
    unsigned expected_threads;
    std::size_t waited;  // the writer waits for jobs 0 .. waited - 1, in order; the rest go with the pool
  };
  const CASE cases[] = {
      {0, 4, 0, 0},      // nothing to do: no thread starts, the destructor does not hang
      {1, 8, 1, 1},      // more threads asked for than jobs
      {3, 3, 3, 3},
      {200, 4, 4, 200},  // many jobs per thread
      {50, 6, 6, 10},    // the writer stops early: the destructor runs the rest
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.jobs) + " jobs, " + std::to_string(c.threads) + " threads");
    std::vector<std::size_t> value(c.jobs, 0);  // written by the job, read after its wait
    std::vector<std::atomic<int>> runs(c.jobs);
    std::atomic<bool> bad_thread{false};
    {
      ORDERED_POOL pool(c.jobs, c.threads, [&](unsigned thread, std::size_t job) {
        if (thread >= c.expected_threads) bad_thread = true;
        value[job] = job * job + 1;
        ++runs[job];
      });
      EXPECT_EQ(pool.threads(), c.expected_threads);
      for (std::size_t job = 0; job < c.waited; ++job) {
        pool.wait_for(job);
        EXPECT_EQ(value[job], job * job + 1) << "job " << job;
      }
    }
    for (std::size_t job = 0; job < c.jobs; ++job) EXPECT_EQ(runs[job].load(), 1) << "job " << job;
    EXPECT_FALSE(bad_thread);
  }
}

}  // namespace
