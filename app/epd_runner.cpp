// The epd mode: one search per test line, a verdict against the expected moves, a pass rate.
//
// Every non-empty line of the file is a test: a position in the fields read_fen reads, then
// operations, of which only the first "bm " (best moves) or, without one, the first "wm " (moves to
// avoid) is looked at, up to the next ';'. The moves are SAN, one space apart, read in the line's
// position; words that are not moves of it are passed over.
//
// Output, standard output: the driver's own iteration lines, then per line "Best move: <move>   ---
// expected <operand text>" and "PASSED"/"FAILED" " <ms>\t<line>" (no verdict when no expected move
// was read: the line counts as unparsed), or "failed to parse: <line>" for a position that does not
// read or that no game could reach; at the end "PASS RATE: p/N\t[NO PARSED: u\t]ratio: <nodes/s>\t",
// which the run timer's report finishes. Standard error: a progress text rewritten with carriage
// returns, and a warning when an overlong line stopped the reading of the file.
//
// Each line's figures are its own: the transposition table is wiped before it and the driver's node
// counters and cut histogram are zeroed after it.
#include "app/epd_runner.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/line_input.h"
#include "app/timer.h"
#include "core/board.h"
#include "core/clock_ms.h"
#include "search/dispatcher.h"
#include "search/tt.h"

namespace {

// The non-empty lines of `in`, in order, each without one trailing carriage return (test suites
// often come with CRLF line ends). A line longer than MAX_LINE_LENGTH characters is kept cut to
// that length and ends the reading, as read_string_vector does; stopped_at is then its 1-based line
// number in the file, and 0 when the whole file was read.
std::vector<std::string> read_test_lines(std::istream& in, std::size_t& stopped_at) {
  std::vector<std::string> lines;
  stopped_at = 0;
  for (std::size_t number = 1; in.good(); ++number) {
    std::string line = read_line(in);
    if (line_too_long(in)) stopped_at = number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Nodes per second; 0 when less than one millisecond has passed.
double speed(double nodes, long ms) { return ms < 1 ? 0.0 : nodes / static_cast<double>(ms) * 1000.0; }

// The text the expected moves are read from, and whether they are moves to avoid.
std::string operand_text(const std::string& rest, bool& avoid) {
  avoid = false;
  std::string operand = rest;
  std::size_t at = rest.find("bm ");
  if (at != std::string::npos) {
    operand = rest.substr(at + 3);
  } else if ((at = rest.find("wm ")) != std::string::npos) {
    operand = rest.substr(at + 3);
    avoid = true;
  }
  const std::size_t semicolon = operand.find(';');
  if (semicolon != std::string::npos) operand.resize(semicolon);
  return operand;
}

// Every piece of `operand` between single spaces that parse_SAN reads as a move of board.
std::set<MOVE> expected_moves(const BOARD& board, const std::string& operand) {
  std::set<MOVE> expected;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = operand.find(' ', start);
    const std::string piece = operand.substr(start, space == std::string::npos ? std::string::npos : space - start);
    const MOVE m = board.parse_SAN(piece);
    if (!m.empty()) expected.insert(m);
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return expected;
}

// The line's node total: the low 32 bits of every ply's counter, summed as an unsigned 32-bit value.
std::uint32_t line_nodes(const DISPATCHER& driver) {
  std::uint32_t sum = 0;
  for (int ply = 0; ply < MAX_PLY; ++ply) sum += static_cast<std::uint32_t>(driver.m_node_counts[ply]);
  return sum;
}

}  // namespace

int run_epd(const PARAM& param) {
  TIMER run_timer("main_timer", &std::cout);
  std::int32_t passed = 0, unparsed = 0;
  std::int64_t total_nodes = 0;

  // A directory opens as a stream but reads nothing: it is no test file.
  std::error_code error;
  std::ifstream file(param.m_epd_file);
  if (!file || std::filesystem::is_directory(param.m_epd_file, error)) {
    std::cerr << "can't open epd file " << std::endl;
    run_timer.m_out = nullptr;  // the run never started: no timer report
    return 1;
  }
  std::size_t stopped_at = 0;
  const std::vector<std::string> lines = read_test_lines(file, stopped_at);
  if (stopped_at != 0) {
    std::cerr << "warning: line " << stopped_at << " of the epd file is longer than " << MAX_LINE_LENGTH
              << " characters; reading stopped there" << std::endl;
  }

  DISPATCHER driver(param.m_n_workers, std::cout, param.m_trace);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    THE_TT.clear();
    const long line_start = clock_ms();

    // 1. The position; one that does not read or fails the validity check is not a test.
    BOARD board;
    std::string rest;
    if (!board.read_fen(line, rest) || !board.is_valid()) {
      std::cout << "failed to parse: " << line << std::endl;
      continue;
    }

    // 2. The expected (or avoided) moves.
    bool avoid = false;
    const std::string operand = operand_text(rest, avoid);
    const std::set<MOVE> expected = expected_moves(board, operand);

    // 3. The search. The driver has no workers, so it is ready when set_task returns.
    driver.set_task(board, param.m_min_depth, param.m_max_depth);
    while (!driver.is_ready()) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      std::cout << "...\n";
    }
    const MOVE best = driver.m_best_move;
    const std::uint32_t nodes = line_nodes(driver);
    total_nodes += nodes;

    // 4. The report and the verdict.
    std::cout << "Best move: " << best << "   ---   expected " << operand << std::endl;
    const long elapsed = clock_ms() - line_start;
    if (expected.empty()) {
      ++unparsed;
    } else {
      const bool pass = (expected.count(best) != 0) != avoid;
      if (pass) ++passed;
      std::cout << (pass ? "PASSED" : "FAILED") << " " << elapsed << "\t" << line << std::endl;
    }

    // 5. Progress, overwritten by the next line's.
    std::cerr << std::string(78, ' ') << '\r';
    std::cerr << passed << "/" << i + 1 << "\t"
              << "ratio: " << speed(nodes, elapsed) << "\t"
              << "search: " << nodes / 1000000 << " "
              << "avg_cut: " << driver.avg_cut() << '\r';
    driver.clear_counters();
  }
  std::cerr << std::endl;

  std::cout << "PASS RATE: " << passed << "/" << lines.size() << "\t";
  if (unparsed != 0) std::cout << "NO PARSED: " << unparsed << "\t";
  std::cout << "ratio: " << speed(static_cast<double>(total_nodes), clock_ms() - run_timer.m_start) << "\t";
  return 0;  // the driver goes first, then the run timer's report ends the summary line
}
