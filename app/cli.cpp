/*
 * Turns input lines, one at a time, into changes of the game or replies. The loop splits a line
 * into a command word and its argument, compares the word with the known commands, and hands a
 * word it does not know to the move parser. Moves of both sides go through the same step, which
 * saves the current position, installs the new one and counts it in the driver's repetition table.
 * A search runs to its end before the next line is read.
 */
#include "app/cli.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "app/line_input.h"
#include "core/constant_table.h"
#include "core/zk_assert.h"
#include "movegen/attacks.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"

namespace {

const char* const FEATURES = "feature playother=1 colors=0 done=1 sigint=0 sigterm=0";

// The cast matters: isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool is_blank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

}  // namespace

CLI::CLI(const PARAM& param, std::istream& input, std::ostream& output, std::ostream& log)
    : m_param(param),
      m_input(input),
      m_output(output),
      m_log(log),
      m_force(false),
      m_board(),
      m_dispatcher(param.m_n_workers, log, param.m_trace),
      m_has_position(false) {}

void CLI::run() {
  m_log << "seed = " << m_param.m_seed << std::endl;
  for (;;) {
    // Tested before the read, so a line that uses up the input is still carried out before the
    // loop ends.
    if (!m_input.good()) return;
    m_line = read_command_line(m_input, m_log);
    split_line();
    m_log << "***" << m_cmd << " --- " << m_arg << std::endl;

    if (m_cmd == "exit" || m_cmd == "q" || m_cmd == "quit") {
      end_process();
    } else if (m_cmd == "xboard") {
    } else if (m_cmd == "protover") {
      m_output << FEATURES << std::endl;
    } else if (m_cmd == "new") {
      cmd_new();
    } else if (m_cmd == "variant") {
      m_log << "Not supported: " << m_cmd << std::endl;
    } else if (m_cmd == "time" || m_cmd == "otim") {
      // The engine keeps no clock: its thinking is bounded by the depths alone.
    } else if (m_cmd == "force") {
      m_force = true;
    } else if (m_cmd == "undo") {
      cmd_undo();
    } else if (m_cmd == "go") {
      cmd_go();
    } else if (m_cmd == "playother") {
      // The engine takes the side not on move: it answers the opponent's next move.
      m_force = false;
    } else if (!cmd_parse_move()) {
      m_log << "UNKNOWN" << std::endl;
    }
  }
}

// For "  go  now x " i stops at 2 and end at 4, giving m_cmd "go"; end then moves to 6 and m_arg
// is "now x ", its trailing blank kept. On a blank line both come out empty, since substr accepts
// a start equal to the size.
void CLI::split_line() {
  std::size_t i = 0;
  while (i < m_line.size() && is_blank(m_line[i])) ++i;
  std::size_t end = i;
  while (end < m_line.size() && !is_blank(m_line[end])) ++end;
  m_cmd = m_line.substr(i, end - i);
  while (end < m_line.size() && is_blank(m_line[end])) ++end;
  m_arg = m_line.substr(end);
}

void CLI::cmd_new() {
  std::string rest;
  const bool ok = m_board.read_fen(START_FEN, rest);
  ZK_ASSERT(ok);
  m_has_position = true;
  // A new game starts a new history: the move limit and the repetition table count this game.
  state_stack.clear();
  m_dispatcher.m_repetitions.clear();
  m_log << "new: " << std::endl;
  m_board.show_board(m_log);
  m_log << std::endl;
}

void CLI::cmd_undo() {
  if (!m_has_position) {
    m_output << "Error (no position): " << m_cmd << std::endl;
    return;
  }
  if (state_stack.empty()) {
    m_log << "UNDO: nothing to undo" << std::endl;
    return;
  }
  // The repetition table keeps its counts.
  m_board = state_stack.back();
  state_stack.pop_back();
  m_log << "UNDO: ";
  m_board.show_board(m_log);
  m_log << std::endl;
}

void CLI::cmd_go() {
  if (!m_has_position) {
    m_output << "Error (no position): " << m_cmd << std::endl;
    return;
  }
  m_force = false;
  tell_move();
}

bool CLI::cmd_parse_move() {
  // With 500 saved positions a move still passes and makes 501; the next line that gets here then
  // ends the process.
  if (state_stack.size() > MOVE_LIMIT) {
    m_log << "too many moves" << std::endl;
    end_process();
  }
  MOVE parsed = MOVE();
  // The board is held from the mover's side, so when D is to move the typed squares are flipped to
  // match it. Before the first position the text is read unflipped, just to tell a move from an
  // unknown word.
  if (!parse_coordinate_text(m_cmd, m_has_position && m_board.m_color == D, parsed)) return false;
  if (!m_has_position) {
    m_output << "Illegal move (no position): " << m_cmd << std::endl;
    return true;
  }

  const MOVE_MAKER legal(m_board);
  const unsigned i = legal.index_of(parsed);
  if (i == legal.m_count) {
    m_log << "rejected move " << " " << m_cmd << std::endl;
    m_board.show_board(m_log);
    m_log << std::endl;
    m_output << "Illegal move: " << m_cmd << std::endl;
    return true;
  }

  m_log << "opponent move made: " << legal.move(i) << std::endl;
  legal.board(i).show_board(m_log);
  m_log << std::endl;
  play(legal.board(i));
  if (!m_force) tell_move();
  return true;
}

void CLI::tell_move() {
  m_log << "CLI::tell_move() " << std::endl;
  const MOVE_MAKER legal(m_board);
  if (legal.m_count == 0) {
    if (m_board.king_attacked()) {
      // The side to move is checkmated: the other colour wins.
      m_output << (m_board.m_color == L ? "RESULT 0-1" : "RESULT 1-0") << std::endl;
      m_log << "I lost" << std::endl;
    } else {
      m_output << "RESULT 1/2-1/2" << std::endl;
      m_log << "I have no legal moves" << std::endl;
    }
    return;
  }

  m_dispatcher.set_task(m_board, m_param.m_min_depth, m_param.m_max_depth);
  // Polled once a second, so a reply can lag the end of a search by up to about that long.
  while (!m_dispatcher.is_ready()) {
    sleep(1);
    m_log << "..." << std::endl;
  }

  const MOVE best = m_dispatcher.m_best_move;
  const unsigned i = legal.index_of(best);
  if (i == legal.m_count) {
    // Only a search with no depth to run ends without a move; the command line refuses that.
    if (best.empty()) {
      m_output << "Error (no move found): go" << std::endl;
      return;
    }
    ZK_ASSERT(0);
  }

  // Built before play() replaces m_board: afterwards m_color would belong to the side that
  // answers, and the squares would be flipped the wrong way.
  const std::string text = legal.move(i).coordinate_notation(m_board.m_color == D);
  m_output << "move " << text << std::endl;
  play(legal.board(i));
  m_log << "My move: " << text << std::endl;
  m_board.show_board(m_log);
  m_log << std::endl;
}

void CLI::play(const BOARD& after) {
  state_stack.push_back(m_board);
  m_board = after;
  record_position();
}

void CLI::record_position() {
  const bb_t key = m_board.zobrist_hash(CONSTANT_TABLE::random_values);
  ++m_dispatcher.m_repetitions[key];
  m_dispatcher.m_out << "rpt: " << m_dispatcher.m_repetitions.size() << " " << m_board.fen()
                     << std::endl;
}

// std::exit does not unwind the stack, so local objects, streams among them, get no destructor
// call; what they still buffer is written out here.
void CLI::end_process() {
  m_output.flush();
  m_log.flush();
  m_dispatcher.m_out.flush();
  std::exit(0);
}
