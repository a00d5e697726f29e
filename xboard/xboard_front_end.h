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
// Threads: the command loop runs on the caller's thread; the session's search thread writes the
// driver's iteration lines and the thinking lines, and finishes an engine move (the "move" reply,
// the move played, its log lines). Each thread writes through its own pair of LINE_STREAMs, so
// lines never mix. While the engine thinks on its own move, the loop reads on: "?" makes it move
// at once, "result" and the quit commands make it stop without moving, "post", "nopost" (for the
// next search), "." and the commands accepted without a reply are handled beside the search, and
// every other line waits until the move is made, so it is handled exactly as when it arrives after
// the move. While analysing, a line that changes the position or leaves the analysis stops it
// first, the analysis restarts on the new position, and every other line ("." and "ping" too) is
// handled beside it. Thinking lines come once per completed iteration: always in analysis, after "post"
// for the engine's own moves.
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
// - More than MOVE_LIMIT saved positions end the process (status 0) at the next line that is not a
//   listed command. The quit commands end it too; both stop any search and flush the streams first.
#pragma once

#include <atomic>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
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
  // Saved positions beyond which the next move line ends the process.
  static constexpr std::size_t MOVE_LIMIT = 500;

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
  GAME_SESSION m_session;

  // The session's driver writes to the log, with trace lines up to param.m_trace.
  CLI(const PARAM& param, std::istream& input, std::ostream& output, std::ostream& log);
  CLI(const CLI&) = delete;
  CLI& operator=(const CLI&) = delete;

  // The command loop; returns when the input stream leaves the good state, after the engine move
  // in progress (if any) was made.
  void run();
  // Plays m_cmd as the opponent's move. False when the text has no move form; true when it has,
  // whether the move was played or refused.
  bool cmd_parse_move();
  // The engine starts thinking on a move for the side to move, or announces the result when that
  // side cannot move. The search thread makes the move.
  void tell_move();

  // The thinking line of a report: "PLY SCORE TIME NODES PV" with the score in centipawns (mates
  // as 100000 + N or -100000 - N, N in moves) and the time in centiseconds.
  static std::string thinking_line(const SEARCH_REPORT& report);

 private:
  void split_line();
  void meet_search();
  void cmd_new();
  void cmd_setboard();
  bool cmd_undo();
  void cmd_go();
  void cmd_clock();
  void start_analysis();
  // The thinking line of a completed iteration, on the search thread.
  void post_thinking(const SEARCH_REPORT& report);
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
  std::atomic<bool> m_abandon;  // the running search ends without a move
  SEARCH_LIMITS::CLOCK::time_point m_line_time;  // when m_line was read

  // The clock: the time control, the engine's clock, "st" and "sd".
  XBOARD_LEVEL m_level;
  bool m_has_level;
  bool m_has_time;
  long m_time_left_ms;
  long m_move_time_ms;  // 0: none
  long m_depth_limit;   // 0: none
};
