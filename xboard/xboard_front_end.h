// The xboard front end.
//
// CLI reads xboard commands and coordinate moves from its input stream, one per line, and
// translates them into calls on its GAME_SESSION, which holds the game position, the positions
// before each move of the current game and the search thread. The engine moves whenever it is on
// move and neither in force mode nor analysing. The output stream carries only protocol replies
// ("move ", "Illegal move: ", "RESULT ", the feature lines, "pong ", thinking lines, "Error ...",
// "tellusererror ..."); everything read and decided is written to the log stream, which makes the
// log a full transcript. Every line on either stream ends with a flushing end of line.
//
// Threads: a reader thread reads the input stream into a queue of lines, each stamped with the
// moment it was read, so that reading never waits for the engine; the command loop takes the lines
// from the queue on the caller's thread; the session's search thread writes the driver's iteration
// lines and the thinking lines, and finishes an engine move (the "move" reply, the move played, its
// log lines). Each thread writes through its own pair of LINE_STREAMs, so lines never mix.
//
// While the engine thinks on its own move the loop looks at the queue:
// - at its head, "post", "nopost" (for the next search), "." and the commands accepted without a
//   reply are handled beside the search; "force", "new", "setboard", "undo" and "remove" drop the
//   search without a move and then act on the game as it stood before it;
// - any other line at the head (a move, "ping", a clock line, ...) waits for the move, and so does
//   every line behind it ("go", "ping 1", "force" gives the move, "pong 1", and then force mode),
//   except "?", "result", the quit commands and (with the full engine) the end of input, which act
//   at once wherever they stand: "?" makes the engine move now, "result" drops the search without
//   a move (the line itself is then handled in its turn), the quit commands end the process, the
//   end of input makes the full engine move now (and ends the process once the lines before it
//   are handled); the classic engine's move is still searched to its end.
// Dropping and answering are settled once per search (m_settled): a search that has already begun
// its "move" reply when a line drops it makes its move, and the line then acts on the game with it.
// While analysing, a line that changes the position or leaves the analysis stops it first, the
// analysis restarts on the new position, and every other line ("." and "ping" too) is handled
// beside it. Thinking lines come once per completed iteration: always in analysis, after "post" for
// the engine's own moves.
//
// Strength levels (the full engine only): the feature lines announce the options
// UCI_LimitStrength (check) and UCI_Elo (spin 1350..2550), which "option NAME=VALUE" sets, as in
// the UCI mode (full/strength_level.h); a bad value is answered "Error (bad arguments): option".
//
// Chess960 (the full engine only, which announces variants="normal,fischerandom"): "new" is
// standard chess; "variant fischerandom" after it switches to Chess960 (cutechess sends new,
// variant fischerandom, force, setboard with an X-FEN), in which setboard reads X-FEN or
// Shredder-FEN castling rights, castling is written O-O / O-O-O (moves and thinking lines) and read
// as those or as the king taking its rook (e1h1). "variant normal" switches back.
//
// Invariants:
// - The session holds a position for the game only once m_has_position is set (the first "new"
//   or valid "setboard"); before that a move word, "go", "undo", "remove" and "analyze" are refused
//   with a reply and change nothing.
// - Outside a search only the command loop touches the session's position; during an engine move
//   only the search thread does.
// - Every position reached by a move is counted in m_reached (key: zobrist_hash over
//   random_values) and reported as an "rpt: " line with the number of distinct keys; "new" and
//   "setboard" empty the table, "undo" keeps its counts.
// - A game may be as long as the interface plays it: the history grows as needed.
// - The quit commands end the process (status 0) after the search thread was stopped and joined and
//   the streams flushed; at the end of input the move in progress is made (the full engine's cut
//   short).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <unordered_map>

#include "session/game_session.h"
#include "io/line_stream.h"
#include "cmdline/param.h"
#include "xboard/xboard_time.h"
#include "book/bb_hash.h"
#include "core/board.h"
#include "search/search_limits.h"
#include "search/search_report.h"

class CLI {
 public:
  const PARAM& m_param;
  std::istream& m_input;
  std::string m_line;
  std::string m_cmd;
  std::string m_arg;
  bool m_force;
  bool m_has_position;  // set by the first "new" or valid "setboard"

  // The command loop's streams; the search thread has its own pair over the same targets.
  LINE_TARGET m_output_target;
  LINE_TARGET m_log_target;
  LINE_STREAM m_output;
  LINE_STREAM m_log;
  LINE_STREAM m_search_output;
  LINE_STREAM m_search_log;  // also the driver's stream
  LINE_STREAM m_reader_log;  // the reader thread's notes (skipped lines)
  GAME_SESSION m_session;
  const bool m_full;  // "--engine full": the full engine plays, by the clock, and takes memory and cores

  // The session's driver writes to the log, with trace lines up to param.m_trace.
  CLI(const PARAM& param, std::istream& input, std::ostream& output, std::ostream& log);
  CLI(const CLI&) = delete;
  CLI& operator=(const CLI&) = delete;

  // The command loop; returns when every line before the end of the input stream was handled and
  // the engine move in progress (if any) was made, with the reader and search threads joined.
  void run();
  // Plays m_cmd as the opponent's move. False when the text has no move form; true when it has,
  // whether the move was played or refused.
  bool cmd_parse_move();
  // The engine starts thinking on a move for the side to move, or announces the result when that
  // side cannot move. The search thread makes the move.
  void tell_move();

  // The thinking line of a report: "PLY SCORE TIME NODES PV" with the time in centiseconds and
  // the score in centipawns, or, whenever the report has a mate distance N (moves) whatever its
  // score, 100000 + N or -100000 - N. With `normalised` (the full engine) the centipawns are the
  // WDL model's normalised score (full/wdl.h: 100 is a 50 % win chance at its reference material).
  static std::string thinking_line(const SEARCH_REPORT& report, bool normalised = false);
  // The same with castling in the PV written as `castling` says, the PV made from root.
  static std::string thinking_line(const SEARCH_REPORT& report, const BOARD& root, CASTLING_TEXT castling,
                                   bool normalised = false);

 private:
  // A line of the input and when it was read; `end` marks the end of input.
  struct INPUT_LINE {
    std::string m_text;
    std::string m_word;  // the command word, as split_line finds it
    SEARCH_LIMITS::CLOCK::time_point m_time;
    bool m_end = false;
  };

  // The reader thread: every line of m_input into m_queue, then the end mark.
  void read_input();
  // The next line for the command loop, once it may be handled (see Threads); false at the end of
  // input, after the engine move in progress was made.
  bool next_line(INPUT_LINE& line);
  // Drops the running move search without a move, unless its answer has begun, and waits for it.
  void drop_search(const std::string& why);
  void split_line();
  void meet_search();
  void cmd_new();
  // "memory N" (MB) and "cores N" of the full engine: its Hash and Threads.
  void cmd_engine_option();
  // "option UCI_LimitStrength=0|1" and "option UCI_Elo=N" of the full engine: its strength level.
  void cmd_option();
  void cmd_setboard();
  bool cmd_undo();
  void cmd_go();
  void cmd_clock();
  void start_analysis();
  // The thinking line of a completed iteration, on the search thread.
  void post_thinking(const SEARCH_REPORT& report);
  // Castling as this game writes it: O-O / O-O-O in Chess960, else the king's move (e1g1).
  CASTLING_TEXT castling_text() const;
  // The position the running search or analysis started from, for its thinking lines' castling.
  BOARD m_think_root;
  CASTLING_TEXT m_think_castling = CASTLING_TEXT::KING_TARGET;
  // Clears the transcript's table of reached positions and logs the game's first position.
  void begin_game(const char* label);
  // The engine's move for root, on the search thread.
  void finish_move(MOVE best, const BOARD& root);
  SEARCH_LIMITS move_limits() const;
  // Counts the current position in m_reached and writes its "rpt: " line to log.
  void record_position(std::ostream& log);
  // Abandons any search and waits for it, so that only this thread runs on.
  void end_search();
  [[noreturn]] void end_process();

  std::unordered_map<bb_t, int, BB_HASH> m_reached;
  bool m_post;        // thinking output for the engine's own moves
  bool m_analysing;
  // Set once per search by whichever comes first: its done callback (the move is made) or a line
  // that drops it (no move). Without a move search it is set.
  std::atomic<bool> m_settled;
  SEARCH_LIMITS::CLOCK::time_point m_line_time;  // when m_line was read

  // The clock: the time control, the engine's clock, "st" and "sd".
  XBOARD_LEVEL m_level;
  bool m_has_level;
  bool m_has_time;
  long m_time_left_ms;
  long m_move_time_ms;  // 0: none
  long m_depth_limit;   // 0: none

  // The input queue, shared by the reader thread, the command loop and the done callback.
  std::mutex m_queue_mutex;
  std::condition_variable m_queue_changed;  // a line arrived, or an owed move was settled
  std::deque<INPUT_LINE> m_queue;
  bool m_move_owed;  // a search for the engine's own move runs and its done callback has not ended
  // While a move is owed: the lines at the head of m_queue already looked at for "?", "result" and
  // the quit commands, and whether an "analyze" is among them (an "exit" after it leaves that
  // analysis instead of quitting).
  std::size_t m_scanned;
  bool m_scanned_analyze;
  std::thread m_reader;
};
