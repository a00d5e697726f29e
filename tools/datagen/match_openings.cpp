/*
 * Builds a list of distinct, nearly level openings on several threads. Workers draw candidate
 * numbers from a shared counter, search each candidate and park the result in a map under a mutex.
 * The calling thread takes results out strictly by number and filters them, so which of two equal
 * openings is kept does not depend on which worker finishes first. Once enough are kept, or
 * candidates run out, it stops and joins the pool, and only a full list reaches the output file.
 */
#include "tools/datagen/match_openings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "full/full_engine.h"
#include "tools/datagen/evaluation_choice.h"
#include "tools/datagen/position_list.h"
#include "tools/datagen/self_play.h"

namespace zk_tools {

namespace {

struct CANDIDATE {
  BOARD m_board;
  int m_plies = 0;
  int m_score = 0;  // the deeper search's, side to move
  bool m_mate = false;
  bool m_scored = false;  // false: a search completed no iteration
};

// A set of openings, by identity and by key.
struct OPENING_SET {
  std::set<std::string> m_identities;
  std::set<std::uint64_t> m_keys;
  // A match on either one is enough: a board with a new identity is still refused when its key is
  // already present.
  bool has(const BOARD& b) const { return m_identities.count(position_identity(b)) || m_keys.count(position_key(b)); }
  void add(const BOARD& b) {
    m_identities.insert(position_identity(b));
    m_keys.insert(position_key(b));
  }
};

}  // namespace

int run_openings(const OPENINGS_OPTIONS& options, std::ostream& err) {
  if (options.m_out.empty() || options.m_count < 1 || options.m_threads < 1 || options.m_nodes < 1 ||
      options.m_verify_nodes < 1 || options.m_level_cp < 0 || options.m_opening_cp < 0) {
    err << "openings: an output file, a count, threads and node limits of at least 1 and bounds of at least 0\n";
    return 1;
  }
  OPENING_SET excluded;
  if (!options.m_exclude.empty()) {
    std::ifstream in(options.m_exclude, std::ios::binary);
    std::vector<BOARD> boards;
    std::string error;
    if (!in) {
      err << "openings: cannot read " << options.m_exclude << "\n";
      return 1;
    }
    if (!read_position_list(in, boards, error)) {
      err << "openings: " << options.m_exclude << ": " << error << "\n";
      return 1;
    }
    for (const BOARD& b : boards) excluded.add(b);
    err << "openings: " << boards.size() << " positions of " << options.m_exclude << " are not to be repeated\n";
  }
  EVALUATION_CHOICE choice;
  {
    std::string error;
    if (!choose_evaluation(options.m_evalfile, choice, error)) {
      err << "openings: network " << options.m_evalfile << ": " << error << "\n";
      return 1;
    }
  }
  err << "openings: evaluation: " << choice.m_description << choice.m_source << "\n";
  // Without a limit given, the cap grows with the count: 240 openings allow 100 * 240 + 1000 =
  // 25000 candidates.
  const std::uint64_t max_candidates = options.m_max_candidates ? options.m_max_candidates : 100 * options.m_count + 1000;

  SCORED_GAME_LIMITS check;
  check.m_soft_nodes = options.m_nodes;
  check.m_hard_nodes = options.m_hard_nodes;
  check.m_opening_cp = options.m_opening_cp;

  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::map<std::uint64_t, CANDIDATE> done;  // searched, not yet decided
  std::string evaluation_error;
  auto worker = [&]() {
    full::FULL_ENGINE engine;
    const std::string problem = set_up_worker_engine(engine, options.m_hash_mb, options.m_evalfile, choice);
    if (!problem.empty()) {
      std::lock_guard<std::mutex> guard(lock);
      evaluation_error = problem;
      stop = true;
      return;
    }
    while (!stop.load()) {
      const std::uint64_t n = next.fetch_add(1);
      if (n >= max_candidates) break;
      const SCORED_OPENING opening = scored_game_opening(engine, options.m_seed, n, check, &stop);
      CANDIDATE c;
      // The deeper search runs only when an opening was found; otherwise m_scored stays false and
      // the candidate is later counted as not level.
      c.m_scored = opening.m_found &&
                   first_search_score(engine, opening.m_board, options.m_verify_nodes, 0, &stop, c.m_score, c.m_mate);
      // A stop may have cut the search short, so its result is dropped, not stored.
      if (stop.load()) break;
      c.m_board = opening.m_board;
      c.m_plies = opening.m_plies;
      std::lock_guard<std::mutex> guard(lock);
      // Failed candidates are stored too: the deciding loop waits for each number in turn and a
      // gap would hold it up.
      done.emplace(n, c);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < options.m_threads; ++t) pool.emplace_back(worker);

  // The candidates are decided here, in the order of their numbers.
  std::vector<std::string> lines;
  OPENING_SET kept;
  // Only the calling thread touches these counters and lines, so report() reads them without the
  // lock.
  std::uint64_t decided = 0, not_level = 0, repeated = 0, listed = 0;
  const auto t0 = std::chrono::steady_clock::now();
  auto last_report = t0;
  auto report = [&]() {
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    err << "openings: " << decided << " candidates, " << lines.size() << " kept, " << not_level << " not level, "
        << repeated << " repeated, " << listed << " in the list; " << static_cast<long long>(secs) << " s\n"
        << std::flush;
  };
  while (lines.size() < options.m_count && decided < max_candidates && !stop.load()) {
    bool progress = false;
    {
      std::lock_guard<std::mutex> guard(lock);
      // Looks up the next number afresh each time: with 0, 1 and 3 in the map it decides 0 and 1,
      // then leaves 3 until 2 arrives.
      for (auto it = done.find(decided); it != done.end() && lines.size() < options.m_count; it = done.find(decided)) {
        const CANDIDATE& c = it->second;
        if (!c.m_scored || c.m_mate || std::abs(c.m_score) > options.m_level_cp) ++not_level;
        else if (excluded.has(c.m_board)) ++listed;
        else if (kept.has(c.m_board)) ++repeated;
        else {
          kept.add(c.m_board);
          // Adds a half-move clock of 0 and the full-move number: 8 or 9 plies both give 1 + 4 =
          // 5.
          lines.push_back(position_identity(c.m_board) + " 0 " + std::to_string(1 + c.m_plies / 2));
        }
        // Ends the life of c, which refers into this entry, so it comes after the last use.
        done.erase(it);
        ++decided;
        progress = true;
      }
    }
    if (lines.size() >= options.m_count) break;
    // Every candidate below max_candidates comes (the workers stop only once this loop is done).
    if (!progress) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - last_report).count() >= options.m_report_seconds) {
      last_report = now;
      report();
    }
  }
  // Must precede the joins, or the workers would go on through the remaining candidates.
  stop = true;
  for (std::thread& th : pool) th.join();
  report();
  // With the workers joined, this needs no lock. A worker's mismatch fails the run even when
  // enough openings were kept.
  if (!evaluation_error.empty()) {
    err << "openings: a worker's evaluation: " << evaluation_error << "\n";
    return 1;
  }
  if (lines.size() < options.m_count) {
    err << "openings: only " << lines.size() << " of " << options.m_count << " openings in " << max_candidates
        << " candidates; nothing written\n";
    return 1;
  }
  // Truncates an existing file, which a run that fell short above has left untouched.
  std::ofstream out(options.m_out, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
  out.close();
  // Tested after close(), so that a failure while flushing the last buffered lines is seen as
  // well.
  if (!out) {
    err << "openings: writing " << options.m_out << " failed\n";
    return 1;
  }
  err << "openings: " << lines.size() << " openings written to " << options.m_out << "\n";
  return 0;
}

}  // namespace zk_tools
