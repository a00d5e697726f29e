/*
 * Runs fixed-depth searches on one engine and adds up their nodes and time. The options are set
 * before the first search; bench_position then handles one position, and print_bench adds the
 * closing total to the lines run_bench wrote.
 */
#include "full/bench.h"

#include <chrono>
#include <ostream>
#include <string>

#include "full/full_engine.h"
#include "search/bench_positions.h"

namespace full {

namespace {

double wall_ms() {
  using namespace std::chrono;
  // Only differences between two readings mean anything; the steady clock never steps back, so an
  // interval cannot be negative.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::uint64_t bench_position(FULL_ENGINE& engine, const char* fen, int depth, MOVE* best) {
  SEARCH_TASK task;
  std::string rest;
  task.m_root.read_fen(fen, rest);
  SEARCH_LIMITS limits;
  limits.m_max_depth = depth;
  engine.new_game();
  const SEARCH_RESULT r = engine.search(task, limits, SEARCH_REPORT_SINK());
  if (best) *best = r.m_move;
  return engine.last_nodes();
}

BENCH_RESULT run_bench(int depth, int threads, std::ostream* out) {
  FULL_ENGINE engine;
  std::string message;
  engine.set_option("Hash", "16", message);
  engine.set_option("Threads", std::to_string(threads), message);
  BENCH_RESULT result;
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) {
    MOVE best = MOVE();
    const double start = wall_ms();
    const std::uint64_t nodes = bench_position(engine, p.fen, depth, &best);
    // The interval spans the whole bench_position call, so reading the FEN and new_game count in
    // it too.
    const double ms = wall_ms() - start;
    result.m_nodes += nodes;
    result.m_ms += ms;
    // Adding 0.5 before the cast rounds to the nearest millisecond: 12.6 prints as 13. The total
    // keeps the unrounded times.
    if (out) *out << nodes << "\t" << best << "\t" << static_cast<long long>(ms + 0.5) << " ms\t" << p.note << "\n";
  }
  return result;
}

void print_bench(std::ostream& out, int depth) {
  const BENCH_RESULT r = run_bench(depth, 1, &out);
  out << r.m_nodes << " nodes " << r.nps() << " nps" << std::endl;
}

}  // namespace full
