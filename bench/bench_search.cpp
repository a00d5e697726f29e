/*
 * Runs fixed-depth searches over a list of positions and reports nodes, time and speed. The entry
 * point hands the whole command line to the full engine's run when that engine is named, and
 * otherwise searches the shared position list itself. In both cases the node total doubles as a
 * signature, compared with a stored constant only when the settings are those the constant was
 * taken with; a difference gives exit status 1.
 */
#include "bench/bench_search.h"

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <iostream>
#include <string>

#include "full/bench.h"
#include "bench/search_positions.h"

namespace {

constexpr int MAX_BENCH_DEPTH = 12;

// Only differences between two readings are meaningful, as the steady clock's epoch is arbitrary.
double wall_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Accepts SEARCH_MIN_DEPTH to MAX_BENCH_DEPTH, so "2" and "13" are refused and depth keeps its old
// value. The length limit rules out overflow.
bool parse_max_depth(const std::string& text, int& depth) {
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < SEARCH_MIN_DEPTH || value > MAX_BENCH_DEPTH) return false;
  depth = value;
  return true;
}

}  // namespace

// `search --engine full [DEPTH] [--threads N]`: the full engine's fixed-depth run; with one thread
// and the default depth the total is compared with full::FULL_BENCH_SIGNATURE.
int bench_full_search(int argc, char** argv) {
  int depth = full::FULL_BENCH_DEPTH, threads = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--engine" && i + 1 < argc && std::string(argv[i + 1]) == "full") {
      ++i;
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
      // A thread count outside 1 to 256 falls back to one thread instead of ending in the usage
      // message.
      if (threads < 1 || threads > 256) threads = 1;
    } else if (!a.empty() && a[0] >= '1' && a[0] <= '9' && a.size() <= 2) {
      depth = std::atoi(a.c_str());
    } else {
      std::cerr << "usage: zelkora-bench search --engine full [DEPTH] [--threads N]" << std::endl;
      return 2;
    }
  }
  const full::BENCH_RESULT r = full::run_bench(depth, threads, &std::cout);
  const std::uint64_t total = r.m_nodes;
  std::cout << "full engine, depth " << depth << ", threads " << threads << std::endl;
  std::cout << "nodes " << total << std::endl;
  std::cout << "time " << static_cast<long long>(r.m_ms + 0.5) << " ms" << std::endl;
  std::cout << "nps " << r.nps() << std::endl;
  // Another depth or thread count has no stored total to compare with, so such a run succeeds
  // without a verdict. Naming the default depth explicitly still gets the comparison.
  if (depth != full::FULL_BENCH_DEPTH || threads != 1) return 0;
  const bool same = total == full::FULL_BENCH_SIGNATURE;
  std::cout << (same ? "signature matches" : "SIGNATURE DIFFERS: expected ")
            << (same ? std::string() : std::to_string(full::FULL_BENCH_SIGNATURE)) << std::endl;
  return same ? 0 : 1;
}

int bench_search(int argc, char** argv) {
  // This scan comes before the argument count check below, which would refuse the longer command
  // line of the full engine. The pair may stand anywhere after the subcommand word.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--engine" && i + 1 < argc && std::string(argv[i + 1]) == "full")
      return bench_full_search(argc, argv);
  int max_depth = SEARCH_MAX_DEPTH;
  if (argc > 2 || (argc == 2 && !parse_max_depth(argv[1], max_depth))) {
    std::cerr << "usage: zelkora-bench search [MAX_DEPTH]   (MAX_DEPTH " << SEARCH_MIN_DEPTH << ".."
              << MAX_BENCH_DEPTH << ", default " << SEARCH_MAX_DEPTH << ")" << std::endl;
    return 2;
  }
  std::uint64_t total = 0;
  double total_ms = 0;
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) {
    MOVE best = MOVE();
    // The timed span covers the whole helper call: reading the FEN and building a fresh driver as
    // well as searching.
    const double start = wall_ms();
    const std::uint64_t nodes = search_position_nodes(p.fen, SEARCH_MIN_DEPTH, max_depth, &best);
    const double ms = wall_ms() - start;
    total += nodes;
    total_ms += ms;
    std::cout << nodes << "\t" << best << "\t" << static_cast<long long>(ms + 0.5) << " ms\t" << p.note << std::endl;
  }
  // Computed from the summed times, so it is not the mean of the per-position rates.
  const double nps = total_ms > 0 ? static_cast<double>(total) * 1000.0 / total_ms : 0.0;
  std::cout << "depths " << SEARCH_MIN_DEPTH << " to " << max_depth << std::endl;
  std::cout << "nodes " << total << std::endl;
  std::cout << "time " << static_cast<long long>(total_ms + 0.5) << " ms" << std::endl;
  std::cout << "nps " << static_cast<long long>(nps + 0.5) << std::endl;
  // SEARCH_SIGNATURE holds for the default depth range only; "search 6" is compared just like a
  // plain "search", while "search 5" returns 0 here.
  if (max_depth != SEARCH_MAX_DEPTH) return 0;
  const bool same = total == SEARCH_SIGNATURE;
  std::cout << (same ? "signature matches" : "SIGNATURE DIFFERS: expected ")
            << (same ? std::string() : std::to_string(SEARCH_SIGNATURE)) << std::endl;
  return same ? 0 : 1;
}
