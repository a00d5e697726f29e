// One search thread of the full engine: iterative deepening over an alpha-beta tree with a
// transposition table shared with the other threads, quiescence search, pruning and reductions.
//
// A WORKER owns everything a thread writes to while it searches (board stack, keys, histories,
// evaluation corrections, pawn cache, network accumulators, principal variations); it shares the table and the SEARCH_SHARED of
// one search. The main worker (id 0) reports and decides between iterations when the search ends;
// every worker looks at the limits every few hundred nodes, in every iteration, and sets the shared
// stop flag when one is reached (a helper leaves the clock and node budget of a ponder search to the
// main worker). Scores are centipawns from the side to move; a mate in p plies scores MATE - p.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/board.h"
#include "full/correction.h"
#include "full/evaluate.h"
#include "full/history.h"
#include "full/nnue_accumulator.h"
#include "full/position_key.h"
#include "full/time_manager.h"
#include "full/tt.h"
#include "search/engine.h"

namespace full {

constexpr int MATE = 32000;
constexpr int MATE_BOUND = MATE - 2 * MAX_PLY;  // beyond it a score is a mate
constexpr int INF = MATE + 1;
constexpr int EVAL_NONE = -INF - 1;

inline int score_to_tt(int s, int ply) { return s >= MATE_BOUND ? s + ply : s <= -MATE_BOUND ? s - ply : s; }
inline int score_from_tt(int s, int ply) { return s >= MATE_BOUND ? s - ply : s <= -MATE_BOUND ? s + ply : s; }

// What all threads of one search share.
struct SEARCH_SHARED {
  TT* m_tt = nullptr;
  const NNUE_NET* m_net = nullptr;  // the evaluation's network; nullptr: the hand-written evaluation
  const SEARCH_LIMITS* m_limits = nullptr;
  const SEARCH_REPORT_SINK* m_sink = nullptr;
  std::atomic<bool> m_stop{false};
  BOARD m_root;
  std::vector<KEY> m_history_keys;  // positions before the root, oldest first
  int m_halfmove_clock = 0;
  std::vector<MOVE> m_root_moves;   // the legal root moves to search
  int m_multipv = 1;
  int m_max_depth = MAX_PLY - 8;
  // Nodes after which no further iteration starts (0: none); unlike the limits' node budget it
  // never stops an iteration, so that the lines of the last one are complete.
  std::uint64_t m_soft_nodes = 0;
  TIME_MANAGER m_time;
  // Every worker's node counter, for the node budget and the reports.
  std::vector<const std::atomic<std::uint64_t>*> m_node_counters;
  std::uint64_t total_nodes() const;
};

// One principal variation with its score.
struct PV_LINE {
  int m_score = -INF;
  int m_length = 0;
  MOVE m_moves[MAX_PLY];
};

class WORKER {
 public:
  explicit WORKER(int id);
  int id() const { return m_id; }
  void new_game();
  // Runs iterative deepening on shared's root until the depth cap or the stop flag.
  void run(SEARCH_SHARED& shared);

  std::atomic<std::uint64_t> m_nodes{0};
  int m_completed_depth = 0;
  // The first line of the last completed iteration, or the line of a root move of the unfinished
  // one that completed and beat every move before it (empty before any root move completed).
  PV_LINE m_best;
  // The main worker's lines of the last completed iteration, best first (MultiPV lines when the
  // search has more than one; m_line_count 0 before any iteration completed).
  static constexpr int MAX_LINES = 32;
  PV_LINE m_lines[MAX_LINES];
  int m_line_count = 0;

 private:
  struct NODE {
    BOARD m_board;
    KEY m_key;
    PART_KEYS m_parts;
    int m_eval;  // the corrected static evaluation; EVAL_NONE in check
    int m_halfmove;
    int m_plies_from_null;
    unsigned m_piece_to;  // piece_to of the move that led here; PIECE_TO_COUNT after a null move
    MOVE m_move;          // the move that led here (the parent's frame); empty after a null move
    bool m_in_check;
    int m_double_extensions;  // double extensions on the line from the root to here
  };

  int m_id;
  SEARCH_SHARED* m_shared = nullptr;
  TT* m_tt = nullptr;
  bool m_stopped = false;
  bool m_pondering = false;
  std::uint64_t m_node_base = 0;  // nodes at a ponder hit, for the node budget
  int m_seldepth = 0;
  int m_root_depth = 0;
  unsigned m_history_length = 0;
  std::vector<KEY> m_keys;  // history keys, then one per ply
  std::unique_ptr<HISTORY> m_history;
  std::unique_ptr<CORRECTION> m_correction;
  std::unique_ptr<PAWN_CACHE> m_pawns;
  NNUE_STACK m_nnue{MAX_PLY + 4};  // idle when the search has no network
  NODE m_stack[MAX_PLY + 4];
  MOVE m_pv[MAX_PLY + 2][MAX_PLY + 2];
  int m_pv_length[MAX_PLY + 2];
  MOVE m_excluded[MAX_LINES];  // root moves of earlier MultiPV lines
  int m_excluded_count = 0;
  // Nodes of the current iteration under each root move, by origin and target square (the time
  // manager's measure of how clear the best move is).
  static constexpr unsigned ROOT_EFFORT_MASK = 0xFFFu;
  std::uint64_t m_root_effort[ROOT_EFFORT_MASK + 1];

  // A node of the main search. With excluded, the node's search without that move (the table's
  // move, to test whether it is singular): a null-window search that neither reads nor writes the
  // table and prunes only single moves, on the frame of ply that the caller's node already set up.
  int search(int ply, int depth, int alpha, int beta, bool cut_node, MOVE excluded = MOVE());
  int qsearch(int ply, int alpha, int beta, int qdepth = 0);
  int evaluate_node(int ply) {
    const BOARD& b = m_stack[ply].m_board;
    return m_nnue.net() ? m_nnue.evaluate(ply, b) : evaluate(b, *m_pawns);
  }
  CORRECTION::SLOTS correction_slots(int ply) {
    const unsigned previous = ply >= 1 ? m_stack[ply - 1].m_piece_to : PIECE_TO_COUNT;
    return m_correction->slots(m_stack[ply].m_board.m_color, m_stack[ply].m_parts, previous, m_stack[ply].m_piece_to);
  }
  bool make_child(int ply, MOVE m);
  bool is_draw(int ply) const;
  bool root_move_allowed(MOVE m) const;
  void count_node();
  void poll();
  void update_quiet_stats(int ply, MOVE best, const MOVE* quiets, int quiet_count, int depth);
  void report(int depth, const PV_LINE* lines, int count);
};

// The PV of line replayed from root and cut at the first move that is not legal there.
int legal_prefix(const BOARD& root, const MOVE* moves, int length);

}  // namespace full
