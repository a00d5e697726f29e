/*
 * Plays engine games against itself on several threads and appends the sampled positions, labelled
 * with each game's result, to one file. A run first scans the file for the next free game number
 * and cuts off a partial last line, then opens it for appending. Workers draw game numbers from a
 * shared counter, play without a lock, and take the lock to write a finished game. A shared stop
 * flag, raised by a limit or a write error, ends the searches, and games it interrupts are
 * dropped. The main thread keeps the clock and reports progress until the workers are joined.
 */
#include "tools/datagen/self_play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "full/evaluate.h"
#include "full/full_engine.h"
#include "movegen/move_maker.h"
#include "tools/common/training_data.h"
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

}  // namespace

GAME_RECORD play_game(ENGINE& engine, std::uint64_t seed, std::uint64_t n, std::uint64_t nodes, int keep,
                      std::atomic<bool>* stop) {
  GAME_RECORD record;
  // Multiplying by an odd constant is one-to-one modulo 2^64, so under one seed different n give
  // different starting states.
  RNG rng{seed * 0xD1B54A32D192ED03ULL ^ (n + 1) * 0x8CB92BA72F3D8DD7ULL};

  // 1. The opening: 8 to 10 random legal plies that leave the side to move a legal move.
  BOARD board;
  // An opening that runs out of moves is thrown away whole. The generator is not reset, so the
  // next attempt draws other moves and the result still depends on seed and n alone.
  for (;;) {
    board = start_board();
    const int plies = 8 + static_cast<int>(rng.below(3));
    bool ok = true;
    for (int i = 0; i < plies && ok; ++i) {
      const MOVE_MAKER legal(board);
      if (!legal.m_count) ok = false;
      else board = legal.board(rng.below(legal.m_count));
    }
    if (ok && MOVE_MAKER(board).m_count) break;
  }

  // 2. The game.
  engine.new_game();
  // The clock and the history start after the opening: the random plies count neither toward the
  // fifty-move rule nor as repetitions.
  SEARCH_TASK task;
  task.m_halfmove_clock = 0;
  std::vector<BOARD> candidates;
  bool mate_seen = false;
  int win_streak = 0, win_sign = 0, draw_streak = 0;
  double result = -1;
  for (int ply = 0;; ++ply) {
    const MOVE_MAKER legal(board);
    const double stm_white = board.m_color == L ? 1.0 : 0.0;  // White's score if the side to move wins
    if (!legal.m_count) {
      // The side to move is the one mated: with Black to move stm_white is 0, so the result is
      // 1.0, a White win.
      result = board.king_attacked() ? 1.0 - stm_white : 0.5;
      break;
    }
    int repetitions = 0;
    // The history holds earlier positions without the current one, so two matches mean a third
    // occurrence.
    for (const BOARD& h : task.m_history) repetitions += h == board;
    if (task.m_halfmove_clock >= 100 || repetitions >= 2 || bare_material(board) || ply >= MAX_GAME_PLIES) {
      result = 0.5;
      break;
    }

    task.m_root = board;
    SEARCH_LIMITS limits;
    limits.m_nodes = nodes;
    limits.m_stop = stop;
    SEARCH_REPORT last;
    bool reported = false;
    const SEARCH_RESULT answer = engine.search(task, limits, [&](const SEARCH_REPORT& r) {
      last = r;
      reported = true;
    });
    // Checked before the answer is used, since a stopped search has not spent its node budget and
    // its move would make the game depend on timing. The record goes back with m_complete still
    // false.
    if (stop && stop->load()) return record;
    const unsigned index = legal.index_of(answer.m_move);
    if (index == legal.m_count) return record;  // no legal answer: the game is not kept

    const bool mate = reported && last.m_mate != 0;
    const int score = reported ? (mate ? (last.m_mate > 0 ? 30000 : -30000) : last.score_cp()) : 0;
    if (mate) mate_seen = true;
    // The flag is set just above, so the position whose search finds the mate is left out too, as
    // are the later ones, though the game plays on.
    if (!mate_seen) candidates.push_back(board);

    // Adjudication on the searches' scores, from White's side.
    const int white_score = board.m_color == L ? score : -score;
    const int sign = white_score >= ADJUDICATE_WIN_CP ? 1 : white_score <= -ADJUDICATE_WIN_CP ? -1 : 0;
    // A change of sign starts a new streak at 1 and a score inside the bounds clears it: 1200,
    // 1100, -1500, 300 give 1, 2, 1, 0. The plies alternate sides, so a full streak holds four
    // searches of each side.
    win_streak = sign != 0 && sign == win_sign ? win_streak + 1 : (sign != 0 ? 1 : 0);
    win_sign = sign;
    if (win_streak >= ADJUDICATE_WIN_PLIES) {
      result = sign > 0 ? 1.0 : 0.0;
      break;
    }
    // Counted from the first ply though applied late, so a long level stretch can end the game
    // right at ply 120.
    draw_streak = std::abs(white_score) <= ADJUDICATE_DRAW_CP ? draw_streak + 1 : 0;
    if (ply >= ADJUDICATE_DRAW_FROM && draw_streak >= ADJUDICATE_DRAW_PLIES) {
      result = 0.5;
      break;
    }

    const MOVE m = answer.m_move;
    // The pawn test also covers en passant, where the target square is empty.
    const bool resets = board.ally_piece_bb(P)[m.from()] || board.enemy_bb()[m.to()];
    task.m_halfmove_clock = resets ? 0 : task.m_halfmove_clock + 1;
    task.m_history.push_back(board);
    board = legal.board(index);
    record.m_plies = ply + 1;
  }

  // 3. Up to `keep` of the candidates at random, in game order, each replaced by its quiet leaf.
  const unsigned take = std::min<unsigned>(static_cast<unsigned>(keep), static_cast<unsigned>(candidates.size()));
  std::vector<unsigned> order(candidates.size());
  for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
  // A partial Fisher-Yates shuffle: after step i, the first i + 1 slots are a random choice
  // without duplicates. As take never exceeds the size, below gets at least 1.
  for (unsigned i = 0; i < take; ++i) std::swap(order[i], order[i + rng.below(static_cast<unsigned>(order.size()) - i)]);
  order.resize(take);
  std::sort(order.begin(), order.end());
  static thread_local full::PAWN_CACHE cache;
  for (unsigned i : order) {
    const BOARD& b = candidates[i];
    // Dropped positions are not replaced by other candidates, so a game may yield fewer than keep,
    // or none.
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

int run_datagen(const DATAGEN_OPTIONS& options, std::ostream& err) {
  std::uint64_t first_game = 0, start_positions = 0;
  if (!scan_existing(options.m_out, options.m_seed, first_game, start_positions)) {
    err << "datagen: cannot repair " << options.m_out << "\n";
    return 1;
  }
  std::FILE* file = std::fopen(options.m_out.c_str(), "ab");
  if (!file) {
    err << "datagen: cannot open " << options.m_out << "\n";
    return 1;
  }
  err << "datagen: " << options.m_out << " holds " << start_positions << " positions; seed " << options.m_seed
      << " goes on from game " << first_game << " (" << options.m_threads << " threads, " << options.m_nodes
      << " nodes a move)\n";

  std::atomic<std::uint64_t> next_game{first_game}, games_done{0}, positions_done{0};
  std::atomic<bool> stop{false};
  std::mutex write_lock;
  bool write_failed = false;
  const auto t0 = std::chrono::steady_clock::now();

  auto worker = [&]() {
    full::FULL_ENGINE engine;
    std::string message;
    engine.set_option("Hash", std::to_string(options.m_hash_mb), message);
    while (!stop.load()) {
      const std::uint64_t n = next_game.fetch_add(1);
      // The limit is on game numbers: from game 42 with m_games 10, the workers play 42 to 51.
      if (options.m_games && n >= first_game + options.m_games) break;
      const GAME_RECORD game = play_game(engine, options.m_seed, n, options.m_nodes, options.m_keep, &stop);
      if (!game.m_complete) continue;
      std::string block;
      const std::string token = std::to_string(options.m_seed) + "-" + std::to_string(n);
      for (const BOARD& b : game.m_positions) block += format_training_line(b, game.m_result, token) + "\n";
      std::lock_guard<std::mutex> guard(write_lock);
      // One write under the lock keeps a game's lines together, and the flush brings write errors
      // to light here. A game without kept positions writes nothing but still counts as done.
      if (!block.empty() && (std::fwrite(block.data(), 1, block.size(), file) != block.size() || std::fflush(file) != 0)) {
        write_failed = true;
        stop = true;
      }
      games_done += 1;
      positions_done += game.m_positions.size();
      if (options.m_positions && start_positions + positions_done >= options.m_positions) stop = true;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < options.m_threads; ++t) pool.emplace_back(worker);

  // Progress, and the clock: the main thread watches until the workers are done.
  std::atomic<int> running{options.m_threads};
  auto last_report = t0;
  // Joining happens on a thread of its own so that the main thread stays free to watch the time
  // limit. running is just a flag: it drops to 0 once, after the last join.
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
      // Assumes the pace so far: 20 of 100 games in 50 s leave 80 * 50 / 20 = 200 s.
      if (options.m_games && g > 0) left = std::max(left, (static_cast<double>(options.m_games) - g) * secs / g);
      if (options.m_positions && p > 0)
        left = std::max(left, (static_cast<double>(options.m_positions) - start_positions - p) * secs / p);
      std::ostringstream line;
      line << "datagen: " << static_cast<std::uint64_t>(g) << " games, " << static_cast<std::uint64_t>(p)
           << " positions (" << start_positions + static_cast<std::uint64_t>(p) << " in the file), " << std::fixed
           << std::setprecision(1) << (secs > 0 ? p / secs : 0) << " positions/s, ";
      if (left >= 0) line << static_cast<long long>(left) << " s left";
      else line << "no limit";
      err << line.str() << "\n" << std::flush;
    }
  }
  // After this join no worker is left, so the file can be closed and write_failed read without the
  // lock.
  watcher.join();
  std::fclose(file);
  if (write_failed) {
    err << "datagen: writing " << options.m_out << " failed\n";
    return 1;
  }
  return 0;
}

}  // namespace zk_tools
