// The UCI front end.
//
// UCI reads UCI commands from its input stream, one per line and of any length, and translates them
// into calls on a GAME_SESSION; replies go to its output stream, one flushed line each. Searches run
// on the session's thread, so "isready", "stop" and "ponderhit" are answered while the engine thinks.
//
// Commands: uci, isready, setoption, ucinewgame, position, go, stop, ponderhit, quit, debug and
// register (accepted, without effect), and the extension "legalmoves", which answers
// "info string legalmoves" followed by the legal moves of the current position in generation order
// (clients check moves against the engine's own list with it). For people and testers: "d" writes
// the board, its FEN and key, "eval" the full engine's static evaluation (its network when it has one, else the
// hand-written evaluation, and which it is) with each piece's share (full/describe.h), and "bench [DEPTH]" stops any search and runs the full engine's bench
// (full/bench.h), ending with the line "N nodes N nps".
//
// go perft N (1..20) counts the leaves of the legal move tree on the search thread: one line per
// legal root move ("e2e4: 20"), as each is counted, then a blank line and "Nodes searched: N".
// isready is answered meanwhile; stop, quit, the end of input and any later go end it without the
// total (and without a bestmove: it is no search).
//
// go: the clock words (wtime, btime, winc, binc, movestogo) and movetime become the soft and hard
// budgets of CLOCK_BUDGET, nodes a node budget; depth is the last iteration; mate N searches up to
// 2N + 1 plies (a mate in N shows in that iteration, where the mated side's node finds no move);
// searchmoves restricts the root to the given legal moves (the others are reported and dropped;
// none left means all). go ponder searches the position as go infinite does, with the go line's
// limits held back by the ponder flag of SEARCH_LIMITS: "ponderhit" clears it, and the same search
// goes on without restarting, in the position it pondered whatever "position" came since, under
// those limits counted from the ponderhit (a ponder search that has already ended answers at once).
// "stop" ends a ponder search for good: a later "ponderhit" finds nothing to hit.
//
// Options (names case-insensitive):
// - MinDepth, MaxDepth (spin): the first and the last iteration. Defaults from the command line.
//   MaxDepth bounds every search once it is set, by "--max_depth" or by setoption to a value other
//   than its default (a client may send every option at its default); until then a search with a
//   clock or a node budget goes as deep as that budget allows. A setting that passes the other
//   depth moves the other one with it, so that MinDepth <= MaxDepth always holds.
// - OwnBook (check), BookFile (string): the opening database, probed before a search starts (not
//   for go infinite, go ponder or go searchmoves); a book move is answered at once and announced
//   with "info string book move". BookFile loads a file as "--ogdb" does ("<empty>" or no value
//   unloads it). OwnBook is on by default when "--ogdb" named a file. The front end keeps the book
//   itself: it takes the database the command line loaded out of THE_OGDB, so that the session's
//   own probe never answers for it, and puts it back when it ends. It is probed on the reading
//   thread before a search starts, never by the search, so both options may change at any time.
//   A BookFile that is not a regular file (a FIFO, a device, a directory) is refused without being
//   opened, which could block.
// - Ponder (check): listed so that interfaces send go ponder; it changes nothing.
// - Move Overhead (spin 0..5000 ms, default 30): the latency reserve of CLOCK_BUDGET.
// - UCI_ShowWDL (check, default false): the full engine's info lines carry "wdl W D L" after the
//   score (the side to move's chances per mille, full/wdl.h, read from the score and the root's
//   material). The classic engine's lines never do.
// - UCI_LimitStrength (check, default false) and UCI_Elo (spin 1350..2550, default 2550, the full
//   engine's own level; values outside are clamped, with a note): the full engine plays at that
//   level (full/strength_level.h): a smaller search and a looser choice among its best root moves,
//   with their MultiPV lines reported; analysis (go infinite) keeps the full strength. The classic
//   engine has no levels.
// - UCI_Chess960 (check, default false): on, "position" reads the castling rights of any start
//   position (X-FEN or Shredder-FEN) and castling is read and written only as the king taking its
//   own rook (e1h1), from the standard start too; off, castling is e1g1 and rights that standard
//   chess cannot hold make the FEN invalid. Both engines play it.
//
// Thinking output: one "info depth D score cp X|mate M nodes N nps R time T pv ..." line per
// completed iteration (mate M whenever the report has a mate distance, else the report's
// centipawns: the classic engine's as they are, the full engine's normalised by the WDL model,
// +100 a 50 % win chance at its reference material; the search keeps its own scale), and "bestmove <move> [ponder <reply>]", the reply taken from the last completed
// iteration's variation when it starts with the answered move. The session hands over variations
// of real moves only and a legal answer. Input echoed in an info string goes through quote_input.
//
// Invariants:
// - Exactly one "bestmove" per "go" that starts a search; after go infinite and go ponder only once
//   "stop" (or, for ponder, "ponderhit" and the end of the search it turns timed) allows it; "bestmove 0000"
//   when the position has no legal move. A "go" while a search runs first stops that search (which
//   answers) and then starts its own.
// - Bad input changes nothing beyond what is named here and is reported with "info string":
//   unknown words are skipped and the rest of the line is read; an invalid FEN leaves the previous
//   position; an illegal or malformed move ends the move list of "position" there; "stop" and
//   "ponderhit" without a search are ignored; "go" before any "position" searches the start
//   position.
// - run() returns 0 at "quit" or at the end of input, after the running search has answered: the
//   end of input stops it as "stop" does (an interface that has gone leaves nobody to wait for it).
// - Output lines are written whole under one mutex: the search thread's info and bestmove lines
//   never interleave with the reading thread's replies.
#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "session/game_session.h"
#include "cmdline/param.h"
#include "book/ogdb.h"
#include "search/search_limits.h"
#include "search/search_report.h"

// What a "go" line asks for; a value of -1 (or false) means the line did not name it.
struct UCI_GO {
  // Times beyond this (about 24 days) are taken as it: the clock arithmetic of a search, in
  // nanoseconds of the steady clock, stays far from overflowing.
  static constexpr std::int64_t MAX_TIME_MS = 2147483647;
  std::int64_t m_wtime = -1, m_btime = -1, m_winc = -1, m_binc = -1;
  std::int64_t m_movestogo = -1, m_movetime = -1, m_depth = -1, m_nodes = -1, m_mate = -1;
  bool m_infinite = false;
  bool m_ponder = false;
  std::vector<std::string> m_searchmoves;  // as written; checked against the position at search time
  std::vector<std::string> m_ignored;      // words of the line that are no part of a go command
};

// Reads the words after "go". Numbers take an optional sign and digits and saturate at the 64-bit
// range (times at MAX_TIME_MS); a negative one reads as 0; a keyword without a number after it is
// ignored.
UCI_GO parse_go(const std::vector<std::string>& words);

// Text taken from the input as an info line shows it: at most MAX_QUOTED_LENGTH characters (then
// "..."), every byte outside printable ASCII written as \xNN (two lower-case hex digits).
constexpr std::size_t MAX_QUOTED_LENGTH = 100;
std::string quote_input(const std::string& text);

// The words of a line, split at white space.
std::vector<std::string> split_words(const std::string& line);

// Where the command of a line's words is: the index of the first word that is a command name
// (unknown words before it are skipped), words.size() when there is none.
std::size_t command_at(const std::vector<std::string>& words);

class UCI {
 public:
  // The book the command line loaded is taken from THE_OGDB; `log`, when given, receives every
  // line read ("> ") and written ("< ").
  UCI(const PARAM& param, std::istream& input, std::ostream& output, std::ostream* log = nullptr);
  ~UCI();
  UCI(const UCI&) = delete;
  UCI& operator=(const UCI&) = delete;

  // The command loop; returns the exit status (0) at "quit" or at the end of input.
  int run();
  // Handles one line. False for "quit" (after the running search has answered).
  bool handle(const std::string& line);

  // The session, for the tests and the fuzz harness (position queries).
  const GAME_SESSION& session() const { return m_session; }

 private:
  void cmd_uci();
  void cmd_setoption(const std::string& line, const std::vector<std::string>& words, std::size_t first);
  void cmd_position(const std::vector<std::string>& words, std::size_t first);
  void cmd_go(const std::vector<std::string>& words, std::size_t first);
  // "go perft N": the session's perft on the search thread (stop, quit and the end of input end it).
  void cmd_perft(const std::vector<std::string>& words, std::size_t first);
  void cmd_stop();
  void cmd_ponderhit();
  void cmd_legalmoves();
  void cmd_bench(const std::vector<std::string>& words, std::size_t first);

  // Starts the search of go in the current position (or answers from the book).
  void start_search(const UCI_GO& go, SEARCH_LIMITS::CLOCK::time_point received);
  SEARCH_LIMITS limits_for(const UCI_GO& go, bool white_to_move, SEARCH_LIMITS::CLOCK::time_point received);
  // show_wdl and material: UCI_ShowWDL at "go" and the root's material (full/wdl.h).
  void on_report(const SEARCH_REPORT& report, bool show_wdl, int material);
  void on_done(MOVE move, const BOARD& root);
  // Stops a running search and waits until it has answered.
  void finish_search();

  void set_book_file(const std::string& file);
  // Writes an engine's message about an option as an info string (nothing for an empty one).
  void engine_option_said(const std::string& message);
  void set_min_depth(int depth);
  void set_max_depth(int depth);

  // Writes one line to the output (and the log) under the output mutex.
  void say(const std::string& line);
  void info_string(const std::string& text);
  // say for each line of text (a final line break ends the last line, it adds no empty one).
  void say_text(const std::string& text);

  std::istream& m_input;
  std::ostream& m_output;
  std::ostream* m_log;
  std::mutex m_out_mutex;
  std::ostream m_driver_out;  // discards the driver's own lines: the info lines carry the same
  GAME_SESSION m_session;

  // The depths of the command line are the options' defaults; MaxDepth set to its default is
  // MaxDepth not set, as a client that sends every option at its default expects.
  const int m_default_min_depth;
  const int m_default_max_depth;
  const bool m_max_depth_given;  // "--max_depth" was on the command line
  int m_min_depth;
  int m_max_depth;
  bool m_max_depth_set;  // by "--max_depth", or by setoption to another value than the default
  bool m_own_book;
  std::string m_book_file;
  int m_default_hash_mb;  // the defaults of Hash and Threads, from the command line
  int m_default_threads;
  OGDB m_book;
  std::int64_t m_move_overhead;  // ms, the clock's latency reserve
  bool m_show_wdl = false;       // UCI_ShowWDL (reading thread only)
  // The game the session holds, as the last "position" set it: its start ("startpos" or "fen " and
  // the FEN's words; empty when unknown), the note that start drew, and the moves played from it.
  std::string m_game_start;
  std::string m_game_start_note;
  std::vector<std::string> m_game_moves;

  // Search state. m_ponder_flag is the ponder flag of the running search's limits (cleared by the
  // session's ponderhit); m_pondering, of the reading thread only, says that the running search is
  // a go ponder neither hit nor stopped.
  std::atomic<bool> m_ponder_flag;
  bool m_pondering;
  SEARCH_REPORT m_last_report;     // the running search's last completed iteration (search thread only)
  BOARD m_search_root;             // the running search's position and castling notation (set before it starts)
  bool m_search_chess960 = false;
  bool m_have_report;
};
