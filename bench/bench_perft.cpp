/*
 * Counts the leaves of legal move trees, times the counting and prints the rate. Both entry points
 * first turn their arguments into a checked depth and a board, take a wall-clock reading on each
 * side of the perft call, and hand nodes and milliseconds to the same closing report. The
 * single-position run only prints what it counted, while the suite compares each count with a
 * built-in table and turns mismatches into its exit status.
 */
#include "bench/bench_perft.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "movegen/perft.h"
#include "notation/coordinate.h"

namespace {

// Wall-clock milliseconds as a double, so that short runs still give a usable rate.
double wall_ms() {
  using namespace std::chrono;
  // The steady clock never steps back, so a difference of two readings cannot be negative; its
  // epoch is arbitrary, so a single reading means nothing.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A depth argument: digits only, 1..MAX_DEPTH; anything else is refused.
constexpr int MAX_DEPTH = 20;
bool parse_depth(const char* text, int& depth) {
  // Two characters at most keep the value at 99 or below, so the sum in the loop cannot overflow.
  // A leading zero passes: "07" gives 7.
  if (!*text || std::strlen(text) > 2) return false;
  int value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
  }
  if (value < 1 || value > MAX_DEPTH) return false;
  // Written only on success, so a refused text leaves the caller's default in place.
  depth = value;
  return true;
}

// A position from outside text: read_fen and the validity check, with a message on failure.
// Castling rights of any start position are read (Chess960).
bool read_position(const std::string& fen, BOARD& board) {
  std::string rest;
  if (!board.read_fen(fen, rest, true) || !board.is_valid()) {
    std::cerr << "failed to parse: " << fen << std::endl;
    return false;
  }
  return true;
}

// Adding 0.5 before the cast rounds to the nearest whole number: 197281 nodes in 2.5 ms print as
// "time 3 ms" and "nps 78912400". The rate uses the unrounded time, and is 0 when no time was
// measured.
void report(std::uint64_t nodes, double ms) {
  const double nps = ms > 0 ? static_cast<double>(nodes) * 1000.0 / ms : 0.0;
  std::cout << "nodes " << nodes << std::endl;
  std::cout << "time " << static_cast<long long>(ms + 0.5) << " ms" << std::endl;
  std::cout << "nps " << static_cast<long long>(nps + 0.5) << std::endl;
}

int usage() {
  std::cerr << "usage: zelkora-bench perft DEPTH [FEN] [--divide]   (DEPTH 1.." << MAX_DEPTH << ")"
            << std::endl;
  return 2;
}

}  // namespace

int bench_perft(int argc, char** argv) {
  int depth = 0;
  std::string fen = START_FEN;
  bool divide = false, have_fen = false;
  // The count is tested first, so argv[1] is read only when it exists.
  if (argc < 2 || !parse_depth(argv[1], depth)) return usage();
  // --divide may stand before or after the FEN. The first other word is taken as the FEN, so a FEN
  // must arrive as one quoted argument; a second such word is refused.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--divide") == 0) {
      divide = true;
    } else if (!have_fen) {
      fen = argv[i];
      have_fen = true;
    } else {
      return usage();
    }
  }
  BOARD board;
  if (!read_position(fen, board)) return 2;

  std::uint64_t nodes = 0;
  const double start = wall_ms();
  if (divide) {
    // Root moves in generation order, each with the leaf count below it.
    const bool chess960 = !board.has_standard_castling();
    // The lines are printed while the clock runs, so a divided run's time includes its output.
    perft_divide(board, depth, nullptr,
                 [chess960](const BOARD& root, MOVE move, std::uint64_t below) {
                   std::cout << coordinate_text(root, move, chess960) << ": " << below << std::endl;
                 },
                 nodes);
    std::cout << std::endl;
  } else {
    nodes = perft_nodes(board, depth);
  }
  report(nodes, wall_ms() - start);
  return 0;
}

namespace {

struct SUITE_CASE {
  const char* fen;
  std::uint64_t nodes[6];  // published counts at depths 1, 2, ...; 0 past the deepest
};

// Published counts; the shallower ones also run in the test suite.
const SUITE_CASE SUITE[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", {20, 400, 8902, 197281, 4865609, 119060324}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603, 193690690, 0}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624, 11030083}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", {6, 264, 9467, 422333, 15833292, 0}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", {44, 1486, 62379, 2103487, 89941194, 0}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", {46, 2079, 89890, 3894594, 164075551, 0}},
};

}  // namespace

int bench_perft_suite(int argc, char** argv) {
  // Without an argument this limit lies above the six depths of the table, so the table alone
  // decides how deep each position goes.
  int max_depth = MAX_DEPTH;
  if (argc > 2 || (argc == 2 && !parse_depth(argv[1], max_depth))) {
    std::cerr << "usage: zelkora-bench perft-suite [MAX_DEPTH]" << std::endl;
    return 2;
  }
  int failures = 0;
  std::uint64_t total_nodes = 0;
  double total_ms = 0;
  for (const SUITE_CASE& c : SUITE) {
    // Ends at the deepest published depth or at max_depth, whichever is smaller. The second
    // position has 0 in its sixth slot, so it stops at 5. Since every first count is nonzero and
    // max_depth is at least 1, depth ends at 1 or more, which keeps the index depth - 1 below
    // valid.
    int depth = 0;
    while (depth < 6 && c.nodes[depth] != 0 && depth < max_depth) ++depth;
    BOARD board;
    if (!read_position(c.fen, board)) return 2;
    const double start = wall_ms();
    const std::uint64_t nodes = perft_nodes(board, depth);
    const double ms = wall_ms() - start;
    total_nodes += nodes;
    total_ms += ms;
    const std::uint64_t expected = c.nodes[depth - 1];
    const bool ok = nodes == expected;
    if (!ok) ++failures;
    std::cout << (ok ? "ok    " : "FAIL  ") << c.fen << " depth " << depth << ": " << nodes;
    if (!ok) std::cout << " (expected " << expected << ")";
    std::cout << ", " << static_cast<long long>(ms + 0.5) << " ms" << std::endl;
  }
  // The rate is total nodes over total time, so long searches weigh more than short ones; reading
  // the positions is not timed.
  report(total_nodes, total_ms);
  if (failures)
    std::cout << "FAILED: " << failures << " counts differ" << std::endl;
  else
    std::cout << "all counts match" << std::endl;
  return failures ? 1 : 0;
}
