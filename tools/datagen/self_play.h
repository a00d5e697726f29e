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
// finished game to a file in one write, in one of two formats:
// - records (the default): the training records of play_scored_game's positions, with the run id
//   of the options; the file's state file makes it resume after any interruption (record_file.h);
// - text: the tuner's lines (training_data.h), game token <seed>-<n>; a run continues a file: a
//   line cut off by an interrupted write is removed, and numbering goes on after the highest game
//   number of the same seed already there.
// Either way games of one seed never repeat in a file, and runs with different seeds add up. A
// progress line goes to the error stream every m_report_seconds: games, positions, positions a
// second, time left when a limit bounds the run.
//
// The engine evaluates with the network file m_evalfile when one is given (a file the network
// loader refuses ends the run before it starts), else with what the build embeds (the embedded
// network, or the hand-written evaluation). The first line names the evaluation (a network by its
// architecture and hash). A records file keeps in its state the settings its games were played
// with (record_file.h): the run id, the node limits, the opening bound, the Chess960 share, the
// hash size and the evaluation; a run on a file written with other settings is refused, so that
// every game of a file comes from one set of settings (runs of other settings go to another file,
// files of records concatenate). The thread count and the stop limits are no settings.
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

// A position of a scored game: the board before the move played, the score of the search that
// chose that move (centipawns, White's side) and the FEN's clocks.
struct SCORED_POSITION {
  BOARD m_board;
  int m_score_white;
  int m_fullmove;
  int m_halfmove;
};

struct SCORED_GAME {
  std::vector<SCORED_POSITION> m_positions;
  double m_result = 0.5;      // White's score
  int m_plies = 0;            // the opening's included
  int m_openings_dropped = 0; // openings refused before this game's
  bool m_complete = false;    // false: stopped (the game is not to be written)
};

struct SCORED_GAME_LIMITS {
  std::uint64_t m_soft_nodes = 5000;  // no new iteration once a search has spent this many nodes
  std::uint64_t m_hard_nodes = 0;     // a search stops inside an iteration here; 0: 4 x soft
  int m_opening_cp = 400;             // an opening scored beyond this (either side) is dropped
  int m_chess960_percent = 0;         // the share of games (0..100) that start from a Chess960 position
};

// Game number n of a seed for the training records: an opening as play_game's, which the first
// search of the game verifies (scored beyond +-m_opening_cp or a mate: dropped, and the next
// opening of the same random stream is tried), then the same game rules and adjudication. With
// m_chess960_percent, a draw of its own from (seed, n) makes that share of the games start their
// random plies from one of the 960 Chess960 start positions (chess960_start.h) instead, a new one
// at random for each opening tried; at 0 nothing more is drawn, so the games are those of before. Every
// position after the opening is kept with its search score except those in check, those whose move
// played is a capture or a promotion, and those scored as a mate. Deterministic like play_game.
SCORED_GAME play_scored_game(ENGINE& engine, std::uint64_t seed, std::uint64_t n, const SCORED_GAME_LIMITS& limits,
                             std::atomic<bool>* stop);

// The opening play_scored_game plays game n of a seed from (the first of its stream that the game's
// first search accepts), with that search's score, side to move's view; the game goes no further.
// m_found is false only when stopped or when a search answered nothing.
struct SCORED_OPENING {
  BOARD m_board;
  int m_plies = 0;             // the random plies
  int m_score = 0;             // centipawns, side to move
  int m_openings_dropped = 0;  // openings refused before this one
  bool m_found = false;
};
SCORED_OPENING scored_game_opening(ENGINE& engine, std::uint64_t seed, std::uint64_t n,
                                   const SCORED_GAME_LIMITS& limits, std::atomic<bool>* stop);

// A search of board as the first of a scored game (a new game for the engine, no history, the soft
// and hard node limits of SCORED_GAME_LIMITS; hard 0: 4 x soft): its score in centipawns, side to
// move's view, mate true for a mate score. False when stopped or when no iteration completed.
bool first_search_score(ENGINE& engine, const BOARD& board, std::uint64_t soft_nodes, std::uint64_t hard_nodes,
                        std::atomic<bool>* stop, int& score, bool& mate);

// RECORDS: the binary training records (tools/common/training_record.h), every scored position of
// play_scored_game; TEXT: the tuner's lines (training_data.h), up to `keep` quiet leaves a game of
// play_game.
enum class DATA_FORMAT { RECORDS, TEXT };

struct DATAGEN_OPTIONS {
  std::string m_out;
  DATA_FORMAT m_format = DATA_FORMAT::RECORDS;
  std::string m_evalfile;         // a network file the engine evaluates with; empty: the build's evaluation
  int m_chess960_percent = 0;     // records: the share of games from a Chess960 start (0..100)
  int m_run = 0;                  // records: the run id byte
  std::uint64_t m_hard_nodes = 0; // records: a search's hard node cap; 0: 4 x m_nodes
  int m_opening_cp = 400;         // records: openings scored beyond this are dropped
  int m_threads = 1;
  std::uint64_t m_nodes = 5000;   // records: the soft limit a move; text: the node budget a move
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
