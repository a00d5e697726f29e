// One game as a front end sees it: the position, its history, and the engine's search thread.
//
// GAME_SESSION holds the current position, the positions and moves before each half-move (for undo),
// the half-move clock of each, the repetition table of the game, the side the engine plays, and the
// engine (ENGINE: the classic one or the full one) that searches on a thread of its own. A front end
// translates its protocol into calls on it and never knows which engine searches.
//
// Engines: the classic engine is the default; set_engine chooses (never while a search runs). The
// full engine is built the first time it is chosen. Options that only one engine has (Hash, Threads,
// MultiPV, Clear Hash, EvalFile: search/engine_options.h) go through set_engine_option, which keeps
// the last value of each and hands it to the full engine now or, when that engine is not built yet,
// when it is chosen (EvalFile builds it at once, so that the file's message is not lost). new_game
// tells the chosen engine that a new game begins.
//
// Position: set_start / set_fen begin a new history (set_fen refuses, changing nothing, a text that
// read_fen does not read or that fails BOARD::is_valid, the check the EPD runner makes); play_move
// applies a coordinate move (e2e4, e1g1, e7e8q) when it is legal in the current position and refuses
// anything else, changing nothing; undo takes back one half-move. In Chess960 mode (set_chess960)
// set_fen reads the castling rights of any start position and play_move reads castling as the king
// taking its rook (e1h1); otherwise only standard chess's rights and e1g1. The repetition table counts every
// position of the history and the current one (key: zobrist_hash over random_values); undo takes the
// undone position's count back.
//
// Search: start copies the current position (with the game's history and half-move clock) and runs
// the chosen engine on it on the search thread, with the caller's limits, report sink and done
// callback. The book is probed first, as in every search, when
// a database is loaded. The done callback receives the chosen move (in the searched position's
// side-relative frame, always one of its legal moves; empty only when it has none) and the searched
// position. Reports reach the sink with their lines cut to moves pieces really make
// (SEARCH_REPORT::keep_real_moves), so a front end writes them as they come.
// With limits.m_infinite the done callback waits for stop() even when the search ends by itself
// (a mate found, the deepest iteration done), so that a front end never answers an infinite search
// before it is told to. The session owns the stop flag: limits.m_stop is replaced by it. A ponder
// search (limits.m_ponder pointing at the caller's flag, set) holds its answer the same way until
// ponderhit() clears the flag (the search then goes on under its budgets) or stop() ends it.
// Inside the done callback last_result() holds the whole answer (the move and the expected reply,
// a legal one after the move, or none).
//
// Threads: every member may be called from any thread; position members are guarded by one mutex,
// and a search works on its own copy, so the position may change while a search runs. The report
// sink and the done callback run on the search thread, one at a time, in order; the done callback
// may call the position members (play the chosen move) and is_searching() (still true then), but not
// start, wait or the destructor. is_searching() turns false only after the done callback returned.
// stop() may be called at any moment (a no-op without a search); wait() blocks until the running
// search's done callback returned. The destructor stops and joins the search thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "book/bb_hash.h"
#include "core/bb.h"
#include "core/board.h"
#include "core/move.h"
#include "search/classic_engine.h"
#include "search/engine.h"
#include "search/search_limits.h"
#include "search/search_report.h"

namespace full {
class FULL_ENGINE;
}

class GAME_SESSION {
 public:
  // The side the engine plays.
  enum ENGINE_SIDE { ENGINE_NONE, ENGINE_WHITE, ENGINE_BLACK };
  // Receives the chosen move and the position it was chosen for.
  using DONE_CALLBACK = std::function<void(MOVE move, const BOARD& root)>;

  enum ENGINE_KIND { CLASSIC, FULL };

  // The classic driver writes its iteration lines ("<ms>\tdep ...", "OGDB: ...") and any trace lines
  // (up to ply `trace`, -1 for none) to `driver_out`, which must outlive the session. Starts from the
  // standard position with the classic engine.
  explicit GAME_SESSION(std::ostream& driver_out, int trace = -1);
  ~GAME_SESSION();
  GAME_SESSION(const GAME_SESSION&) = delete;
  GAME_SESSION& operator=(const GAME_SESSION&) = delete;

  // --- position ---
  // The standard start position, empty history, repetition table holding it once.
  void set_start();
  // The position of fen (the fields read_fen reads; the rest of the text is left in *rest when rest
  // is given) with an empty history. False, changing nothing, when the text is not a valid position.
  bool set_fen(const std::string& fen, std::string* rest = nullptr);
  // Plays a coordinate move of the current position. False, changing nothing, when text has no move
  // form or names no legal move.
  bool play_move(const std::string& text);
  // Plays a move given in the current position's side-relative frame. False when it is not legal.
  bool play(MOVE move);
  // Takes back the last half-move. False when the history is empty.
  bool undo();
  // Chess960 mode: the castling rights set_fen accepts and the castling notation of play_move.
  // The position is kept.
  void set_chess960(bool on);
  bool chess960() const;

  BOARD board() const;                        // the current position
  std::vector<BOARD> history() const;         // the positions before each half-move, oldest first
  std::vector<MOVE> moves() const;            // the half-moves played, each in its mover's frame
  std::size_t ply_count() const;              // half-moves in the history
  bool white_to_move() const;
  std::vector<MOVE> legal_moves() const;      // of the current position, in generation order
  // Times the current position has occurred in this history (1 the first time).
  int repetitions() const;
  // Distinct positions in the repetition table.
  std::size_t repetition_table_size() const;

  ENGINE_SIDE engine_side() const;
  void set_engine_side(ENGINE_SIDE side);

  // --- engines ---
  // Chooses the engine of the next searches. False, changing nothing, while a search runs.
  bool set_engine(ENGINE_KIND kind);
  ENGINE_KIND engine_kind() const;
  // Sets an option of the full engine (search/engine_options.h), kept for when it is chosen. Returns
  // the engine's message for the user ("" when it has none). Not while a search runs.
  std::string set_engine_option(const std::string& name, const std::string& value);
  // A new game: the chosen engine forgets its tables and histories. Not while a search runs.
  void new_game();
  // The full engine, for what it tells without searching (its static evaluation for the prompt's
  // eval command), whichever engine is chosen: built with every stored option when first needed.
  // Callable while a search runs (a full search has built it already; a classic one never reads it).
  const full::FULL_ENGINE& full_engine();

  // --- search ---
  // Starts a search of a copy of the current position. False, starting nothing, while a search runs.
  // limits.m_start left at the epoch means "now". sink may be empty.
  bool start(SEARCH_LIMITS limits, SEARCH_REPORT_SINK sink, DONE_CALLBACK done);
  // Starts perft (movegen/perft.h) of a copy of the current position on the search thread: `line`
  // receives "<move>: <count>" for every legal root move as it is counted (castling as the mode
  // writes it), then "" and "Nodes searched: <total>". stop() ends it without the total; it counts
  // as a search for is_searching, wait and the rest. False, starting nothing, while a search runs.
  bool start_perft(int depth, std::function<void(const std::string&)> line);
  // Asks the running search to end; it answers as a stopped search does. Returns at once.
  void stop();
  // Clears the running ponder search's flag: it goes on as a timed search, and one that has already
  // ended answers now. A no-op without a ponder search.
  void ponderhit();
  // Blocks until the running search (if any) has called its done callback. Not from a callback.
  void wait();
  // True from start until the done callback has returned.
  bool is_searching() const;
  // Stops any search, waits for its done callback and joins the search thread, as the destructor
  // does, for a caller that ends the process without destroying the session. Not from a callback.
  void join();
  // The answer of the search whose done callback runs (the move and the expected reply); read it in
  // the done callback.
  SEARCH_RESULT last_result() const;
  // The half-move clock of the current position (the FEN's, plus the game's moves since).
  int halfmove_clock() const;

  // The coordinate text of a move of `root` (real ranks), castling as the mode writes it
  // (notation/coordinate.h); "" for the empty move.
  static std::string move_text(const BOARD& root, MOVE move, bool chess960 = false);

 private:
  void record(const BOARD& board);
  void unrecord(const BOARD& board);
  // play() with m_mutex held.
  bool play_locked(MOVE move);
  void run_search(SEARCH_TASK task, SEARCH_LIMITS limits, SEARCH_REPORT_SINK sink, DONE_CALLBACK done);
  // The chosen engine, built (the full one with every stored option) when first needed.
  ENGINE& engine();
  // Builds the full engine and hands it every stored option; returns the message of option `said`.
  std::string build_full_engine(const std::string& said);

  mutable std::mutex m_mutex;  // guards the position members and m_searching
  std::condition_variable m_finished;
  BOARD m_board;
  std::vector<BOARD> m_history;
  std::vector<MOVE> m_moves;
  std::vector<int> m_halfmove_clocks;  // of each position of m_history
  int m_halfmove_clock;                // of m_board
  std::unordered_map<bb_t, int, BB_HASH> m_repetitions;
  ENGINE_SIDE m_engine_side;
  bool m_chess960 = false;
  bool m_searching;

  std::atomic<bool> m_stop;
  std::atomic<bool>* m_ponder = nullptr;  // the running search's ponder flag (guarded by m_mutex)
  SEARCH_RESULT m_last_result;
  // The engines are used only by the search thread while a search runs.
  std::unique_ptr<CLASSIC_ENGINE> m_classic;
  std::unique_ptr<full::FULL_ENGINE> m_full;
  ENGINE_KIND m_kind;
  std::vector<std::pair<std::string, std::string>> m_full_options;  // in the order set, last value of each
  std::thread m_thread;
};
