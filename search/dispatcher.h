// The search driver.
//
// DISPATCHER finds the move to play in a position: set_task/solve first ask the opening book, then
// run iterative deepening (solve.cpp) over a fail-soft negamax alpha-beta search in depth units of
// 1/100 ply (ab_search.cpp) with one killer tried before move generation, ordering by reduced-depth
// pre-searches (order_moves.cpp) and a one-ply capture search at the horizon
// (capture_search.cpp). Everything is deterministic: for a position and two depths the node counts,
// scores, moves and trace lines are fixed.
//
// State shared between nodes lives in fixed per-ply arrays indexed by ply 0 .. MAX_PLY - 1; the
// full-width search returns before touching them at ply MAX_PLY or more. A node changes only its
// own ply's entries (killers at a cut-off, best move and node count at its exit); its pre-searches
// and children change the deeper plies. Nothing is allocated per node: move lists, order arrays and
// boards live on the stack, and only trace text is built when m_trace asks for it.
//
// The worker pool is fixed at zero workers: every search finishes inside the call that starts it,
// and m_ready is true whenever a caller can look at it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "book/bb_hash.h"
#include "core/bb.h"
#include "core/board.h"
#include "core/move.h"
#include "core/score.h"
#include "search/search_limits.h"
#include "search/search_report.h"

// Plies with per-ply state: 0 .. 24.
constexpr int MAX_PLY = 25;
// One ply in depth units.
constexpr int ONE_PLY = 100;
// Counters of the cut histogram.
constexpr unsigned CUT_HISTOGRAM_SIZE = 512;
// Full-width nodes between two checks of a search's limits.
constexpr std::uint32_t POLL_INTERVAL = 1024;
static_assert(MAX_PV_LENGTH >= MAX_PLY, "a report holds a principal variation of one move per ply");

class DISPATCHER {
 public:
  std::ostream& m_out;            // reports and trace lines (T5 goes to standard output)
  std::int32_t m_trace;           // nodes with ply <= m_trace write trace lines; -1 writes none
  BOARD m_board;                  // the position of the last set_task
  bool m_ready;                   // a result may be read
  MOVE m_best_move;               // the move of the last solve; empty when there is none
  MOVE m_killers[MAX_PLY][2];     // per ply: slot 0 the newest killer, slot 1 the one before
  std::unordered_map<bb_t, std::int32_t, BB_HASH> m_repetitions;  // kept for the xboard front end
  MOVE m_best_moves[MAX_PLY];     // best move of the last full-width node ended at each ply
  std::uint64_t m_node_counts[MAX_PLY];  // moves searched (full width) and nodes scored (captures)
  // m_cut_histogram[i]: cut-offs in the main move loop of a full-width node that happened when i
  // moves had been searched there (the cutting move included; i capped at 511). Killer cut-offs
  // before move generation are not recorded.
  std::uint64_t m_cut_histogram[CUT_HISTOGRAM_SIZE];
  // Principal variations: row p holds, from index p to m_pv_length[p] - 1, the line of the last
  // full-width node at ply p through the move that raised its best score (or its first move when
  // none did). A node empties its row on entry and fills it from its child's row; nothing read by
  // the search depends on these arrays.
  MOVE m_pv[MAX_PLY][MAX_PLY];
  int m_pv_length[MAX_PLY];
  // The bounds of the running search. Outside a limited solve m_limits is null, and the check in
  // the full-width node only resets m_poll_countdown; once m_stopped is set every full-width node
  // returns at its check and every node returns after the child that saw it.
  std::uint32_t m_poll_countdown;  // full-width nodes until the next check
  bool m_stopped;                  // the last solve was ended by its limits
  const SEARCH_LIMITS* m_limits;
  const SEARCH_REPORT_SINK* m_sink;
  const BOARD* m_root;                      // the position being solved
  SEARCH_LIMITS::CLOCK::time_point m_start;  // when the running search's budgets started
  SEARCH_LIMITS::CLOCK::time_point m_hard_deadline;
  SEARCH_LIMITS::CLOCK::time_point m_soft_deadline;
  std::uint64_t m_start_nodes;  // total_nodes() when the running search started
  std::uint64_t m_budget_nodes;  // total_nodes() when its node budget started (the ponderhit)
  bool m_pondering;              // a ponder search whose flag is still set
  int m_depth_cap;               // the running search's last iteration once it is not pondering
  int m_iteration;              // the running iteration's depth in plies
  int m_first_iteration;        // the running search's first iteration
  MOVE m_root_best;             // the root move last reported or answered
  const std::vector<MOVE>* m_root_moves;  // the running search's root moves; null: all

  DISPATCHER(int n_workers, std::ostream& out, int trace);
  virtual ~DISPATCHER();
  DISPATCHER(const DISPATCHER&) = delete;
  DISPATCHER& operator=(const DISPATCHER&) = delete;

  bool is_ready() const { return m_ready; }

  // Copies board into m_board, sets m_ready and solves m_board.
  void set_task(const BOARD& board, int min_depth, int max_depth);
  // Leaves the move for board in m_best_move: a book move, or the result of iterations
  // min_depth .. max_depth (stopping after a mate score); the empty move when board has no legal
  // move or min_depth > max_depth. Precondition: max_depth >= 2.
  void solve(const BOARD& board, int min_depth, int max_depth);

  // The same search bounded by limits (time, nodes, stop flag, depths; see search_limits.h),
  // reporting to sink (may be empty) after every completed iteration and whenever the root's best
  // move changes inside one. The report lines on m_out are those of the unlimited search for every
  // completed iteration; an interrupted iteration writes none. Without limits beyond the depths
  // everything (nodes, scores, moves, lines) is as solve(board, min_depth, max_depth).
  // Any depths are accepted: the first iteration is at least 2 plies, and a cap below the first
  // iteration runs that one (so a position with a legal move always gets one).
  void solve(const BOARD& board, const SEARCH_LIMITS& limits, const SEARCH_REPORT_SINK& sink);
  // The iterative deepening behind both solves; limits and sink may be null.
  void run_iterations(const BOARD& board, int min_depth, int max_depth, const SEARCH_LIMITS* limits,
                      const SEARCH_REPORT_SINK* sink);

  // Full-width fail-soft search of board from the side to move's view.
  SCORE ab_search(const BOARD& board, int ply, int depth, long alpha, long beta);
  // Permutes order[0 .. n-1] (indices into moves): killers first, then, when depth > 200, the first
  // 30 positions by pre-search score. Returns 0.
  int order_moves(const BOARD& board, int ply, int depth, std::uint32_t* order, const MOVE* moves, unsigned n,
                  long alpha, long beta);
  // One-ply capture search at the horizon; depth is not used.
  SCORE ab_search_captures(const BOARD& board, int ply, int depth, long alpha, long beta);
  // The same for `after`, a position made by make_move and not yet mirrored: stands pat on its
  // mirrored evaluation, and mirrors it only when the captures are to be looked at.
  SCORE capture_search_made(BOARD& after, int ply, long alpha, long beta);
  // Steps 4 to 6 of the capture search, after the stand pat `stand` stayed below beta; alpha is
  // already raised to it.
  SCORE capture_search_moves(const BOARD& board, int ply, std::int32_t stand, long alpha, long beta);
  // The search of a child: `after` is the position after a legal move of the node at ply - 1, made
  // and not yet mirrored. A full-width child is mirrored and searched by ab_search; a child at the
  // horizon goes straight to the capture search, which most often stands pat before it needs the
  // mirrored board. Scores, counts and every check are those of mirroring first and calling
  // ab_search.
  SCORE search_made(BOARD& after, int ply, int depth, long alpha, long beta) {
    if (ply >= MAX_PLY) return SCORE(static_cast<std::int32_t>(beta));
    if (depth <= ONE_PLY) return capture_search_made(after, ply, alpha, beta);
    after.reflect_in_place();
    return ab_search(after, ply, depth, alpha, beta);
  }

  // Whether the node at ply may search m: everywhere but at a root with its moves restricted.
  bool root_allows(int ply, MOVE m) const {
    return ply != 0 || m_root_moves == nullptr ||
           std::find(m_root_moves->begin(), m_root_moves->end(), m) != m_root_moves->end();
  }
  // The check of the limits in the full-width node: true when the search must stop now.
  bool poll_limits();
  // The ponder flag found cleared: the budgets (time and nodes) start counting now.
  void ponder_hit();
  // Sends a report of the running iteration (score, the PV of row 0) to m_sink.
  void send_report(std::int32_t score, bool complete);
  // Extends row ply of the principal variations by m and the row of the child it led to (a
  // full-width child only: capture nodes and the ply limit add no moves).
  void record_pv(int ply, int depth, MOVE m) {
    MOVE* const row = m_pv[ply];
    row[ply] = m;
    int end = ply + 1;
    if (ply + 1 < MAX_PLY && depth - ONE_PLY > ONE_PLY) {
      const MOVE* const child = m_pv[ply + 1];
      end = m_pv_length[ply + 1];
      for (int i = ply + 1; i < end; ++i) row[i] = child[i];
    }
    m_pv_length[ply] = end;
  }

  // Σ i·h[i] ÷ Σ h[i] over m_cut_histogram, both sums as unsigned 32-bit values; 0 when Σ h[i] is 0.
  double avg_cut() const;
  // Zeroes m_node_counts and m_cut_histogram.
  void clear_counters();
  // Sum of m_node_counts.
  std::uint64_t total_nodes() const;
};
