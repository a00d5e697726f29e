/*
 * Applies option settings and runs searches over state that outlives each call: one transposition
 * table, a list of workers and a pointer to the network in use. Each search gathers pointers to
 * that state, the limits and the root moves in a SEARCH_SHARED on its own stack, lets the workers
 * run on it, then turns one worker's line into a move and a ponder move. The table fills in when
 * the line gives no usable move or no reply. Anything that replaces the network must also clear
 * the table.
 */
#include "full/full_engine.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "full/embedded_net.h"
#include "full/evaluate.h"
#include "full/move_picker.h"
#include "full/threads.h"
#include "full/wdl.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "search/engine_options.h"

namespace full {

namespace {

// A whole decimal number within [low, high]; false for anything else.
bool parse_int(const std::string& text, long low, long high, long& value) {
  // Nine digits at most keep v at or below 999999999, which fits a 32-bit long, so the loop cannot
  // overflow. A sign or a space fails the digit test; leading zeros pass, so "007" gives 7.
  if (text.empty() || text.size() > 9) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

}  // namespace

FULL_ENGINE::FULL_ENGINE() : m_net(embedded_network()) {
  m_tt.resize(DEFAULT_HASH_MB);
  m_workers.emplace_back(new WORKER(0));
}

// Resetting the search count with the table and histories makes the seeds of a level's choices
// repeat from game to game.
void FULL_ENGINE::new_game() {
  m_tt.clear();
  m_searches = 0;
  for (auto& w : m_workers) w->new_game();
}

// The result tells whether the name is known, not whether the value was accepted: a bad value
// returns true, with the reason in message and the old setting kept.
bool FULL_ENGINE::set_option(const std::string& name, const std::string& value, std::string& message) {
  long v = 0;
  if (name == engine_option::HASH) {
    if (!parse_int(value, 1, MAX_HASH_MB, v)) {
      message = "Hash must be a number of MB from 1 to " + std::to_string(MAX_HASH_MB);
      return true;
    }
    // Asking for the current size skips the resize altogether.
    if (static_cast<std::size_t>(v) != m_tt.size_mb() && !m_tt.resize(static_cast<std::size_t>(v)))
      message = "cannot allocate " + value + " MB of hash; keeping " + std::to_string(m_tt.size_mb()) + " MB";
    return true;
  }
  if (name == engine_option::CLEAR_HASH) {
    m_tt.clear();
    return true;
  }
  if (name == engine_option::THREADS) {
    // Workers leave and join at the back, so those that stay keep their histories and their index
    // equals their position: going from 1 to 3 threads adds workers 1 and 2. The minimum of 1
    // keeps worker 0 alive.
    if (!parse_int(value, 1, MAX_THREADS, v)) {
      message = "Threads must be a number from 1 to " + std::to_string(MAX_THREADS);
      return true;
    }
    while (static_cast<long>(m_workers.size()) > v) m_workers.pop_back();
    while (static_cast<long>(m_workers.size()) < v) m_workers.emplace_back(new WORKER(static_cast<int>(m_workers.size())));
    return true;
  }
  if (name == engine_option::MULTI_PV) {
    if (!parse_int(value, 1, MAX_MULTI_PV, v)) {
      message = "MultiPV must be a number from 1 to " + std::to_string(MAX_MULTI_PV);
      return true;
    }
    m_multipv = static_cast<int>(v);
    return true;
  }
  if (name == engine_option::EVAL_FILE) return set_eval_file(value, message);
  if (name == engine_option::LIMIT_STRENGTH) {
    if (value != "true" && value != "false") message = "UCI_LimitStrength must be true or false";
    else m_limit_strength = value == "true";
    return true;
  }
  if (name == engine_option::ELO) {
    if (!parse_int(value, STRENGTH_LEVEL::MIN_ELO, STRENGTH_LEVEL::MAX_ELO, v)) {
      message = "UCI_Elo must be a number from " + std::to_string(STRENGTH_LEVEL::MIN_ELO) + " to " +
                std::to_string(STRENGTH_LEVEL::MAX_ELO);
      return true;
    }
    m_elo = static_cast<int>(v);
    return true;
  }
  return false;
}

std::string FULL_ENGINE::evaluation_name() const {
  if (!m_net) return "the hand-written evaluation";
  return "the network " + m_net->describe() + " (" + m_net->kernels().m_name + " path)";
}

int FULL_ENGINE::static_evaluation(const BOARD& board) const {
  if (m_net) {
    std::vector<std::int16_t> scratch(2 * m_net->hidden());
    return m_net->evaluate(board, scratch.data());
  }
  // The cache has 16384 entries of 24 bytes, about 393 KB, hence the heap rather than the stack.
  const std::unique_ptr<PAWN_CACHE> cache(new PAWN_CACHE());
  return evaluate(board, *cache);
}

bool FULL_ENGINE::set_eval_file(const std::string& path, std::string& message) {
  const NNUE_NET* before = m_net;
  if (path.empty()) {
    m_loaded.reset();
    m_net = embedded_network();
    message = std::string("EvalFile: ") + (m_net ? "the embedded network, " : "no embedded network: ") + evaluation_name();
  } else {
    std::string error;
    // Loading into a local first means a failure leaves both m_loaded and m_net as they were.
    std::unique_ptr<NNUE_NET> net = NNUE_NET::from_file(path, error);
    if (!net) {
      message = "EvalFile " + path + ": " + error + "; keeping " + evaluation_name();
      return true;
    }
    m_loaded = std::move(net);
    m_net = m_loaded.get();
    message = "EvalFile " + path + ": " + evaluation_name();
  }
  // A new network is allocated while the old one is still held, so their addresses differ and
  // comparing pointers detects each load, even of the same file. Choosing the embedded network
  // when it is already in use keeps the table.
  if (m_net != before) m_tt.clear();
  return true;
}

SEARCH_RESULT FULL_ENGINE::search(const SEARCH_TASK& task, const SEARCH_LIMITS& given, const SEARCH_REPORT_SINK& sink) {
  ++m_searches;
  // 0. A strength level searches within its own budgets as well as the given ones.
  const bool at_level = m_limit_strength && STRENGTH_LEVEL::weakens(m_elo) && !given.m_infinite;
  const LEVEL_PARAMS level = at_level ? STRENGTH_LEVEL::params(m_elo) : LEVEL_PARAMS();
  SEARCH_LIMITS level_limits;
  if (at_level) {
    level_limits = given;
    // The level's budget ends iterations; well beyond it, the search stops inside one (the answer
    // then comes from the last completed iteration). The first iteration always fits.
    const std::uint64_t hard = std::max<std::uint64_t>(3 * level.m_nodes, 4000);
    // A given node limit of 0 means none. With a level budget of 1000, hard is 4000 (3000 is under
    // the floor); with 5000 it is 15000, and a given limit of 10000 would then win.
    level_limits.m_nodes = given.m_nodes > 0 ? std::min(given.m_nodes, hard) : hard;
    level_limits.m_ponder = nullptr;
  }
  // shared keeps a pointer to these limits, so level_limits is declared at function scope to
  // outlive the search.
  const SEARCH_LIMITS& limits = at_level ? level_limits : given;
  SEARCH_SHARED shared;
  shared.m_time.start(limits);
  shared.m_tt = &m_tt;
  shared.m_net = m_net;
  shared.m_limits = &limits;
  shared.m_sink = &sink;
  shared.m_root = task.m_root;
  shared.m_halfmove_clock = std::max(task.m_halfmove_clock, 0);
  // A level may need more lines than the user asked for: MultiPV 1 with 4 candidates searches 4.
  shared.m_multipv = at_level ? std::min(std::max(m_multipv, level.m_candidates), MAX_MULTI_PV) : m_multipv;
  shared.m_soft_nodes = level.m_nodes;
  // 1. The root's legal moves, narrowed to the requested ones when any of them is legal.
  {
    std::unique_ptr<MOVE_MAKER> maker(new MOVE_MAKER(task.m_root));
    for (unsigned i = 0; i < maker->m_count; ++i) {
      const MOVE m = maker->move(i);
      // Walking the generated moves rather than the requested ones drops illegal requests and
      // repeats, and keeps the generator's order.
      if (std::find(limits.m_root_moves.begin(), limits.m_root_moves.end(), m) != limits.m_root_moves.end())
        shared.m_root_moves.push_back(m);
    }
    if (shared.m_root_moves.empty())
      for (unsigned i = 0; i < maker->m_count; ++i) shared.m_root_moves.push_back(maker->move(i));
  }
  // Cleared before the early return, so a root without legal moves reports 0 nodes and depth 0
  // instead of the previous search's figures.
  m_last_nodes = 0;
  m_last_depth = 0;
  if (shared.m_root_moves.empty()) return SEARCH_RESULT();
  shared.m_history_keys.reserve(task.m_history.size());
  for (const BOARD& b : task.m_history) shared.m_history_keys.push_back(key_of(b));
  const bool capped = !limits.m_infinite && limits.m_max_depth > 0;
  // The ceiling is 128 - 8 = 120 plies: a requested depth of 200 becomes 120, and an infinite
  // search ignores the requested depth. A level's cap can then only lower it.
  shared.m_max_depth = capped ? std::min(limits.m_max_depth, MAX_PLY - 8) : MAX_PLY - 8;
  if (level.m_max_depth > 0) shared.m_max_depth = std::min(shared.m_max_depth, level.m_max_depth);
  m_tt.new_search();

  // 2. Search, then answer from the chosen worker's line (at a level: the line the level chooses
  //    among the candidates of the last completed iteration, searched by the main worker alone).
  const WORKER& answer = run_lazy_smp(m_workers, shared, at_level ? 1 : m_workers.size());
  m_last_nodes = shared.total_nodes();
  m_last_depth = answer.m_completed_depth;
  SEARCH_RESULT result;
  const PV_LINE* chosen = &answer.m_best;
  if (at_level && answer.m_line_count > 0) {
    // MultiPV may exceed the level's candidates; the extra lines are searched but not chosen from.
    const int count = std::min(answer.m_line_count, level.m_candidates);
    int scores[WORKER::MAX_LINES];
    for (int i = 0; i < count; ++i) scores[i] = answer.m_lines[i].m_score;
    // The search count varies the seed when the same root is searched again; the product simply
    // wraps at 64 bits.
    const std::uint64_t seed = key_of(task.m_root) ^ (m_searches * 0x9E3779B97F4A7C15ull);
    chosen = &answer.m_lines[STRENGTH_LEVEL::choose(level, scores, count, wdl_material(task.m_root), WDL_MODEL(), seed)];
  }
  const PV_LINE& line = *chosen;
  // Nothing beyond length is read from the line. The first move must also be among the root moves,
  // since a legal move may lie outside the requested ones.
  const int length = legal_prefix(task.m_root, line.m_moves, line.m_length);
  if (length > 0 && std::find(shared.m_root_moves.begin(), shared.m_root_moves.end(), line.m_moves[0]) !=
                        shared.m_root_moves.end()) {
    result.m_move = line.m_moves[0];
    if (length > 1) result.m_ponder = line.m_moves[1];
  } else {
    // Stopped before any root move completed: the table's move when it is one of the root moves
    // (from an earlier search of this position), else the first of them.
    result.m_move = shared.m_root_moves[0];
    TT_HIT hit;
    // The membership test also guards against a table move that does not belong to this position,
    // as keys can collide.
    if (m_tt.probe(key_of(task.m_root), hit) &&
        std::find(shared.m_root_moves.begin(), shared.m_root_moves.end(), hit.m_move) != shared.m_root_moves.end())
      result.m_move = hit.m_move;
  }
  // 3. Without a reply in the line, the table may know one.
  if (result.m_ponder.empty()) {
    // The board is reflected because keys and moves are relative to the side to move, here the
    // opponent. The table's move is tested for pseudo-legality before it is made, then dropped if
    // it leaves the replier's own king attacked; m_ponder then stays empty.
    BOARD after;
    task.m_root.make_move(after, result.m_move);
    after.reflect_in_place();
    TT_HIT hit;
    if (m_tt.probe(key_of(after), hit) && is_pseudo_legal(after, hit.m_move)) {
      BOARD reply;
      after.make_move(reply, hit.m_move);
      if (!reply.king_attacked()) result.m_ponder = hit.m_move;
    }
  }
  return result;
}

}  // namespace full
