/*
 * Measures what the search limits cost. A round searches each position twice, through set_task and
 * through solve with limits, and sums nodes and thread time in one PASS per kind; rates, ratios
 * and medians come from those sums. A second part times searches cut off by a short hard budget
 * and reports how far they overran it. The node totals of the two kinds are compared last, and a
 * difference makes the exit status 1.
 */
#include "bench/bench_limits.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "bench/search_positions.h"
#include "search/search_limits.h"
#include "search/search_report.h"

namespace {

using CLOCK = std::chrono::steady_clock;

double ms_since(CLOCK::time_point start) {
  return std::chrono::duration<double, std::milli>(CLOCK::now() - start).count();
}

// strtol leaves end at the first character it cannot use: "7x" is refused for the x, "" because
// nothing was read. A number too big for long comes back as LONG_MAX and fails the range test.
// value is written on success only.
bool parse_number(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

// Processor time of the calling thread in milliseconds: time slices lost to other processes on a
// shared machine do not count.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Sums for one kind of search in one round. The rate comes from the sums, so long searches weigh
// more: 5000 nodes in 10 ms give 500000.
struct PASS {
  std::uint64_t nodes = 0;
  double ms = 0;
  double nps() const { return ms > 0 ? static_cast<double>(nodes) * 1000.0 / ms : 0.0; }
};

// One search of board, with or without limits, added to pass.
void search_once(const BOARD& board, bool limited, int max_depth, PASS& pass) {
  NULL_STREAMBUF null_buf;
  std::ostream null_out(&null_buf);
  std::atomic<bool> stop(false);
  std::uint64_t reports = 0;
  const SEARCH_REPORT_SINK sink = [&reports](const SEARCH_REPORT&) { ++reports; };
  // Built before the clock starts, and with no workers, so that the search runs on this thread,
  // whose processor time is what thread_cpu_ms reads.
  DISPATCHER dispatcher(0, null_out, -1);
  const double start = thread_cpu_ms();
  if (limited) {
    SEARCH_LIMITS limits;
    limits.m_min_depth = SEARCH_MIN_DEPTH;
    limits.m_max_depth = max_depth;
    limits.m_soft_ms = limits.m_hard_ms = 3600 * 1000;
    limits.m_nodes = 1ull << 60;
    limits.m_stop = &stop;
    dispatcher.solve(board, limits, sink);
  } else {
    dispatcher.set_task(board, SEARCH_MIN_DEPTH, max_depth);
  }
  pass.ms += thread_cpu_ms() - start;
  pass.nodes += dispatcher.total_nodes();
}

// Sorts a copy, so the caller's order is kept: 1, 4, 2, 8 becomes 1, 2, 4, 8 and gives (2 + 4) / 2
// = 3. v must not be empty; callers have at least 5 rounds or test first.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

int bench_limits(int argc, char** argv) {
  int rounds = 7, max_depth = 7;
  if (argc > 3 || (argc >= 2 && !parse_number(argv[1], 5, 99, rounds)) ||
      (argc == 3 && !parse_number(argv[2], SEARCH_MIN_DEPTH, 12, max_depth))) {
    std::cerr << "usage: zelkora-bench limits [ROUNDS [MAX_DEPTH]]   (ROUNDS 5..99, default 7; MAX_DEPTH "
              << SEARCH_MIN_DEPTH << "..12, default 7)" << std::endl;
    return 2;
  }
  // Each position is searched both ways back to back, the order alternating from one position and
  // round to the next, so that both kinds see the same machine.
  std::vector<double> plain, limited, ratios;
  std::uint64_t plain_nodes = 0, limited_nodes = 0;
  for (int r = 0; r < rounds; ++r) {
    PASS pass[2];
    int i = 0;
    for (const SEARCH_POSITION& p : SEARCH_POSITIONS) {
      BOARD board;
      std::string rest;
      board.read_fen(p.fen, rest);
      for (int k = 0; k < 2; ++k) {
        // At r = 0, i = 0 the sums are 0 and 1, so the plain search goes first; at i = 1 the
        // limited one does, and r = 1 swaps both. The bool also picks the slot: pass[0] plain,
        // pass[1] limited.
        const bool with_limits = (r + i + k) % 2 == 1;
        search_once(board, with_limits, max_depth, pass[with_limits]);
      }
      ++i;
    }
    plain.push_back(pass[0].nps());
    limited.push_back(pass[1].nps());
    ratios.push_back(pass[1].nps() / pass[0].nps());
    // Overwritten, not added up, since the summary gives nodes per round.
    plain_nodes = pass[0].nodes;
    limited_nodes = pass[1].nodes;
    std::cout << "round " << r + 1 << "\tno limits " << static_cast<long long>(plain.back()) << " nps\tlimits "
              << static_cast<long long>(limited.back()) << " nps\tratio " << ratios.back() << std::endl;
  }
  const double m_plain = median(plain), m_limited = median(limited);
  std::cout << "depths " << SEARCH_MIN_DEPTH << " to " << max_depth << ", nodes " << plain_nodes
            << " per kind and round, thread processor time" << std::endl;
  std::cout << "median no limits " << static_cast<long long>(m_plain) << " nps, limits "
            << static_cast<long long>(m_limited) << " nps, ratio of medians " << m_limited / m_plain
            << ", median ratio " << median(ratios) << std::endl;

  // Stop latency: an endless search under a 20 ms hard budget.
  constexpr std::int64_t HARD_MS = 20;
  NULL_STREAMBUF null_buf;
  std::ostream null_out(&null_buf);
  std::vector<double> over;
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) {
    BOARD board;
    std::string rest;
    board.read_fen(p.fen, rest);
    DISPATCHER dispatcher(0, null_out, -1);
    SEARCH_LIMITS limits;
    limits.m_infinite = true;
    limits.m_hard_ms = HARD_MS;
    limits.m_start = CLOCK::now();
    dispatcher.solve(board, limits, SEARCH_REPORT_SINK());
    // A search that ended by itself has no overrun to measure. One stopped after 20.5 ms adds 0.5.
    if (dispatcher.m_stopped) over.push_back(ms_since(limits.m_start) - static_cast<double>(HARD_MS));
  }
  if (!over.empty())
    std::cout << "past a " << HARD_MS << " ms hard budget (" << over.size() << " stopped searches): median "
              << median(over) << " ms, max " << *std::max_element(over.begin(), over.end()) << " ms" << std::endl;
  // Limits that are not reached must leave the tree unchanged; equal counts show that both kinds
  // did the same work, so their speeds can be compared.
  if (plain_nodes != limited_nodes) {
    std::cout << "NODE COUNTS DIFFER" << std::endl;
    return 1;
  }
  return 0;
}
