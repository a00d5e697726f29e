// Self-play games of the full engine, and the training positions taken from them.
//
// play_game plays game number n of a seed: the start position plus 8 to 10 random legal plies, then
// the engine against itself at a fixed node budget per move, until mate, stalemate, the fifty-move
// rule, a threefold repetition, bare material, or an adjudication (both sides' searches agreeing
// on a score of 1,000 cp or more for eight plies: a win; |score| <= 8 cp for twenty plies after
// ply 120: a draw; 600 plies: a draw). Everything random comes from (seed, n), and the engine's
// single-threaded node-limited search is deterministic, so a game is the same every time it is
// played.
//
// From each game it keeps up to `keep` positions taken at random among those played after the
// random opening and before the first mate score, each replaced by its quiet leaf (quiet_leaf.h);
// a position or leaf in check, or a leaf scored beyond +-1,000 cp, is dropped.
//
// run_datagen plays games on worker threads (one game per thread at a time) and appends each
// finished game's lines to a file in one write (training_data.h), game token <seed>-<n>. A run
// continues a file: a line cut off by an interrupted write is removed, and numbering goes on after
// the highest game number of the same seed already there.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/board.h"
#include "search/engine.h"

namespace zk_tools {

struct GAME_RECORD {
  std::vector<BOARD> m_positions;  // the kept quiet leaves
  double m_result = 0.5;           // White's score
  int m_plies = 0;
  bool m_complete = false;         // false: stopped (the game is not to be written)
};

GAME_RECORD play_game(ENGINE& engine, std::uint64_t seed, std::uint64_t n, std::uint64_t nodes, int keep,
                      std::atomic<bool>* stop);

struct DATAGEN_OPTIONS {
  std::string m_out;
  int m_threads = 1;
  std::uint64_t m_nodes = 5000;
  std::uint64_t m_seed = 1;
  int m_keep = 10;
  std::uint64_t m_games = 0;      // stop after this many games of this run; 0: no limit
  std::uint64_t m_positions = 0;  // stop once the file holds this many positions; 0: no limit
  double m_seconds = 0;           // stop after this long; 0: no limit
  double m_report_seconds = 10;   // progress line interval
  int m_hash_mb = 16;             // each worker's transposition table
};

// 0 on success; a message on err otherwise. Progress lines on err.
int run_datagen(const DATAGEN_OPTIONS& options, std::ostream& err);

}  // namespace zk_tools
