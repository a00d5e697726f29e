/*
 * Gives the search its starting state and condenses its counters into figures. The constructor
 * begins with empty killers, zero counts and empty variation rows. Later, avg_cut and total_nodes
 * only read the counters, while clear_counters zeroes them and leaves killers, best moves and
 * variations alone.
 */
#include "search/dispatcher.h"

#include <cstring>

#include "core/zk_assert.h"

DISPATCHER::DISPATCHER(int n_workers, std::ostream& out, int trace)
    : m_out(out),
      m_trace(trace),
      m_board(),
      m_ready(true),
      m_best_move(MOVE()),
      m_poll_countdown(POLL_INTERVAL),
      m_stopped(false),
      m_limits(nullptr),
      m_sink(nullptr),
      m_root(nullptr),
      m_start(),
      m_hard_deadline(),
      m_soft_deadline(),
      m_start_nodes(0),
      m_budget_nodes(0),
      m_pondering(false),
      m_depth_cap(0),
      m_iteration(0),
      m_first_iteration(0),
      m_root_best(MOVE()),
      m_root_moves(nullptr) {
  ZK_ASSERT(n_workers == 0);
  for (auto& slots : m_killers) slots[0] = slots[1] = MOVE();
  for (MOVE& m : m_best_moves) m = MOVE();
  std::memset(m_node_counts, 0, sizeof m_node_counts);
  std::memset(m_cut_histogram, 0, sizeof m_cut_histogram);
  // Row ply begins at index ply, so an end equal to ply marks it empty.
  for (int ply = 0; ply < MAX_PLY; ++ply) m_pv_length[ply] = ply;
}

DISPATCHER::~DISPATCHER() { m_repetitions.clear(); }

double DISPATCHER::avg_cut() const {
  std::uint32_t weighted = 0, total = 0;
  for (unsigned i = 0; i < CUT_HISTOGRAM_SIZE; ++i) {
    // Both sums wrap modulo 2^32. Three cut-offs at i = 1 and one at i = 5 give 8 / 4 = 2.0.
    weighted += static_cast<std::uint32_t>(i * m_cut_histogram[i]);
    total += static_cast<std::uint32_t>(m_cut_histogram[i]);
  }
  return total == 0 ? 0.0 : static_cast<double>(weighted) / static_cast<double>(total);
}

void DISPATCHER::clear_counters() {
  std::memset(m_node_counts, 0, sizeof m_node_counts);
  std::memset(m_cut_histogram, 0, sizeof m_cut_histogram);
}

std::uint64_t DISPATCHER::total_nodes() const {
  std::uint64_t total = 0;
  for (std::uint64_t c : m_node_counts) total += c;
  return total;
}
