#include "tools/datagen/self_play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "full/evaluate.h"
#include "full/full_engine.h"
#include "movegen/move_maker.h"
#include "tools/common/training_data.h"
#include "tools/common/training_record.h"
#include "tools/datagen/chess960_start.h"
#include "tools/datagen/evaluation_choice.h"
#include "tools/datagen/record_file.h"
#include "tools/datagen/quiet_leaf.h"

namespace zk_tools {

namespace {

// SplitMix64: the state advances by a fixed odd step and the output is a mix of it, so even
// neighbouring seeds give unrelated streams. below needs n > 0.
struct RNG {
  std::uint64_t m_state;
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

BOARD start_board() {
  BOARD b;
  std::string rest;
  b.read_fen(START_FEN, rest);
  return b;
}

// Kings alone, or kings and one minor piece.
bool bare_material(const BOARD& b) {
  if (b.m_piece_bb[P].m_bb | b.m_piece_bb[R].m_bb | b.m_piece_bb[Q].m_bb) return false;
  return BB(b.m_piece_bb[B].m_bb | b.m_piece_bb[N].m_bb).popcnt() <= 1;
}

constexpr int ADJUDICATE_WIN_CP = 1000, ADJUDICATE_WIN_PLIES = 8;
constexpr int ADJUDICATE_DRAW_CP = 8, ADJUDICATE_DRAW_PLIES = 20, ADJUDICATE_DRAW_FROM = 120;
constexpr int MAX_GAME_PLIES = 600;
constexpr int MAX_QUIET_CP = 1000;

// The start position (with chess960, one of the 960 at random) plus 8 to 10 random legal plies that
// leave the side to move a legal move.
BOARD random_opening(RNG& rng, int& plies, bool chess960 = false) {
  for (;;) {
    BOARD board = chess960 ? chess960_board(rng.below(CHESS960_POSITIONS)) : start_board();
    plies = 8 + static_cast<int>(rng.below(3));
    bool ok = true;
    for (int i = 0; i < plies && ok; ++i) {
      const MOVE_MAKER legal(board);
      if (!legal.m_count) ok = false;
      else board = legal.board(rng.below(legal.m_count));
    }
    if (ok && MOVE_MAKER(board).m_count) return board;
  }
}

// The end of a game by the rules (mate, stalemate, fifty moves, threefold repetition, bare
// material, the ply limit) before the side to move moves: White's score, or -1 when it goes on.
double game_over(const BOARD& board, const MOVE_MAKER& legal, const SEARCH_TASK& task, int ply) {
  if (!legal.m_count) {
    const double stm_white = board.m_color == L ? 1.0 : 0.0;  // White's score if the side to move wins
    return board.king_attacked() ? 1.0 - stm_white : 0.5;
  }
  int repetitions = 0;
  for (const BOARD& h : task.m_history) repetitions += h == board;
  if (task.m_halfmove_clock >= 100 || repetitions >= 2 || bare_material(board) || ply >= MAX_GAME_PLIES) return 0.5;
  return -1;
}

// Adjudication on the searches' scores, from White's side: a win held for eight plies, a dead draw
// after ply 120.
struct ADJUDICATOR {
  int m_win_streak = 0, m_win_sign = 0, m_draw_streak = 0;
  // White's score once adjudicated, -1 otherwise.
  double update(int white_score, int ply) {
    const int sign = white_score >= ADJUDICATE_WIN_CP ? 1 : white_score <= -ADJUDICATE_WIN_CP ? -1 : 0;
    m_win_streak = sign != 0 && sign == m_win_sign ? m_win_streak + 1 : (sign != 0 ? 1 : 0);
    m_win_sign = sign;
    if (m_win_streak >= ADJUDICATE_WIN_PLIES) return sign > 0 ? 1.0 : 0.0;
    m_draw_streak = std::abs(white_score) <= ADJUDICATE_DRAW_CP ? m_draw_streak + 1 : 0;
    if (ply >= ADJUDICATE_DRAW_FROM && m_draw_streak >= ADJUDICATE_DRAW_PLIES) return 0.5;
    return -1;
  }
};

// The half-move clock after m.
int next_halfmove(const BOARD& board, MOVE m, int halfmove) {
  const bool resets = board.ally_piece_bb(P)[m.from()] || board.enemy_bb()[m.to()];
  return resets ? 0 : halfmove + 1;
}

// How every move of a game is searched and its score read.
struct MOVE_SEARCH {
  std::uint64_t m_soft_nodes = 0;  // no new iteration once a search has spent this many; 0: none
  std::uint64_t m_hard_nodes = 0;  // the search stops inside an iteration here
  // true: the score is that of the last completed iteration (principal line), and a search that
  // completes none loses the game; false: that of the last report of any kind, 0 without one.
  bool m_completed_only = true;
};

// A search's answer and score (side to move; a mate as +-MATE_SCORE).
constexpr int MATE_SCORE = 30000;
struct SEARCHED {
  MOVE m_move{};
  bool m_reported = false;
  bool m_mate = false;
  int m_score = 0;
};

SEARCHED search_move(ENGINE& engine, const SEARCH_TASK& task, const MOVE_SEARCH& how, std::atomic<bool>* stop) {
  std::atomic<bool> search_stop{false};
  SEARCH_LIMITS limits;
  limits.m_nodes = how.m_hard_nodes;
  limits.m_stop = &search_stop;
  SEARCH_REPORT last;
  bool reported = false;
  const SEARCH_RESULT answer = engine.search(task, limits, [&](const SEARCH_REPORT& r) {
    if (stop && stop->load()) search_stop = true;
    if (how.m_completed_only && (!r.m_complete || r.m_multipv > 1)) return;
    last = r;
    reported = true;
    if (how.m_soft_nodes && r.m_complete && r.m_multipv <= 1 && r.m_nodes >= how.m_soft_nodes) search_stop = true;
  });
  SEARCHED out;
  out.m_move = answer.m_move;
  out.m_reported = reported;
  out.m_mate = reported && last.m_mate != 0;
  out.m_score = !reported ? 0 : out.m_mate ? (last.m_mate > 0 ? MATE_SCORE : -MATE_SCORE) : last.score_cp();
  return out;
}

// A position of a game as its search saw it, before the move chosen is played.
struct PLY_SEEN {
  const BOARD& m_board;
  MOVE m_move;
  int m_ply;          // counted from the position the game was played from
  int m_halfmove;     // the half-move clock there
  bool m_mate;
  int m_score;        // side to move's view
  int m_white_score;  // White's
};

// How a game played by play_on ended: by the rules or an adjudication (m_result White's score), cut
// off by the caller's on_ply, or lost (stopped, or a search gave no legal answer or, with
// m_completed_only, no score): a lost game is not to be written.
enum class GAME_END { OVER, CUT, LOST };

// The one game loop: plays the game from board (a new game for the engine, no history, half-move
// clock 0) until it ends by the rules or an adjudication, searching every move as `how` says.
// on_ply(const PLY_SEEN&) sees each position searched, before the adjudication looks at its score,
// and ends the game there (CUT) by returning false. plies: the moves played.
template <class ON_PLY>
GAME_END play_on(ENGINE& engine, BOARD board, const MOVE_SEARCH& how, std::atomic<bool>* stop, ON_PLY&& on_ply,
                 double& result, int& plies) {
  engine.new_game();
  SEARCH_TASK task;
  task.m_halfmove_clock = 0;
  ADJUDICATOR adjudicator;
  plies = 0;
  for (int ply = 0;; ++ply) {
    const MOVE_MAKER legal(board);
    result = game_over(board, legal, task, ply);
    if (result >= 0) return GAME_END::OVER;

    task.m_root = board;
    const SEARCHED s = search_move(engine, task, how, stop);
    if (stop && stop->load()) return GAME_END::LOST;
    const unsigned index = legal.index_of(s.m_move);
    if (index == legal.m_count || (how.m_completed_only && !s.m_reported)) return GAME_END::LOST;

    const int white_score = board.m_color == L ? s.m_score : -s.m_score;
    if (!on_ply(PLY_SEEN{board, s.m_move, ply, task.m_halfmove_clock, s.m_mate, s.m_score, white_score}))
      return GAME_END::CUT;
    result = adjudicator.update(white_score, ply);
    if (result >= 0) return GAME_END::OVER;

    task.m_halfmove_clock = next_halfmove(board, s.m_move, task.m_halfmove_clock);
    task.m_history.push_back(board);
    board = legal.board(index);
    plies = ply + 1;
  }
}

RNG game_rng(std::uint64_t seed, std::uint64_t n) {
  return RNG{seed * 0xD1B54A32D192ED03ULL ^ (n + 1) * 0x8CB92BA72F3D8DD7ULL};
}

MOVE_SEARCH scored_move_search(const SCORED_GAME_LIMITS& limits) {
  MOVE_SEARCH how;
  how.m_soft_nodes = limits.m_soft_nodes;
  how.m_hard_nodes = limits.m_hard_nodes ? limits.m_hard_nodes : 4 * limits.m_soft_nodes;
  how.m_completed_only = true;
  return how;
}

// play_scored_game; with opening, its opening alone: the first search that accepts an opening cuts
// the game there and fills *opening (the game's m_complete then, no positions).
SCORED_GAME scored_game(ENGINE& engine, std::uint64_t seed, std::uint64_t n, const SCORED_GAME_LIMITS& limits,
                        std::atomic<bool>* stop, SCORED_OPENING* opening) {
  SCORED_GAME game;
  RNG rng = game_rng(seed, n);
  const MOVE_SEARCH how = scored_move_search(limits);
  // Whether the game starts from a Chess960 position: a stream of its own, so that the openings'
  // stream stays the same.
  bool chess960 = false;
  if (limits.m_chess960_percent > 0) {
    RNG pick{rng.m_state ^ 0x6A09E667F3BCC909ULL};
    chess960 = static_cast<int>(pick.below(100)) < limits.m_chess960_percent;
  }

  for (;;) {
    int opening_plies = 0;
    const BOARD start = random_opening(rng, opening_plies, chess960);
    game.m_positions.clear();
    bool dropped = false;
    double result = -1;
    int plies = 0;
    const GAME_END end = play_on(engine, start, how, stop, [&](const PLY_SEEN& p) {
      // The first search checks the opening: one far from level is played no further.
      if (p.m_ply == 0 && (p.m_mate || std::abs(p.m_score) > limits.m_opening_cp)) {
        dropped = true;
        return false;
      }
      if (p.m_ply == 0 && opening) {
        *opening = SCORED_OPENING{start, opening_plies, p.m_score, game.m_openings_dropped, true};
        return false;
      }
      const MOVE m = p.m_move;
      const BOARD& board = p.m_board;
      const bool pawn = board.ally_piece_bb(P)[m.from()];
      const bool capture = board.enemy_bb()[m.to()] || (pawn && m.from().col() != m.to().col());
      const bool promotion = pawn && m.to().row() == 7;
      if (!p.m_mate && !capture && !promotion && !board.king_attacked()) {
        const int game_ply = opening_plies + p.m_ply;
        game.m_positions.push_back(SCORED_POSITION{board, p.m_white_score, 1 + game_ply / 2, p.m_halfmove});
      }
      return true;
    }, result, plies);
    if (end == GAME_END::LOST) return game;
    if (dropped) {
      game.m_openings_dropped += 1;
      continue;
    }
    game.m_plies = opening_plies + plies;
    game.m_result = end == GAME_END::OVER ? result : 0.5;
    game.m_complete = true;
    return game;
  }
}

}  // namespace

GAME_RECORD play_game(ENGINE& engine, std::uint64_t seed, std::uint64_t n, std::uint64_t nodes, int keep,
                      std::atomic<bool>* stop) {
  GAME_RECORD record;
  RNG rng = game_rng(seed, n);

  // 1. The opening.
  int opening_plies = 0;
  const BOARD opening = random_opening(rng, opening_plies);

  // 2. The game: every search at a fixed node budget, its score the last report's.
  MOVE_SEARCH how;
  how.m_hard_nodes = nodes;
  how.m_completed_only = false;
  std::vector<BOARD> candidates;
  bool mate_seen = false;
  double result = -1;
  const GAME_END end = play_on(engine, opening, how, stop, [&](const PLY_SEEN& p) {
    if (p.m_mate) mate_seen = true;
    if (!mate_seen) candidates.push_back(p.m_board);
    return true;
  }, result, record.m_plies);
  if (end != GAME_END::OVER) return record;

  // 3. Up to `keep` of the candidates at random, in game order, each replaced by its quiet leaf.
  const unsigned take = std::min<unsigned>(static_cast<unsigned>(keep), static_cast<unsigned>(candidates.size()));
  std::vector<unsigned> order(candidates.size());
  for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
  for (unsigned i = 0; i < take; ++i) std::swap(order[i], order[i + rng.below(static_cast<unsigned>(order.size()) - i)]);
  order.resize(take);
  std::sort(order.begin(), order.end());
  static thread_local full::PAWN_CACHE cache;
  for (unsigned i : order) {
    const BOARD& b = candidates[i];
    if (b.king_attacked()) continue;
    BOARD leaf;
    quiet_leaf(b, leaf, cache);
    if (leaf.king_attacked()) continue;
    const int eval = full::evaluate(leaf, cache);
    if (eval > MAX_QUIET_CP || eval < -MAX_QUIET_CP) continue;
    record.m_positions.push_back(leaf);
  }
  record.m_result = result;
  record.m_complete = true;
  return record;
}

SCORED_GAME play_scored_game(ENGINE& engine, std::uint64_t seed, std::uint64_t n, const SCORED_GAME_LIMITS& limits,
                             std::atomic<bool>* stop) {
  return scored_game(engine, seed, n, limits, stop, nullptr);
}

SCORED_OPENING scored_game_opening(ENGINE& engine, std::uint64_t seed, std::uint64_t n,
                                   const SCORED_GAME_LIMITS& limits, std::atomic<bool>* stop) {
  SCORED_OPENING opening;
  scored_game(engine, seed, n, limits, stop, &opening);
  return opening;
}

bool first_search_score(ENGINE& engine, const BOARD& board, std::uint64_t soft_nodes, std::uint64_t hard_nodes,
                        std::atomic<bool>* stop, int& score, bool& mate) {
  SCORED_GAME_LIMITS limits;
  limits.m_soft_nodes = soft_nodes;
  limits.m_hard_nodes = hard_nodes;
  engine.new_game();
  SEARCH_TASK task;
  task.m_root = board;
  const SEARCHED s = search_move(engine, task, scored_move_search(limits), stop);
  const MOVE_MAKER legal(board);
  if ((stop && stop->load()) || !s.m_reported || legal.index_of(s.m_move) == legal.m_count) return false;
  score = s.m_score;
  mate = s.m_mate;
  return true;
}

namespace {

// Cuts a partial last line off the file and finds, for the seed, the highest game number and the
// number of positions there. False when the file exists but cannot be read or repaired.
bool scan_existing(const std::string& path, std::uint64_t seed, std::uint64_t& next_game, std::uint64_t& positions) {
  next_game = 0;
  positions = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;  // a new file
  std::string line;
  std::uint64_t good_bytes = 0, bytes = 0;
  // The dash is part of the prefix, so seed 1 does not match the token 12-3.
  const std::string prefix = std::to_string(seed) + "-";
  while (std::getline(in, line)) {
    bytes += line.size();
    // getline reaches the end of the file here only when the last line lacks its newline. Its
    // bytes are then in bytes but not in good_bytes: 180 bytes of full lines and a 25-byte rest
    // give 205 against 180, which triggers the cut below.
    if (in.eof()) break;  // no newline: a cut-off line
    bytes += 1;
    good_bytes = bytes;
    if (line.empty() || line[0] == '#') continue;
    ++positions;
    const std::size_t sp = line.rfind(' ');
    if (sp == std::string::npos) continue;
    const std::string token = line.substr(sp + 1);
    if (token.compare(0, prefix.size(), prefix) != 0) continue;
    const std::uint64_t n = std::strtoull(token.c_str() + prefix.size(), nullptr, 10);
    // With seed 7, a highest token of 7-41 makes the run go on from game 42.
    next_game = std::max(next_game, n + 1);
  }
  in.close();
  if (good_bytes != bytes) {
    std::ifstream whole(path, std::ios::binary);
    std::string keep(good_bytes, '\0');
    whole.read(&keep[0], static_cast<std::streamsize>(good_bytes));
    whole.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(keep.data(), static_cast<std::streamsize>(keep.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace

namespace {

// The settings a records file keeps (self_play.h), evaluation the text naming what evaluates.
std::map<std::string, std::string> run_settings(const DATAGEN_OPTIONS& options, const std::string& evaluation) {
  const std::uint64_t hard = options.m_hard_nodes ? options.m_hard_nodes : 4 * options.m_nodes;
  return {{"run", std::to_string(options.m_run)},
          {"nodes", std::to_string(options.m_nodes)},
          {"hard-nodes", std::to_string(hard)},
          {"opening-cp", std::to_string(options.m_opening_cp)},
          {"chess960-percent", std::to_string(options.m_chess960_percent)},
          {"hash-mb", std::to_string(options.m_hash_mb)},
          {"evaluation", evaluation}};
}

// Empty when the file's settings allow this run, else why not.
std::string settings_conflict(const std::map<std::string, std::string>& file,
                              const std::map<std::string, std::string>& run) {
  for (const auto& kv : run) {
    const auto it = file.find(kv.first);
    if (it == file.end()) return "its state names no " + kv.first + " (this run: " + kv.second + ")";
    if (it->second != kv.second)
      return "its games were played with " + kv.first + " " + it->second + ", this run's with " + kv.second;
  }
  for (const auto& kv : file)
    if (!run.count(kv.first)) return "its state names a setting this program does not know: " + kv.first;
  return "";
}

}  // namespace

int run_datagen(const DATAGEN_OPTIONS& options, std::ostream& err) {
  const bool records = options.m_format == DATA_FORMAT::RECORDS;
  if (options.m_chess960_percent < 0 || options.m_chess960_percent > 100 ||
      (!records && options.m_chess960_percent != 0)) {
    err << "datagen: the Chess960 share is a percentage of the games of a records run\n";
    return 1;
  }
  EVALUATION_CHOICE choice;
  {
    std::string error;
    if (!choose_evaluation(options.m_evalfile, choice, error)) {
      err << "datagen: network " << options.m_evalfile << ": " << error << "\n";
      return 1;
    }
  }
  err << "datagen: evaluation: " << choice.m_description << choice.m_source << "\n";

  std::uint64_t first_game = 0, start_positions = 0;
  std::FILE* file = nullptr;
  RECORD_FILE record_file;
  if (records) {
    std::string error;
    if (!record_file.open(options.m_out, error)) {
      err << "datagen: " << error << "\n";
      return 1;
    }
    const std::map<std::string, std::string> settings = run_settings(options, choice.m_description);
    if (record_file.settings().empty()) {
      if (record_file.positions())
        err << "datagen: " << options.m_out
            << " was written before its state kept settings; from now on it keeps this run's\n";
      if (!record_file.set_settings(settings, error)) {
        err << "datagen: " << error << "\n";
        return 1;
      }
    } else {
      const std::string conflict = settings_conflict(record_file.settings(), settings);
      if (!conflict.empty()) {
        err << "datagen: " << options.m_out << " cannot take this run's games: " << conflict
            << "; write to another file (files of records concatenate)\n";
        return 1;
      }
    }
    first_game = record_file.seed_state(options.m_seed).m_next_game;
    start_positions = record_file.positions();
    if (record_file.cut_bytes())
      err << "datagen: cut " << record_file.cut_bytes() << " bytes of an unfinished write off " << options.m_out << "\n";
  } else {
    if (!scan_existing(options.m_out, options.m_seed, first_game, start_positions)) {
      err << "datagen: cannot repair " << options.m_out << "\n";
      return 1;
    }
    file = std::fopen(options.m_out.c_str(), "ab");
    if (!file) {
      err << "datagen: cannot open " << options.m_out << "\n";
      return 1;
    }
  }
  err << "datagen: " << options.m_out << " holds " << start_positions << " positions; seed " << options.m_seed
      << " goes on from game " << first_game << " (" << options.m_threads << " threads, " << options.m_nodes
      << (records ? " soft" : "") << " nodes a move";
  if (records) err << ", records of run " << options.m_run;
  if (options.m_chess960_percent) err << ", " << options.m_chess960_percent << " % of the games from Chess960 starts";
  err << ")\n";

  std::atomic<std::uint64_t> next_game{first_game}, games_done{0}, positions_done{0}, openings_dropped{0};
  std::atomic<bool> stop{false};
  std::mutex write_lock;
  bool write_failed = false;
  std::string write_error, evaluation_error;
  const auto t0 = std::chrono::steady_clock::now();

  // Writes one finished game's block; false once writing failed.
  auto write_block = [&](std::uint64_t n, const std::string& block, std::size_t positions) {
    std::lock_guard<std::mutex> guard(write_lock);
    if (write_failed) return;
    if (records) {
      if (!record_file.append_game(options.m_seed, n, block, write_error)) write_failed = true;
    } else if (!block.empty() &&
               (std::fwrite(block.data(), 1, block.size(), file) != block.size() || std::fflush(file) != 0)) {
      write_failed = true;
    }
    if (write_failed) {
      stop = true;
      return;
    }
    games_done += 1;
    positions_done += positions;
    if (options.m_positions && start_positions + positions_done >= options.m_positions) stop = true;
  };

  auto worker = [&]() {
    full::FULL_ENGINE engine;
    const std::string problem = set_up_worker_engine(engine, options.m_hash_mb, options.m_evalfile, choice);
    if (!problem.empty()) {
      std::lock_guard<std::mutex> guard(write_lock);
      evaluation_error = problem;
      stop = true;
      return;
    }
    SCORED_GAME_LIMITS limits;
    limits.m_soft_nodes = options.m_nodes;
    limits.m_hard_nodes = options.m_hard_nodes;
    limits.m_opening_cp = options.m_opening_cp;
    limits.m_chess960_percent = options.m_chess960_percent;
    std::string block;
    while (!stop.load()) {
      const std::uint64_t n = next_game.fetch_add(1);
      if (options.m_games && n >= first_game + options.m_games) break;
      block.clear();
      if (records) {
        const SCORED_GAME game = play_scored_game(engine, options.m_seed, n, limits, &stop);
        openings_dropped += static_cast<std::uint64_t>(game.m_openings_dropped);
        if (!game.m_complete) continue;
        std::size_t kept = 0;
        for (const SCORED_POSITION& p : game.m_positions) {
          TRAINING_RECORD r;
          if (!encode_record(p.m_board, p.m_score_white, game.m_result, options.m_run, p.m_fullmove, p.m_halfmove, r))
            continue;
          block.append(reinterpret_cast<const char*>(r.m_bytes), RECORD_BYTES);
          ++kept;
        }
        write_block(n, block, kept);
      } else {
        const GAME_RECORD game = play_game(engine, options.m_seed, n, options.m_nodes, options.m_keep, &stop);
        if (!game.m_complete) continue;
        const std::string token = std::to_string(options.m_seed) + "-" + std::to_string(n);
        for (const BOARD& b : game.m_positions) block += format_training_line(b, game.m_result, token) + "\n";
        write_block(n, block, game.m_positions.size());
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < options.m_threads; ++t) pool.emplace_back(worker);

  // Progress, and the clock: the main thread watches until the workers are done.
  std::atomic<int> running{options.m_threads};
  auto last_report = t0;
  std::thread watcher([&]() {
    for (std::thread& th : pool) th.join();
    running = 0;
  });
  while (running.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto now = std::chrono::steady_clock::now();
    const double secs = std::chrono::duration<double>(now - t0).count();
    if (options.m_seconds > 0 && secs >= options.m_seconds) stop = true;
    if (std::chrono::duration<double>(now - last_report).count() >= options.m_report_seconds || !running.load()) {
      last_report = now;
      const double g = static_cast<double>(games_done.load()), p = static_cast<double>(positions_done.load());
      double left = -1;
      if (options.m_seconds > 0) left = std::max(0.0, options.m_seconds - secs);
      if (options.m_games && g > 0) left = std::max(left, (static_cast<double>(options.m_games) - g) * secs / g);
      if (options.m_positions && p > 0)
        left = std::max(left, (static_cast<double>(options.m_positions) - start_positions - p) * secs / p);
      std::ostringstream line;
      line << "datagen: " << static_cast<std::uint64_t>(g) << " games, " << static_cast<std::uint64_t>(p)
           << " positions (" << start_positions + static_cast<std::uint64_t>(p) << " in the file), " << std::fixed
           << std::setprecision(1) << (secs > 0 ? p / secs : 0) << " positions/s, ";
      if (left >= 0) line << static_cast<long long>(left) << " s left";
      else line << "no limit";
      if (records) line << ", " << openings_dropped.load() << " openings dropped";
      err << line.str() << "\n" << std::flush;
    }
  }
  watcher.join();
  if (file) std::fclose(file);
  if (!evaluation_error.empty()) {
    err << "datagen: a worker's evaluation: " << evaluation_error << "\n";
    return 1;
  }
  if (write_failed) {
    err << "datagen: writing " << options.m_out << " failed" << (write_error.empty() ? "" : ": " + write_error) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace zk_tools
