// The full engine's bench: a fixed-depth search of every bench position (search/bench_positions.h)
// on one fresh engine, new_game before each, and the total of their nodes.
//
// With one thread, a 16 MB table and FULL_BENCH_DEPTH the total is the full engine's signature: the
// search is deterministic then, so any change of its behaviour changes the total, and the commit
// that changes it on purpose updates FULL_BENCH_SIGNATURE and says `Bench: N` in its message. The
// `bench` command of the command line and the UCI prompt, zelkora-bench and the tests run this one
// function.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/move.h"

namespace full {

class FULL_ENGINE;

constexpr int FULL_BENCH_DEPTH = 12;
constexpr std::uint64_t FULL_BENCH_SIGNATURE = 1567091;

struct BENCH_RESULT {
  bool m_evaluation_loaded = true;  // false: the network file asked for could not be used (no search ran)
  std::uint64_t m_nodes = 0;
  double m_ms = 0;  // wall time of the searches
  std::uint64_t nps() const { return m_ms > 0 ? static_cast<std::uint64_t>(m_nodes * 1000.0 / m_ms + 0.5) : 0; }
};

// Nodes of one fixed-depth search of fen (a valid FEN) by engine, after new_game; its move in best.
std::uint64_t bench_position(FULL_ENGINE& engine, const char* fen, int depth, MOVE* best = nullptr);

// Every bench position at depth with the given threads and 16 MB. With out, one line a position:
// "nodes<TAB>move<TAB>ms ms<TAB>note". A non-empty eval_file evaluates with that network file (the
// EvalFile option; its message goes to message when given).
BENCH_RESULT run_bench(int depth = FULL_BENCH_DEPTH, int threads = 1, std::ostream* out = nullptr,
                       const std::string& eval_file = std::string(), std::string* message = nullptr);

// The run as testers' tools expect it: the position lines, then as the last line "N nodes N nps".
void print_bench(std::ostream& out, int depth = FULL_BENCH_DEPTH);

}  // namespace full
