#include "full/search.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/zk_assert.h"
#include "full/gives_check.h"
#include "full/move_picker.h"
#include "full/see.h"
#include "movegen/make_move.h"

namespace full {

namespace {

// ln(i) * 1024, rounded, for the reduction table (integers, so every build reduces alike).
constexpr int LN_1024[64] = {
    0,    0,    710,  1125, 1420, 1648, 1835, 1993, 2129, 2250, 2358, 2455, 2545, 2627, 2702, 2773,
    2839, 2901, 2960, 3015, 3068, 3118, 3165, 3211, 3254, 3296, 3336, 3375, 3412, 3448, 3483, 3516,
    3549, 3580, 3611, 3641, 3670, 3698, 3725, 3751, 3777, 3803, 3827, 3851, 3875, 3898, 3921, 3943,
    3964, 3985, 4006, 4026, 4046, 4066, 4085, 4104, 4122, 4140, 4158, 4175, 4193, 4210, 4226, 4243};

// Late-move reductions: 0.75 + ln(depth) * ln(move number) / 2.25, in plies.
struct LMR_TABLE {
  std::int8_t r[64][64];
};
constexpr LMR_TABLE make_lmr() {
  LMR_TABLE t{};
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m) {
      const std::int64_t v = (static_cast<std::int64_t>(LN_1024[d]) * LN_1024[m] * 100 / 225 + (3 << 18)) >> 20;
      t.r[d][m] = static_cast<std::int8_t>(v);
    }
  return t;
}
constexpr LMR_TABLE LMR = make_lmr();

// Nodes between two looks of the main worker at the limits: a crowded position searches a few
// hundred thousand nodes a second, so that a stop waits well under a millisecond.
constexpr std::uint64_t POLL_INTERVAL = 256;

// The quiescence search's margin over the static evaluation for what a capture may gain beyond
// its victim (the position it leaves).
constexpr int QS_FUTILITY_MARGIN = 200;
constexpr int QS_CHECK_PLIES = 4;
// Beyond this many plies of quiescence search only recaptures and promotions are searched: long
// chains of equal trades across a crowded board end there (in ordinary positions the cap almost
// never acts: it changes 35 of the 741,537 bench nodes).
constexpr int QS_FULL_PLIES = 10;

// Singular extensions. From SINGULAR_DEPTH on, a table move whose lower bound was searched at most
// SINGULAR_TT_DEPTH_GAP plies short of this node is tested: the other moves, at about half the
// depth, against the table's score less SINGULAR_MARGIN centipawns a ply. When none reaches it the move
// is singular and searched a ply deeper, two plies when none comes within SINGULAR_DOUBLE_MARGIN
// of it either (outside the principal variation, and at most MAX_DOUBLE_EXTENSIONS times on a
// line, so that the tree stays finite in positions full of forced moves).
//
// Why these values (bench at depth 12: 706k nodes without singular extensions, 1.49M with):
// - SINGULAR_DEPTH 8: the test searches every other move to about half the depth, which pays only
//   where the node's own subtree is large. From depth 7 the test ran 70 % more often on the bench
//   for a tree 5 % larger; at the iteration depths of short games (15 to 16) depth 8 still tests
//   the upper half of the tree, where a missed forced line costs most.
// - SINGULAR_TT_DEPTH_GAP 3: the bound must come from a search nearly as deep as this node, or the
//   score the other moves are held against says little at this depth.
// - SINGULAR_MARGIN 1 cp a ply: an alternative that comes within a centipawn a ply of the table's
//   score at half the depth is as good a move, but one that falls further short is not. With
//   2 cp a ply a move a quarter of a pawn better than every other one at depth 12 was not
//   extended; the narrower margin extends more often and the negative extensions below pay for it.
// - SINGULAR_DOUBLE_MARGIN 20 cp: when every other move fails by a fifth of a pawn beyond that the
//   table's move is the only one, and a second ply pays for itself (50 cp tried first left three in
//   five singular moves at one ply). Outside the principal variation only, capped per line, so that the
//   tree of a position full of forced moves stays finite.
// - A move that is not singular but whose table score alone holds beta is searched
//   NEGATIVE_EXTENSION_BETA plies shallower: another move holds nearly as much, so the node most
//   likely fails high whatever this one scores. At an expected cut node the others are searched
//   anyway should it fail to cut, so one ply less costs little there.
constexpr int SINGULAR_DEPTH = 8;
constexpr int SINGULAR_TT_DEPTH_GAP = 3;
constexpr int SINGULAR_MARGIN = 1;
constexpr int SINGULAR_DOUBLE_MARGIN = 20;
constexpr int MAX_DOUBLE_EXTENSIONS = 6;
constexpr int NEGATIVE_EXTENSION_BETA = 2;
constexpr int NEGATIVE_EXTENSION_CUT = 1;

bool has_non_pawn_material(const BOARD& b) {
  return (b.ally_bb().m_bb & ~(b.m_piece_bb[P].m_bb | b.m_piece_bb[K].m_bb)) != 0;
}

bool insufficient_material(const BOARD& b) {
  if (b.m_piece_bb[P].m_bb | b.m_piece_bb[R].m_bb | b.m_piece_bb[Q].m_bb) return false;
  const bb_t minors = b.m_piece_bb[B].m_bb | b.m_piece_bb[N].m_bb;
  return (minors & (minors - 1)) == 0;  // at most one minor piece on the board
}

// Whether the pseudo-legal move m leaves the king safe.
bool is_legal_move(const BOARD& b, MOVE m) {
  BOARD out;
  b.make_move(out, m);
  return !out.king_attacked();
}

bool has_legal_move(const BOARD& b) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = b.gen_moves(action);
  BOARD child;
  for (unsigned i = 0; i < n; ++i) {
    b.make_move(child, action.m_moves[i]);
    if (!child.king_attacked()) return true;
  }
  return false;
}

}  // namespace

std::uint64_t SEARCH_SHARED::total_nodes() const {
  std::uint64_t n = 0;
  for (const auto* c : m_node_counters) n += c->load(std::memory_order_relaxed);
  return n;
}

int legal_prefix(const BOARD& root, const MOVE* moves, int length) {
  BOARD b = root, child;
  for (int i = 0; i < length; ++i) {
    if (!is_pseudo_legal(b, moves[i])) return i;
    b.make_move(child, moves[i]);
    if (child.king_attacked()) return i;
    child.reflect_in_place();
    b = child;
  }
  return length;
}

WORKER::WORKER(int id) : m_id(id), m_history(new HISTORY), m_correction(new CORRECTION), m_pawns(new PAWN_CACHE) {
  new_game();
}

void WORKER::new_game() {
  m_history->clear();
  m_correction->clear();
  m_pawns->clear();
}

bool WORKER::root_move_allowed(MOVE m) const {
  const auto& moves = m_shared->m_root_moves;
  if (std::find(moves.begin(), moves.end(), m) == moves.end()) return false;
  return std::find(m_excluded, m_excluded + m_excluded_count, m) == m_excluded + m_excluded_count;
}

void WORKER::count_node() {
  const std::uint64_t n = m_nodes.load(std::memory_order_relaxed) + 1;
  m_nodes.store(n, std::memory_order_relaxed);
  if ((n & (POLL_INTERVAL - 1)) == 0) poll();
}

// A worker's look at the limits, every POLL_INTERVAL of its nodes, in every iteration (the first
// one too: its answer is then the root move that has completed best so far, see run). Every
// worker looks, so that a stop does not wait for the main worker to get a processor from busy
// helpers. The main worker also turns a ponder search into a timed one at ponderhit (then
// restarting the clock, which the helpers therefore read only outside ponder searches).
void WORKER::poll() {
  const SEARCH_LIMITS& limits = *m_shared->m_limits;
  if (limits.m_stop && limits.m_stop->load(std::memory_order_relaxed)) m_shared->m_stop.store(true);
  if (m_id != 0) {
    if (limits.m_ponder == nullptr && (m_shared->m_time.hard_expired() ||
                                       (limits.m_nodes > 0 && m_shared->total_nodes() >= limits.m_nodes)))
      m_shared->m_stop.store(true);
    return;
  }
  if (m_pondering && !limits.m_ponder->load(std::memory_order_relaxed)) {
    m_pondering = false;
    m_shared->m_time.restart();
    m_node_base = m_shared->total_nodes();
  }
  if (m_pondering) return;
  if (m_shared->m_time.hard_expired() ||
      (limits.m_nodes > 0 && m_shared->total_nodes() - m_node_base >= limits.m_nodes))
    m_shared->m_stop.store(true);
}

bool WORKER::is_draw(int ply) const {
  const NODE& n = m_stack[ply];
  if (insufficient_material(n.m_board)) return true;
  // A repetition of any earlier position since the last irreversible move (and null move) counts
  // as a draw: the side that could avoid it would have done so.
  const int at = static_cast<int>(m_history_length) + ply;
  const int reach = std::min(std::min(n.m_halfmove, n.m_plies_from_null), at);
  for (int back = 4; back <= reach; back += 2)
    if (m_keys[at - back] == n.m_key) return true;
  return false;
}

// Makes m in the position of ply into the node ply + 1; false when it leaves the king attacked.
bool WORKER::make_child(int ply, MOVE m) {
  NODE& n = m_stack[ply];
  NODE& c = m_stack[ply + 1];
  const BOARD& b = n.m_board;
  b.make_move(c.m_board, m);
  if (c.m_board.king_attacked()) return false;
  const unsigned piece = b.get_piece(m.from());
  c.m_parts = n.m_parts;
  c.m_key = key_after_move(n.m_key, b, c.m_board, c.m_parts);
  m_tt->prefetch(c.m_key);  // the child probes it first; the rest of the move is made meanwhile
  c.m_halfmove = (piece == P || b.enemy_bb()[m.to()]) ? 0 : n.m_halfmove + 1;
  c.m_plies_from_null = n.m_plies_from_null + 1;
  c.m_piece_to = piece_to(b.m_color, piece, m);
  c.m_move = m;
  c.m_double_extensions = n.m_double_extensions;
  c.m_board.reflect_in_place();
  c.m_in_check = c.m_board.king_attacked();
  c.m_eval = EVAL_NONE;
  if (!c.m_in_check) m_correction->prefetch(c.m_board.m_color, c.m_parts, n.m_piece_to, c.m_piece_to);
  m_keys[m_history_length + ply + 1] = c.m_key;
  if (m_nnue.net()) m_nnue.push_move(ply + 1, b, m, piece);
  return true;
}

void WORKER::update_quiet_stats(int ply, MOVE best, const MOVE* quiets, int quiet_count, int depth) {
  HISTORY& h = *m_history;
  const NODE& n = m_stack[ply];
  const unsigned color = n.m_board.m_color;
  MOVE* killers = h.m_killers[ply];
  if (killers[0] != best) {
    killers[1] = killers[0];
    killers[0] = best;
  }
  if (!n.m_move.empty()) h.m_counter[color ^ 1u][n.m_move.m_word & 0xFFFu] = best;
  const int bonus = HISTORY::bonus(depth);
  std::int16_t* cont_1 = n.m_piece_to < PIECE_TO_COUNT ? h.m_continuation[n.m_piece_to] : nullptr;
  std::int16_t* cont_2 =
      ply >= 1 && m_stack[ply - 1].m_piece_to < PIECE_TO_COUNT ? h.m_continuation[m_stack[ply - 1].m_piece_to] : nullptr;
  for (int i = 0; i < quiet_count; ++i) {
    const MOVE m = quiets[i];
    const int b = m == best ? bonus : -bonus;
    HISTORY::update(h.m_butterfly[color][m.m_word & 0xFFFu], b);
    const unsigned pt = piece_to(color, n.m_board.get_piece(m.from()), m);
    if (cont_1) HISTORY::update(cont_1[pt], b);
    if (cont_2) HISTORY::update(cont_2[pt], b);
  }
}

int WORKER::search(int ply, int depth, int alpha, int beta, bool cut_node, MOVE excluded) {
  const bool pv_node = beta - alpha > 1;
  const bool root = ply == 0;
  const bool singular_test = !excluded.empty();
  ZK_ASSERT(!singular_test || (!pv_node && !root && depth > 0));
  m_pv_length[ply] = 0;
  if (depth <= 0) return qsearch(ply, alpha, beta);
  count_node();
  if (m_shared->m_stop.load(std::memory_order_relaxed)) {
    m_stopped = true;
    return 0;
  }
  if (ply > m_seldepth) m_seldepth = ply;
  NODE& n = m_stack[ply];
  const BOARD& board = n.m_board;
  const bool in_check = n.m_in_check;

  // 1. Draws, the ply limit, mate distance pruning (all settled already in a singular test).
  if (!root && !singular_test) {
    if (is_draw(ply)) return 0;
    // The fifty-move rule: a draw, unless the move that reached the hundredth half-move mated.
    if (n.m_halfmove >= 100) return in_check && !has_legal_move(board) ? -MATE + ply : 0;
    if (ply >= MAX_PLY - 4) return in_check ? 0 : evaluate_node(ply);
    alpha = std::max(alpha, -MATE + ply);
    beta = std::min(beta, MATE - ply - 1);
    if (alpha >= beta) return alpha;
  }

  // 2. The table (not in a singular test: the entry is the node's with every move).
  TT_HIT hit;
  const bool tt_hit = !singular_test && m_tt->probe(n.m_key, hit);
  const MOVE tt_move = tt_hit ? hit.m_move : MOVE();
  const int tt_score = tt_hit ? score_from_tt(hit.m_score, ply) : 0;
  if (!pv_node && tt_hit && hit.m_depth >= depth &&
      (hit.m_bound == BOUND_EXACT || (hit.m_bound == BOUND_LOWER && tt_score >= beta) ||
       (hit.m_bound == BOUND_UPPER && tt_score <= alpha)))
    return tt_score;

  // 3. Static evaluation, corrected by what searches of similar positions found (the table keeps
  //    the raw one), then refined by the table's score when its bound allows. A singular test keeps
  //    the evaluation of its node.
  int eval = EVAL_NONE, raw_eval = EVAL_NONE;
  CORRECTION::SLOTS slots{};
  if (singular_test) {
    eval = n.m_eval;
  } else if (!in_check) {
    raw_eval = tt_hit && hit.m_eval > -EVAL_LIMIT && hit.m_eval < EVAL_LIMIT ? hit.m_eval : evaluate_node(ply);
    slots = correction_slots(ply);
    n.m_eval = CORRECTION::corrected(raw_eval, CORRECTION::correction(slots));
    eval = n.m_eval;
    if (tt_hit && tt_score > -MATE_BOUND && tt_score < MATE_BOUND &&
        (hit.m_bound & (tt_score > eval ? BOUND_LOWER : BOUND_UPPER)))
      eval = tt_score;
  } else {
    n.m_eval = EVAL_NONE;
  }
  const bool improving = !in_check && ply >= 2 && m_stack[ply - 2].m_eval != EVAL_NONE && n.m_eval > m_stack[ply - 2].m_eval;
  m_history->m_killers[ply + 1][0] = m_history->m_killers[ply + 1][1] = MOVE();

  // 4. Pruning of the whole node, outside the principal variation (reverse futility and null move
  //    together: measured +90 Elo, SPRT 0,10 accepted; bench/full_strength.md).
  if (!pv_node && !in_check && !singular_test) {
    // Reverse futility: far enough above beta that a shallow search will not bring it down.
    if (depth <= 7 && eval < MATE_BOUND && eval - (80 * depth - 60 * improving) >= beta) return eval;
    // Null move: passing still holds beta, so a real move will too (not without pieces, where
    // passing may be the only thing that does not lose).
    if (depth >= 3 && eval >= beta && n.m_eval >= beta && !n.m_move.empty() && beta > -MATE_BOUND &&
        has_non_pawn_material(board)) {
      const int r = 3 + depth / 3 + std::min((eval - beta) / 200, 3);
      NODE& c = m_stack[ply + 1];
      c.m_board = board;
      c.m_board.m_en_passant = 0;
      c.m_board.m_en_passant_col = 0;
      c.m_board.reflect_in_place();
      c.m_key = key_after_null(n.m_key, board);
      c.m_parts = n.m_parts;
      m_tt->prefetch(c.m_key);
      c.m_halfmove = n.m_halfmove + 1;
      c.m_plies_from_null = 0;
      c.m_piece_to = PIECE_TO_COUNT;
      c.m_move = MOVE();
      c.m_in_check = false;
      c.m_eval = EVAL_NONE;
      c.m_double_extensions = n.m_double_extensions;
      m_keys[m_history_length + ply + 1] = c.m_key;
      if (m_nnue.net()) m_nnue.push_null(ply + 1);
      const int score = -search(ply + 1, depth - r, -beta, -beta + 1, !cut_node);
      if (m_stopped) return 0;
      if (score >= beta) return score >= MATE_BOUND ? beta : score;
    }
  }

  // 5. Without a move from the table, a shallower search is as good here and fills it.
  if (depth >= 4 && tt_move.empty() && (pv_node || cut_node) && !singular_test) --depth;

  // 6. The moves.
  HISTORY& h = *m_history;
  const unsigned color = board.m_color;
  const MOVE counter = n.m_move.empty() ? MOVE() : h.m_counter[color ^ 1u][n.m_move.m_word & 0xFFFu];
  const std::int16_t* cont_1 = n.m_piece_to < PIECE_TO_COUNT ? h.m_continuation[n.m_piece_to] : nullptr;
  const std::int16_t* cont_2 =
      ply >= 1 && m_stack[ply - 1].m_piece_to < PIECE_TO_COUNT ? h.m_continuation[m_stack[ply - 1].m_piece_to] : nullptr;
  MOVE_PICKER picker(board, tt_move, h.m_killers[ply][0], h.m_killers[ply][1], counter, &h, cont_1, cont_2);
  const bool may_prune = !root && has_non_pawn_material(board);
  int best = -INF;
  MOVE best_move = MOVE();
  int tried = 0, quiet_count = 0;
  MOVE quiets[64];
  const bool skip_quiets = false;
  std::optional<CHECK_TEST> checks;  // set up the first time a pruned move is tested for a check
  // Whether the table's move will be tested for singularity (ply bounded: extensions stop at twice
  // the iteration's depth).
  const bool singular_candidate = !root && !singular_test && depth >= SINGULAR_DEPTH && ply < 2 * m_root_depth &&
                                  !tt_move.empty() && hit.m_depth >= depth - SINGULAR_TT_DEPTH_GAP &&
                                  (hit.m_bound & BOUND_LOWER) && tt_score > -MATE_BOUND && tt_score < MATE_BOUND;
  for (MOVE m; !(m = picker.next(skip_quiets)).empty();) {
    if (root && !root_move_allowed(m)) continue;
    if (m == excluded) continue;
    const bool quiet = !is_noisy(board, m);
    const MOVE_PICKER::STAGE stage = picker.stage_of_last();
    int quiet_history = 0;
    if (quiet) {
      const unsigned pt = piece_to(color, board.get_piece(m.from()), m);
      quiet_history = h.m_butterfly[color][m.m_word & 0xFFFu] + (cont_1 ? cont_1[pt] : 0) + (cont_2 ? cont_2[pt] : 0);
    }
    // 6a. Shallow pruning of single moves, once a move has kept us from being mated. Quiet moves
    //     that give check are never pruned (the mating move is often one of them), so the late
    //     and futile ones are tested for a check first, without making them. (Late-move pruning, futility and the
    //     reductions of 6d together: measured +349 Elo, SPRT 0,10 accepted. Sparing the checks:
    //     -5 +- 40 Elo over 150 games, inconclusive, kept since without it mates come out long.)
    bool prune_unless_check = false;
    if (may_prune && best > -MATE_BOUND) {
      if (quiet) {
        // Late moves: after enough quiet moves the rest are unlikely to matter.
        if (depth <= 8 && quiet_count >= (3 + depth * depth) / (2 - improving)) prune_unless_check = true;
        // Futility: the static evaluation is too far below alpha for a quiet move to lift it.
        if (!in_check && depth <= 8 && alpha < MATE_BOUND && eval + 100 + 90 * depth <= alpha) prune_unless_check = true;
        if (!prune_unless_check && depth <= 8 && !see_at_least(board, m, -50 * depth)) continue;
      } else if (stage == MOVE_PICKER::BAD_CAPTURES && depth <= 8 && !see_at_least(board, m, -100 * depth)) {
        continue;
      }
    }
    if (prune_unless_check) {
      if (!checks) checks.emplace(board);
      if (!checks->gives_check(m)) continue;
    }
    // 6b. Singular extension of the table's move (before it is made: the test searches the other
    //     moves from this frame). Not singular, it may still cut the node: when the other moves hold
    //     a beta above ours (multi-cut), the node fails high at once; when the table's score alone
    //     holds beta the move is searched two plies shallower, at an expected cut node one.
    int extension = 0;
    if (singular_candidate && stage == MOVE_PICKER::TT_MOVE && is_legal_move(board, m)) {
      const int singular_beta = tt_score - SINGULAR_MARGIN * depth;
      const int score = search(ply, (depth - 1) / 2, singular_beta - 1, singular_beta, cut_node, m);
      if (m_stopped) return 0;
      if (score < singular_beta) {
        extension = !pv_node && score < singular_beta - SINGULAR_DOUBLE_MARGIN &&
                            n.m_double_extensions < MAX_DOUBLE_EXTENSIONS
                        ? 2
                        : 1;
      } else if (singular_beta >= beta) {
        return singular_beta;
      } else if (tt_score >= beta) {
        extension = -NEGATIVE_EXTENSION_BETA;
      } else if (cut_node) {
        extension = -NEGATIVE_EXTENSION_CUT;
      }
    }
    if (!make_child(ply, m)) continue;
    ++tried;
    const std::uint64_t nodes_before = root ? m_nodes.load(std::memory_order_relaxed) : 0;
    if (quiet && quiet_count < 64) quiets[quiet_count++] = m;
    NODE& c = m_stack[ply + 1];
    if (extension == 2) ++c.m_double_extensions;
    // 6c. Check extension, not on top of a singular one.
    if (extension <= 0 && c.m_in_check) ++extension;
    const int new_depth = depth - 1 + extension;
    int score;
    if (tried == 1) {
      score = -search(ply + 1, new_depth, -beta, -alpha, !pv_node && !cut_node);
    } else {
      // 6d. Late-move reductions, then the null-window search, then the full window when it beats alpha.
      int r = 0;
      if (depth >= 3 && tried > 1 + (pv_node ? 1 : 0) && (quiet || stage == MOVE_PICKER::BAD_CAPTURES)) {
        r = LMR.r[std::min(depth, 63)][std::min(tried, 63)];
        r += !pv_node;
        r += cut_node;
        r -= improving;
        r -= c.m_in_check;
        if (stage == MOVE_PICKER::KILLER_1 || stage == MOVE_PICKER::KILLER_2 || stage == MOVE_PICKER::COUNTER) --r;
        if (quiet) r -= quiet_history / 8192;
        r = std::max(0, std::min(r, new_depth - 1));
      }
      score = -search(ply + 1, new_depth - r, -alpha - 1, -alpha, true);
      if (score > alpha && r > 0) score = -search(ply + 1, new_depth, -alpha - 1, -alpha, !cut_node);
      if (pv_node && score > alpha && score < beta) score = -search(ply + 1, new_depth, -beta, -alpha, false);
    }
    if (root) m_root_effort[m.m_word & ROOT_EFFORT_MASK] += m_nodes.load(std::memory_order_relaxed) - nodes_before;
    if (m_stopped) return 0;
    if (score > best) {
      best = score;
      if (score > alpha) {
        best_move = m;
        alpha = score;
        if (pv_node) {
          m_pv[ply][0] = m;
          const int len = m_pv_length[ply + 1];
          std::memcpy(m_pv[ply] + 1, m_pv[ply + 1], sizeof(MOVE) * static_cast<unsigned>(len));
          m_pv_length[ply] = len + 1;
        }
        // A root move of the first line that has completed and beaten the best before it is the
        // answer should the iteration be stopped.
        if (root && m_excluded_count == 0) {
          m_best.m_score = score;
          m_best.m_length = m_pv_length[0];
          std::copy(m_pv[0], m_pv[0] + m_pv_length[0], m_best.m_moves);
        }
        if (score >= beta) {
          if (quiet) update_quiet_stats(ply, m, quiets, quiet_count, depth);
          break;
        }
      }
    }
  }
  // Without another legal move the table's move is singular.
  if (tried == 0) return singular_test ? alpha : in_check ? -MATE + ply : 0;
  if (singular_test) return best;

  // A later MultiPV line searched the root without the best moves: its result is not the root's.
  if (root && m_excluded_count > 0) return best;
  const BOUND bound = best >= beta ? BOUND_LOWER : (pv_node && !best_move.empty() ? BOUND_EXACT : BOUND_UPPER);
  // 7. The correction learns from a score the static evaluation could have foreseen: no capture or
  //    promotion decided it, no mate, and the bound says on which side of the evaluation the true
  //    score lies (a fail-high above it, a fail-low below it).
  if (!in_check && (best_move.empty() || !is_noisy(board, best_move)) &&
      best > -MATE_BOUND && best < MATE_BOUND && !(bound == BOUND_LOWER && best <= n.m_eval) &&
      !(bound == BOUND_UPPER && best >= n.m_eval))
    CORRECTION::update(slots, depth, best, n.m_eval);
  m_tt->store(n.m_key, depth, bound, best_move, score_to_tt(best, ply), raw_eval == EVAL_NONE ? 0 : raw_eval);
  return best;
}

int WORKER::qsearch(int ply, int alpha, int beta, int qdepth) {
  m_pv_length[ply] = 0;
  count_node();
  if (m_shared->m_stop.load(std::memory_order_relaxed)) {
    m_stopped = true;
    return 0;
  }
  if (ply > m_seldepth) m_seldepth = ply;
  NODE& n = m_stack[ply];
  const BOARD& board = n.m_board;
  const bool in_check = n.m_in_check;
  if (insufficient_material(board)) return 0;
  if (n.m_halfmove >= 100) return in_check && !has_legal_move(board) ? -MATE + ply : 0;
  if (ply >= MAX_PLY - 4) return in_check ? 0 : evaluate_node(ply);

  TT_HIT hit;
  const bool tt_hit = m_tt->probe(n.m_key, hit);
  const int tt_score = tt_hit ? score_from_tt(hit.m_score, ply) : 0;
  if (tt_hit && beta - alpha == 1 &&
      (hit.m_bound == BOUND_EXACT || (hit.m_bound == BOUND_LOWER && tt_score >= beta) ||
       (hit.m_bound == BOUND_UPPER && tt_score <= alpha)))
    return tt_score;

  // 1. Stand pat: the side to move may decline every capture (not when in check).
  int best = -INF, stand_pat = -INF, raw_eval = EVAL_NONE;
  if (!in_check) {
    raw_eval = tt_hit && hit.m_eval > -EVAL_LIMIT && hit.m_eval < EVAL_LIMIT ? hit.m_eval : evaluate_node(ply);
    n.m_eval = CORRECTION::corrected(raw_eval, CORRECTION::correction(correction_slots(ply)));
    stand_pat = n.m_eval;
    if (tt_hit && tt_score > -MATE_BOUND && tt_score < MATE_BOUND &&
        (hit.m_bound & (tt_score > stand_pat ? BOUND_LOWER : BOUND_UPPER)))
      stand_pat = tt_score;
    if (stand_pat >= beta) return stand_pat;
    if (stand_pat > alpha) alpha = stand_pat;
    best = stand_pat;
  } else {
    n.m_eval = EVAL_NONE;
  }

  // 2. Captures and promotions that do not lose material; every evasion when in check. A capture
  //    is passed over when even winning its victim cannot lift the score to alpha, or when the
  //    score is that far below alpha and the exchange wins nothing; once an evasion has kept us
  //    from being mated, the quiet evasions are passed over. Equal trades chained through a crowded
  //    board are what let this search explode; these bounds are what keep it small.
  const MOVE tt_move = tt_hit ? hit.m_move : MOVE();
  MOVE_PICKER picker = in_check ? MOVE_PICKER(board, tt_move, MOVE(), MOVE(), MOVE(), nullptr, nullptr, nullptr)
                                 : MOVE_PICKER(board, tt_move);
  const int futility_base = in_check ? -INF : stand_pat + QS_FUTILITY_MARGIN;
  MOVE best_move = MOVE();
  int tried = 0, picked = 0;
  for (MOVE m; !(m = picker.next(in_check && best > -MATE_BOUND)).empty();) {
    if (!in_check) {
      if (!m.promotion()) {
        const int victim = board.enemy_bb()[m.to()] ? SEE_VALUE[board.get_piece(m.to())] : 0;
        if (futility_base + victim <= alpha) {
          best = std::max(best, futility_base + victim);
          continue;
        }
        if (futility_base <= alpha && !see_at_least(board, m, 1)) {
          best = std::max(best, futility_base);
          continue;
        }
      }
      if (picker.stage_of_last() == MOVE_PICKER::TT_MOVE && !see_at_least(board, m, 0)) continue;
    } else if (best > -MATE_BOUND &&
               (!is_noisy(board, m) || picker.stage_of_last() == MOVE_PICKER::BAD_CAPTURES)) {
      continue;
    }
    if (!make_child(ply, m)) continue;
    // Beyond the first two, only checks, recaptures and promotions; deep in the search only the
    // last two.
    if (!in_check && ++picked > (qdepth < QS_FULL_PLIES ? 2 : 0) &&
        !(m_stack[ply + 1].m_in_check && qdepth < QS_CHECK_PLIES) && !m.promotion() &&
        !(!n.m_move.empty() && m.to() == (n.m_move.to() ^ 56u)))
      continue;
    ++tried;
    const int score = -qsearch(ply + 1, -beta, -alpha, qdepth + 1);
    if (m_stopped) return 0;
    if (score > best) {
      best = score;
      if (score > alpha) {
        alpha = score;
        best_move = m;
        if (score >= beta) break;
      }
    }
  }
  if (in_check && tried == 0) return -MATE + ply;
  const BOUND bound = best >= beta ? BOUND_LOWER : BOUND_UPPER;
  m_tt->store(n.m_key, 0, bound, best_move, score_to_tt(best, ply), raw_eval == EVAL_NONE ? 0 : raw_eval);
  return best;
}

void WORKER::report(int depth, const PV_LINE* lines, int count) {
  if (!m_shared->m_sink || !*m_shared->m_sink) return;
  const BOARD& root = m_shared->m_root;
  for (int i = 0; i < count; ++i) {
    const PV_LINE& line = lines[i];
    SEARCH_REPORT r;
    r.m_depth = depth;
    r.m_seldepth = m_seldepth;
    r.m_multipv = count > 1 || m_shared->m_multipv > 1 ? i + 1 : 0;
    r.m_bound = SEARCH_REPORT::EXACT;
    r.m_units_per_pawn = 100;
    r.m_hashfull = m_tt->hashfull();
    r.m_complete = true;
    r.m_score = line.m_score;
    if (line.m_score >= MATE_BOUND) r.m_mate = (MATE - line.m_score + 1) / 2;
    else if (line.m_score <= -MATE_BOUND) r.m_mate = -(MATE + line.m_score) / 2;
    r.m_nodes = m_shared->total_nodes();
    r.m_elapsed_ms = m_shared->m_time.elapsed_ms();
    r.m_black_at_root = root.m_color == D;
    r.m_pv_length = legal_prefix(root, line.m_moves, std::min(line.m_length, MAX_PV_LENGTH));
    std::copy(line.m_moves, line.m_moves + r.m_pv_length, r.m_pv);
    (*m_shared->m_sink)(r);
  }
}

void WORKER::run(SEARCH_SHARED& shared) {
  m_shared = &shared;
  m_tt = shared.m_tt;
  m_stopped = false;
  m_completed_depth = 0;
  m_best = PV_LINE();
  m_line_count = 0;
  m_nodes.store(0, std::memory_order_relaxed);
  m_node_base = 0;
  m_seldepth = 0;
  const SEARCH_LIMITS& limits = *shared.m_limits;
  m_pondering = m_id == 0 && limits.m_ponder && limits.m_ponder->load();
  const bool main = m_id == 0;

  // 1. The root node and the keys of the game before it.
  m_history_length = static_cast<unsigned>(shared.m_history_keys.size());
  m_keys.assign(shared.m_history_keys.begin(), shared.m_history_keys.end());
  m_keys.resize(m_history_length + MAX_PLY + 4);
  NODE& root = m_stack[0];
  root.m_board = shared.m_root;
  root.m_key = key_of(root.m_board);
  root.m_parts = part_keys_of(root.m_board);
  root.m_halfmove = shared.m_halfmove_clock;
  root.m_plies_from_null = shared.m_halfmove_clock;
  root.m_piece_to = PIECE_TO_COUNT;
  root.m_move = MOVE();
  root.m_in_check = root.m_board.king_attacked();
  root.m_eval = EVAL_NONE;
  root.m_double_extensions = 0;
  m_keys[m_history_length] = root.m_key;
  m_nnue.bind(shared.m_net);
  if (m_nnue.net()) m_nnue.set_root(root.m_board);

  const int line_count = main ? std::min<int>(shared.m_multipv, static_cast<int>(shared.m_root_moves.size())) : 1;
  PV_LINE lines[MAX_LINES];
  int previous_scores[MAX_LINES] = {};
  int stable = 0;
  MOVE previous_best = MOVE();
  int previous_score = 0;
  // Helpers start one ply deeper every other thread, so that the threads spread over two depths.
  for (int depth = 1 + (m_id & 1); depth <= shared.m_max_depth || (main && m_pondering); ++depth) {
    if (depth > MAX_PLY - 8) break;
    m_root_depth = depth;
    m_excluded_count = 0;
    std::fill(m_root_effort, m_root_effort + ROOT_EFFORT_MASK + 1, 0);
    const std::uint64_t iteration_start = m_nodes.load(std::memory_order_relaxed);
    // 2. One aspiration search per MultiPV line, each excluding the lines found before it.
    for (int k = 0; k < line_count; ++k) {
      int delta = 15;
      int alpha = -INF, beta = INF;
      if (depth >= 5 && previous_scores[k] > -MATE_BOUND && previous_scores[k] < MATE_BOUND) {
        alpha = previous_scores[k] - delta;
        beta = previous_scores[k] + delta;
      }
      int score;
      for (;;) {
        score = search(0, depth, alpha, beta, false);
        if (m_stopped) break;
        if (score <= alpha) {
          beta = (alpha + beta) / 2;
          alpha = std::max(score - delta, -INF);
        } else if (score >= beta) {
          beta = std::min(score + delta, INF);
        } else {
          break;
        }
        delta += delta / 2 + 5;
        if (delta > 600) alpha = -INF, beta = INF;
      }
      if (m_stopped) break;
      lines[k].m_score = score;
      lines[k].m_length = m_pv_length[0];
      std::copy(m_pv[0], m_pv[0] + m_pv_length[0], lines[k].m_moves);
      previous_scores[k] = score;
      if (lines[k].m_length > 0) m_excluded[m_excluded_count++] = lines[k].m_moves[0];
    }
    if (m_stopped) break;
    // Lines later in a MultiPV search may score above earlier ones (the table changed): sort them.
    // The root's entry holds the first line searched; when a later one comes out best, it takes
    // the entry over (the static evaluation there kept).
    const MOVE first_searched = lines[0].m_length > 0 ? lines[0].m_moves[0] : MOVE();
    std::stable_sort(lines, lines + line_count, [](const PV_LINE& a, const PV_LINE& b) { return a.m_score > b.m_score; });
    if (lines[0].m_length > 0 && lines[0].m_moves[0] != first_searched) {
      TT_HIT hit;
      const int eval = m_tt->probe(root.m_key, hit) ? hit.m_eval : 0;
      m_tt->store(root.m_key, depth, BOUND_EXACT, lines[0].m_moves[0], score_to_tt(lines[0].m_score, 0), eval);
    }
    m_completed_depth = depth;
    m_best = lines[0];
    if (!main) continue;
    std::copy(lines, lines + line_count, m_lines);
    m_line_count = line_count;

    // 3. The main thread reports and decides whether to go on.
    report(depth, lines, line_count);
    const MOVE best = m_best.m_length > 0 ? m_best.m_moves[0] : MOVE();
    stable = best == previous_best ? stable + 1 : 0;
    const int drop = depth > 1 ? previous_score - m_best.m_score : 0;
    // The best move's share of this iteration's nodes, per mille.
    const std::uint64_t spent = m_nodes.load(std::memory_order_relaxed) - iteration_start;
    const int best_permille =
        spent == 0 || best.empty() ? 1000 : static_cast<int>(m_root_effort[best.m_word & ROOT_EFFORT_MASK] * 1000 / spent);
    previous_best = best;
    previous_score = m_best.m_score;
    if (limits.m_stop && limits.m_stop->load()) break;
    if (m_pondering && !limits.m_ponder->load()) {
      m_pondering = false;
      shared.m_time.restart();
      m_node_base = shared.total_nodes();
    }
    if (m_pondering) continue;
    if (depth >= shared.m_max_depth) break;
    const int plies_to_mate = MATE - std::abs(m_best.m_score);
    if (std::abs(m_best.m_score) >= MATE_BOUND && depth >= 2 * plies_to_mate + 8 && !limits.m_infinite) break;
    if (depth >= std::max(limits.m_min_depth, 1) && shared.m_time.soft_expired(stable, drop, best_permille)) break;
    if (shared.m_root_moves.size() == 1 && shared.m_time.timed()) break;
    if (limits.m_nodes > 0 && shared.total_nodes() - m_node_base >= limits.m_nodes) break;
    if (shared.m_soft_nodes > 0 && shared.total_nodes() - m_node_base >= shared.m_soft_nodes) break;
  }
}

}  // namespace full
