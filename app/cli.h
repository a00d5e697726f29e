// The xboard front end.
//
// CLI reads xboard commands and coordinate moves from its input stream, one per line, keeps the
// game position and the positions before each move of the current game, and lets its search driver
// move whenever the engine is on move and not in force mode. Its output stream carries only
// protocol replies ("move ", "Illegal move: ", "RESULT ", the feature line, "Error ..."); everything
// read and decided is written to the log stream, which makes the log a full transcript. Every line
// on either stream ends with a flushing end of line.
//
// Invariants:
// - m_board holds a position only once m_has_position is set (the first "new"); before that a move
//   word, "go" and "undo" are refused with a reply and change nothing.
// - state_stack holds the positions before each half-move of the current game, newest at the back;
//   "new" empties it together with the repetition table of the driver.
// - Every position reached by a move is recorded in m_dispatcher.m_repetitions (key: zobrist_hash
//   over random_values) and reported as an "rpt: " line on the driver's stream.
// - More than MOVE_LIMIT saved positions end the process (status 0) at the next line that is not a
//   listed command. The quit commands end it too; both flush the streams first.
#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <ostream>
#include <string>

#include "app/param.h"
#include "core/board.h"
#include "search/dispatcher.h"

class CLI {
 public:
  // Saved positions beyond which the next move line ends the process.
  static constexpr std::size_t MOVE_LIMIT = 500;

  const PARAM& m_param;
  std::istream& m_input;
  std::ostream& m_output;
  std::ostream& m_log;
  std::string m_line;
  std::string m_cmd;
  std::string m_arg;
  bool m_force;
  BOARD m_board;
  std::deque<BOARD> state_stack;
  DISPATCHER m_dispatcher;
  bool m_has_position;  // set by the first "new"

  // The driver is built from param.m_n_workers, the log stream and param.m_trace.
  CLI(const PARAM& param, std::istream& input, std::ostream& output, std::ostream& log);
  CLI(const CLI&) = delete;
  CLI& operator=(const CLI&) = delete;

  // The command loop; returns when the input stream leaves the good state.
  void run();
  // Plays m_cmd as the opponent's move. False when the text has no move form; true when it has,
  // whether the move was played or refused.
  bool cmd_parse_move();
  // The engine moves for the side to move, or announces the result when that side cannot move.
  void tell_move();

 private:
  void split_line();
  void cmd_new();
  void cmd_undo();
  void cmd_go();
  // Makes `after` the game position, saving the old one, and records it.
  void play(const BOARD& after);
  void record_position();
  [[noreturn]] void end_process();
};
