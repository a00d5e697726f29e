// The search driver's entry: the book probe, then iterative deepening.
//
// Iterations run from min_depth to max_depth plies (depth d × 100 at the root, full window) and
// stop after one that returns a mate score for either side. Killers are emptied once per searching
// solve and carried from one iteration to the next; best moves are emptied before each iteration.
// Every completed iteration writes one report line to m_out:
//   <ms> TAB "dep " d TAB "sc " score TAB "mv " move TAB
// A book answer writes "OGDB: " and the move instead and leaves the killers alone.
//
// Under limits the loop also ends when the soft time budget would likely be overrun by the next
// iteration (its predicted length is the last one's times the growth from the one before), and an
// iteration ends early when the full-width node's check finds the hard budget, the node budget or
// the stop flag reached; the interrupted iteration writes no line and its result is not used,
// except in the first iteration, whose best root move so far (else the first legal move) answers.
// A ponder search (SEARCH_LIMITS::m_ponder set) runs as an infinite one until the check finds its
// flag cleared; from then on its budgets count and its depth cap holds, in the same iteration.
// Restricted root moves (SEARCH_LIMITS::m_root_moves) are the only ones the root searches, and the
// first legal one of them replaces the first legal move in every fallback.
#include <algorithm>
#include <climits>

#include "book/ogdb.h"
#include "core/clock_ms.h"
#include "movegen/move_maker.h"
#include "search/dispatcher.h"

namespace {

using CLOCK = SEARCH_LIMITS::CLOCK;

// Bounds of the growth factor from one iteration's length to the next one's.
constexpr double MIN_GROWTH = 1.5;
constexpr double MAX_GROWTH = 8.0;
constexpr double FIRST_GROWTH = 4.0;  // when only one iteration has completed

std::int64_t ms_since(CLOCK::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(CLOCK::now() - start).count();
}

// Whether the plies of pv played from root end in checkmate.
bool ends_in_mate(const BOARD& root, const MOVE* pv, int length) {
  BOARD b = root;
  for (int i = 0; i < length; ++i) {
    const MOVE_MAKER legal(b);
    const unsigned k = legal.index_of(pv[i]);
    if (k == legal.m_count) return false;
    b = legal.board(k);
  }
  return b.king_attacked() && MOVE_MAKER(b).m_count == 0;
}

}  // namespace

void DISPATCHER::set_task(const BOARD& board, int min_depth, int max_depth) {
  m_board = board;
  m_ready = true;
  solve(m_board, min_depth, max_depth);
}

void DISPATCHER::solve(const BOARD& board, int min_depth, int max_depth) {
  run_iterations(board, min_depth, max_depth, nullptr, nullptr);
}

void DISPATCHER::solve(const BOARD& board, const SEARCH_LIMITS& limits, const SEARCH_REPORT_SINK& sink) {
  // Depths come from the outside world: the first iteration is at least 2 plies, and a cap below
  // it still runs that one iteration, so that a legal move is always answered.
  const int min_depth = std::max(limits.m_min_depth, 2);
  const int max_depth = std::max(limits.last_depth(), min_depth);
  run_iterations(board, min_depth, max_depth, &limits, sink ? &sink : nullptr);
}

void DISPATCHER::run_iterations(const BOARD& board, int min_depth, int max_depth, const SEARCH_LIMITS* limits,
                                const SEARCH_REPORT_SINK* sink) {
  // 1. The legal moves, in generation order.
  const MOVE_MAKER legal(board);
  // 2.
  ZK_ASSERT(max_depth >= 2);
  m_stopped = false;
  // 3. Checkmate or stalemate at the root.
  if (legal.m_count == 0) {
    m_best_move = MOVE();
    return;
  }
  // 3.1 Root moves: the first legal one given is the fallback answer; none legal means all.
  m_root_moves = nullptr;
  MOVE first_move = legal.move(0);
  if (limits != nullptr && !limits->m_root_moves.empty()) {
    const std::vector<MOVE>& given = limits->m_root_moves;
    for (unsigned i = 0; i < legal.m_count && m_root_moves == nullptr; ++i) {
      if (std::find(given.begin(), given.end(), legal.move(i)) != given.end()) {
        first_move = legal.move(i);
        m_root_moves = &given;
      }
    }
  }
  // 4. Opening book, unless the root moves are restricted.
  MOVE book_move = MOVE();
  if (m_root_moves == nullptr && THE_OGDB.probe(board, legal, book_move)) {
    m_best_move = book_move;
    m_out << "OGDB: " << book_move << std::endl;
    return;
  }
  // 5.
  for (auto& slots : m_killers) slots[0] = slots[1] = MOVE();
  // 5.1 The bounds. Without limits the check in the full-width node never stops the search.
  m_limits = limits != nullptr && limits->can_stop() ? limits : nullptr;
  m_sink = sink;
  m_root = &board;
  m_start = limits != nullptr && limits->m_start != CLOCK::time_point{} ? limits->m_start : CLOCK::now();
  m_hard_deadline = m_start + std::chrono::milliseconds(limits != nullptr ? limits->m_hard_ms : 0);
  m_start_nodes = m_budget_nodes = total_nodes();
  // 5.2 A ponder search runs without budgets or depth cap until its flag is cleared (ponder_hit).
  m_pondering = m_limits != nullptr && limits->m_ponder != nullptr && limits->m_ponder->load();
  m_depth_cap = max_depth;
  const int last_depth = m_pondering ? std::max(max_depth, static_cast<int>(SEARCH_LIMITS::MAX_SEARCH_DEPTH)) : max_depth;
  m_poll_countdown = POLL_INTERVAL;
  m_first_iteration = min_depth;
  const bool soft = m_limits != nullptr && limits->m_soft_ms > 0;
  m_soft_deadline = m_start + std::chrono::milliseconds(soft ? limits->m_soft_ms : 0);
  CLOCK::duration last_length{}, previous_length{};
  // 6. Iterative deepening.
  MOVE answer = MOVE();
  m_root_best = MOVE();
  // Depths come from the command line unbounded: the depth units saturate instead of overflowing
  // (the search only ever subtracts from them), and the loop stops at max_depth without stepping
  // past INT_MAX.
  for (int d = min_depth; d <= last_depth; ++d) {
    // 6.1 A search stopped between iterations begins no other. Under a soft budget, no iteration that would likely end after it.
    // A ponder search hit after the iteration at its cap begins none past it.
    if (m_limits != nullptr && d > min_depth && (poll_limits() || (!m_pondering && d > m_depth_cap))) break;
    if (soft && d > min_depth && !m_pondering) {
      double growth = FIRST_GROWTH;
      if (previous_length.count() > 0)
        growth = std::clamp(static_cast<double>(last_length.count()) / static_cast<double>(previous_length.count()),
                            MIN_GROWTH, MAX_GROWTH);
      const auto predicted = std::chrono::duration_cast<CLOCK::duration>(last_length * growth);
      if (CLOCK::now() + predicted > m_soft_deadline) break;
    }
    const CLOCK::time_point iteration_start = CLOCK::now();
    const long start = clock_ms();
    for (MOVE& m : m_best_moves) m = MOVE();
    m_iteration = d;
    const int depth = d > INT_MAX / ONE_PLY ? INT_MAX : d * ONE_PLY;
    const SCORE score = ab_search(board, 0, depth, SCORE::MIN, SCORE::MAX);
    if (m_stopped) {
      // 6.2 An interrupted iteration answers only when none completed.
      if (answer.empty()) answer = m_best_moves[0].empty() ? first_move : m_best_moves[0];
      break;
    }
    // Every root move loses to a forced mate when none raised the score: play the first one.
    answer = m_best_moves[0].empty() ? first_move : m_best_moves[0];
    m_out << (clock_ms() - start) << "\t" << "dep " << d << "\t" << "sc " << score << "\t" << "mv " << answer << "\t"
          << std::endl;
    previous_length = last_length;
    last_length = CLOCK::now() - iteration_start;
    m_root_best = answer;
    if (m_sink != nullptr) send_report(score, true);
    if (score == SCORE::MAX || score == SCORE::MIN || d == last_depth || (d >= max_depth && !m_pondering)) break;
  }
  // 7.
  m_limits = nullptr;
  m_root_moves = nullptr;
  m_sink = nullptr;
  m_root = nullptr;
  m_ready = true;
  m_best_move = answer;
}

bool DISPATCHER::poll_limits() {
  m_poll_countdown = POLL_INTERVAL;
  if (m_limits == nullptr) return false;
  if (!m_stopped) {
    const SEARCH_LIMITS& l = *m_limits;
    if (m_pondering && !l.m_ponder->load(std::memory_order_relaxed)) ponder_hit();
    m_stopped = m_stopped || (l.m_stop != nullptr && l.m_stop->load(std::memory_order_relaxed)) ||
                (!m_pondering && ((l.m_nodes > 0 && total_nodes() - m_budget_nodes >= l.m_nodes) ||
                                  (l.m_hard_ms > 0 && CLOCK::now() >= m_hard_deadline)));
  }
  // Once stopped, every later full-width node comes here at once.
  if (m_stopped) m_poll_countdown = 1;
  return m_stopped;
}

void DISPATCHER::ponder_hit() {
  // The budgets start now; the depth cap applies from the iteration running now on.
  m_pondering = false;
  const CLOCK::time_point now = CLOCK::now();
  m_hard_deadline = now + std::chrono::milliseconds(m_limits->m_hard_ms);
  m_soft_deadline = now + std::chrono::milliseconds(m_limits->m_soft_ms);
  m_budget_nodes = total_nodes();
  // An iteration past the cap is not wanted: the last completed one (at the cap or deeper) answers.
  if (m_iteration > m_depth_cap) m_stopped = true;
}

void DISPATCHER::send_report(std::int32_t score, bool complete) {
  SEARCH_REPORT report;
  report.m_depth = m_iteration;
  report.m_complete = complete;
  report.m_score = score;
  report.m_nodes = total_nodes() - m_start_nodes;
  report.m_elapsed_ms = ms_since(m_start);
  report.m_black_at_root = m_root->m_color == D;
  // The line starts with the move the iteration answers (a completed one) or the new best root
  // move (inside one); when every root move is mated the answer is the first legal move alone.
  int length = m_pv_length[0];
  const MOVE* pv = m_pv[0];
  if (length < 1 || (complete && pv[0] != m_root_best)) {
    pv = &m_root_best;
    length = 1;
  }
  report.m_pv_length = length;
  for (int i = 0; i < length; ++i) report.m_pv[i] = pv[i];
  // Mate scores carry no distance; the iteration gives it. A mate shows only in a full-width node,
  // at most depth - 2 plies below the root: at depth d giving mate takes at most (d - 1) / 2 moves
  // and being mated (d - 2) / 2. The loop ends at the first mate score, so past the first iteration
  // the one before saw none and the bound is the distance. The variation is no proof of it (its
  // defending moves need not be the best: a mate in 3 can show a line that mates in 2), and serves
  // only in a first iteration deeper than the shallowest, where a shorter mate than the bound may
  // be what was found.
  if (score == SCORE::MAX || score == SCORE::MIN) {
    const bool giving = score == SCORE::MAX;
    int moves = std::max(1, giving ? (m_iteration - 1) / 2 : (m_iteration - 2) / 2);
    if (m_iteration == m_first_iteration && ends_in_mate(*m_root, report.m_pv, length) &&
        length % 2 == (giving ? 1 : 0))
      moves = std::min(moves, giving ? (length + 1) / 2 : length / 2);
    report.m_mate = giving ? moves : -moves;
  }
  if (!complete) m_root_best = report.m_pv[0];
  (*m_sink)(report);
}
