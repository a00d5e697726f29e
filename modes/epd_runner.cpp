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
// Each line's figures are its own: the driver's node counters and cut histogram are zeroed after
// it, and the transposition table (which the search does not read) is wiped before the writer
// takes the line.
//
// Engines: the classic driver by default; "--engine full" searches with the full engine instead
// (the book asked first, as the driver does; its table and histories cleared before each line; no
// iteration lines; the node figure is the search's own count). "--move_time MS" gives each line
// MS milliseconds instead of the depth range, with either engine; the output then depends on the
// machine's speed, so with -j it is no longer the same as one thread's.
//
// Several positions at once (-j N): every line is read first, on one thread. N workers, each with
// its own search driver writing into its own buffer, take the lines to search in file order; one
// writer (the calling thread) takes the lines in file order, waits for each one's result and
// prints its buffered text, its verdict and its progress. Lines whose position has a book entry
// are searched by the writer itself when it reaches them, so every book draw from rand() happens
// on one thread in file order, and the workers only ever look up keys the book lacks. With no
// workers (no -j, or a trace, whose move lines go straight to standard output) the writer searches
// every line, its driver writing to standard output as it goes. Either way standard output and
// the progress text are the same line for line; only times and speeds differ.
#include "modes/epd_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "io/line_input.h"
#include "modes/ordered_pool.h"
#include "modes/timer.h"
#include "book/ogdb.h"
#include "core/board.h"
#include "core/clock_ms.h"
#include "full/full_engine.h"
#include "movegen/move_maker.h"
#include "search/clock_budget.h"
#include "search/engine_options.h"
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

// Who searches a line: nobody (its position did not read), the writer (the book has an entry for
// the position) or whoever the run gives the searches to.
enum class LINE_KIND { UNREADABLE, BOOK, SEARCH };

// A test line as read: the position, what read_fen said about it on standard error, and the
// expected (or avoided) moves.
struct TEST_CASE {
  const std::string* line;
  LINE_KIND kind;
  std::string diagnostics;
  BOARD board;
  std::string operand;
  bool avoid;
  std::set<MOVE> expected;
};

// Standard error written to a string while it lives (the reader's diagnostics are kept with
// their line, and the writer prints them when it reaches it). Only for code that runs while no
// other thread writes to standard error.
class CERR_CAPTURE {
 public:
  CERR_CAPTURE() : m_saved(std::cerr.rdbuf(m_text.rdbuf())) {}
  ~CERR_CAPTURE() { std::cerr.rdbuf(m_saved); }
  CERR_CAPTURE(const CERR_CAPTURE&) = delete;
  CERR_CAPTURE& operator=(const CERR_CAPTURE&) = delete;
  // What was written since the last take.
  std::string take() {
    std::string text = m_text.str();
    m_text.str("");
    return text;
  }

 private:
  std::ostringstream m_text;
  std::streambuf* m_saved;
};

std::vector<TEST_CASE> read_cases(const std::vector<std::string>& lines) {
  std::vector<TEST_CASE> cases(lines.size());
  CERR_CAPTURE diagnostics;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TEST_CASE& c = cases[i];
    c.line = &lines[i];
    // A position that does not read or fails the validity check is not a test.
    std::string rest;
    const bool readable = c.board.read_fen(lines[i], rest) && c.board.is_valid();
    c.diagnostics = diagnostics.take();
    if (!readable) {
      c.kind = LINE_KIND::UNREADABLE;
      continue;
    }
    c.kind = THE_OGDB.has_entry(c.board) ? LINE_KIND::BOOK : LINE_KIND::SEARCH;
    c.operand = operand_text(rest, c.avoid);
    c.expected = expected_moves(c.board, c.operand);
  }
  return cases;
}

// A searched line's figures.
struct LINE_RESULT {
  std::string text;  // its standard output, when a worker's driver wrote it into a buffer
  bool has_verdict = false;
  bool passed = false;
  std::uint32_t nodes = 0;
  long elapsed = 0;
  double avg_cut = 0.0;
};

// One searcher of the run: the classic driver, and the full engine when the run asks for it.
struct SEARCHER {
  SEARCHER(std::ostream& out, const PARAM& param) : m_driver(0, out, param.m_trace) {
    if (param.m_engine_full) {
      m_full = std::make_unique<full::FULL_ENGINE>();
      std::string message;
      m_full->set_option(engine_option::HASH, std::to_string(param.m_hash_mb), message);
      m_full->set_option(engine_option::THREADS, std::to_string(param.m_threads), message);
    }
  }
  DISPATCHER m_driver;
  std::unique_ptr<ENGINE> m_full;
};

// The limits of a line: its time, else the depth range.
SEARCH_LIMITS line_limits(const PARAM& param) {
  SEARCH_LIMITS limits;
  if (param.m_move_time_ms > 0) {
    CLOCK_BUDGET::for_move_time(param.m_move_time_ms).apply(limits);
    limits.m_min_depth = 2;
    limits.m_max_depth = 0;
  } else {
    limits.m_min_depth = param.m_min_depth;
    limits.m_max_depth = param.m_max_depth;
  }
  return limits;
}

// The full engine's move for the case: the book's when it has one, else the search's.
MOVE search_full(ENGINE& engine, const TEST_CASE& c, const PARAM& param, std::uint32_t& nodes) {
  nodes = 0;
  const MOVE_MAKER legal(c.board);
  MOVE book_move = MOVE();
  if (THE_OGDB.probe(c.board, legal, book_move)) return book_move;
  engine.new_game();
  SEARCH_TASK task;
  task.m_root = c.board;
  std::uint64_t searched = 0;
  const SEARCH_RESULT answer = engine.search(task, line_limits(param), [&](const SEARCH_REPORT& report) {
    if (report.m_complete) searched = report.m_nodes;
  });
  nodes = static_cast<std::uint32_t>(searched);
  return answer.m_move;
}

// Searches the case and writes its report and verdict to the driver's stream; the driver's
// counters are zeroed afterwards.
LINE_RESULT search_case(SEARCHER& searcher, const TEST_CASE& c, const PARAM& param) {
  DISPATCHER& driver = searcher.m_driver;
  LINE_RESULT result;
  const long start = clock_ms();
  MOVE best = MOVE();
  if (searcher.m_full) {
    best = search_full(*searcher.m_full, c, param, result.nodes);
  } else {
    if (param.m_move_time_ms > 0) {
      driver.solve(c.board, line_limits(param), SEARCH_REPORT_SINK());
    } else {
      // The driver has no workers, so it is ready when set_task returns.
      driver.set_task(c.board, param.m_min_depth, param.m_max_depth);
      while (!driver.is_ready()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        driver.m_out << "...\n";
      }
    }
    best = driver.m_best_move;
    result.nodes = line_nodes(driver);
  }
  driver.m_out << "Best move: " << best << "   ---   expected " << c.operand << std::endl;
  result.elapsed = clock_ms() - start;
  if (!c.expected.empty()) {
    result.has_verdict = true;
    result.passed = (c.expected.count(best) != 0) != c.avoid;
    driver.m_out << (result.passed ? "PASSED" : "FAILED") << " " << result.elapsed << "\t" << *c.line << std::endl;
  }
  result.avg_cut = driver.avg_cut();
  driver.clear_counters();
  return result;
}

// The workers of a run with -j: one driver and one output buffer each, and the results of the
// SEARCH lines by line index, filled in as they finish.
class WORKERS {
 public:
  WORKERS(const std::vector<TEST_CASE>& cases, const PARAM& param, unsigned n)
      : m_cases(cases), m_param(param), m_results(cases.size()) {
    for (std::size_t i = 0; i < cases.size(); ++i)
      if (cases[i].kind == LINE_KIND::SEARCH) m_lines.push_back(i);
    const std::size_t threads = std::min<std::size_t>(n, m_lines.size());
    for (std::size_t t = 0; t < threads; ++t) {
      m_buffers.push_back(std::make_unique<std::ostringstream>());
      m_drivers.push_back(std::make_unique<SEARCHER>(*m_buffers.back(), param));
    }
    m_job_of_line.assign(cases.size(), 0);
    for (std::size_t job = 0; job < m_lines.size(); ++job) m_job_of_line[m_lines[job]] = job;
    m_pool = std::make_unique<ORDERED_POOL>(m_lines.size(), static_cast<unsigned>(threads),
                                            [this](unsigned thread, std::size_t job) { run(thread, job); });
  }

  // The result of SEARCH line i, once its worker has finished it.
  LINE_RESULT take(std::size_t i) {
    m_pool->wait_for(m_job_of_line[i]);
    return std::move(m_results[i]);
  }

 private:
  void run(unsigned thread, std::size_t job) {
    const std::size_t i = m_lines[job];
    std::ostringstream& buffer = *m_buffers[thread];
    buffer.str("");
    m_results[i] = search_case(*m_drivers[thread], m_cases[i], m_param);
    m_results[i].text = buffer.str();
  }

  const std::vector<TEST_CASE>& m_cases;
  const PARAM& m_param;
  std::vector<LINE_RESULT> m_results;
  std::vector<std::size_t> m_lines;        // the SEARCH lines, in file order: job j is line m_lines[j]
  std::vector<std::size_t> m_job_of_line;  // the inverse, for SEARCH lines
  std::vector<std::unique_ptr<std::ostringstream>> m_buffers;
  std::vector<std::unique_ptr<SEARCHER>> m_drivers;
  std::unique_ptr<ORDERED_POOL> m_pool;  // last: its threads stop before the rest goes
};

// How many workers search: -j, except with a trace.
unsigned worker_count(const PARAM& param) {
  if (param.m_n_workers > 0 && param.m_trace >= 0) {
    std::cerr << "warning: -j " << param.m_n_workers
              << ": trace lines go straight to standard output; searching one position at a time" << std::endl;
    return 0;
  }
  return static_cast<unsigned>(param.m_n_workers);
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
  const std::vector<TEST_CASE> cases = read_cases(lines);

  SEARCHER driver(std::cout, param);
  const unsigned n_workers = worker_count(param);
  std::unique_ptr<WORKERS> workers;
  if (n_workers > 0) workers = std::make_unique<WORKERS>(cases, param, n_workers);

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TEST_CASE& c = cases[i];
    THE_TT.clear();
    std::cerr << c.diagnostics;
    if (c.kind == LINE_KIND::UNREADABLE) {
      std::cout << "failed to parse: " << *c.line << std::endl;
      continue;
    }
    LINE_RESULT result;
    if (c.kind == LINE_KIND::SEARCH && workers) {
      result = workers->take(i);
      std::cout << result.text << std::flush;
    } else {
      result = search_case(driver, c, param);
    }
    total_nodes += result.nodes;
    if (!result.has_verdict) ++unparsed;
    if (result.passed) ++passed;

    // Progress, overwritten by the next line's.
    std::cerr << std::string(78, ' ') << '\r';
    std::cerr << passed << "/" << i + 1 << "\t"
              << "ratio: " << speed(result.nodes, result.elapsed) << "\t"
              << "search: " << result.nodes / 1000000 << " "
              << "avg_cut: " << result.avg_cut << '\r';
  }
  std::cerr << std::endl;
  workers.reset();

  std::cout << "PASS RATE: " << passed << "/" << lines.size() << "\t";
  if (unparsed != 0) std::cout << "NO PARSED: " << unparsed << "\t";
  std::cout << "ratio: " << speed(static_cast<double>(total_nodes), process_clock_ms() - run_timer.m_start) << "\t";
  return 0;  // the driver goes first, then the run timer's report ends the summary line
}
