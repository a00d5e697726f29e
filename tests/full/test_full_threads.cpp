// The full engine with helper threads (Lazy SMP): legal answers, every thread's nodes counted,
// timed and node-bounded searches that end, and an outside stop. make test-tsan runs them under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/full/full_test_util.h"

using namespace full_test;

TEST(FullThreads, FourThreadsAnswerALegalMove) {
  full::FULL_ENGINE engine;
  std::string message;
  engine.set_option("Threads", "4", message);
  engine.set_option("Hash", "16", message);
  const BOARD root = board_of("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1");
  const OUTCOME o = search_depth(engine, root, 9);
  EXPECT_TRUE(is_legal_root_move(root, o.result.m_move));
  EXPECT_EQ(o.last.m_depth, 9);
  // All four threads counted nodes.
  EXPECT_GT(engine.last_nodes(), o.all.front().m_nodes);
  // A timed search with four threads ends too.
  SEARCH_TASK task{root, {}, 0};
  SEARCH_LIMITS timed;
  timed.m_soft_ms = 30;
  timed.m_hard_ms = 60;
  EXPECT_TRUE(is_legal_root_move(root, search(engine, task, timed).result.m_move));
}

TEST(FullThreads, ThreadCountChangesBetweenSearchesAndNodeBudgetsHold) {
  full::FULL_ENGINE engine;
  std::string message;
  engine.set_option("Hash", "8", message);
  const BOARD root = board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  SEARCH_TASK task{root, {}, 0};
  for (const char* threads : {"2", "5", "1", "3"}) {
    engine.set_option("Threads", threads, message);
    SEARCH_LIMITS limits;
    limits.m_nodes = 200000;
    const OUTCOME o = search(engine, task, limits);
    EXPECT_TRUE(is_legal_root_move(root, o.result.m_move)) << threads;
    EXPECT_LT(engine.last_nodes(), 2000000u) << threads;
  }
  // A stop flag raised from another thread ends an infinite search.
  engine.set_option("Threads", "4", message);
  std::atomic<bool> stop{false};
  SEARCH_LIMITS infinite;
  infinite.m_infinite = true;
  infinite.m_stop = &stop;
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.store(true);
  });
  const OUTCOME o = search(engine, task, infinite);
  stopper.join();
  EXPECT_TRUE(is_legal_root_move(root, o.result.m_move));
}
