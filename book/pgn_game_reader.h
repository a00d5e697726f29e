// Reading whole games from PGN text: tags, start position, moves and the comments after them.
//
// PGN_GAME_READER reads the export form and what people and programs write beside it: games with
// or without tag pairs; [FEN] (with or without [SetUp "1"]) as the start position, whose move
// number the movetext continues; move numbers with one or three dots ("12." "12..."), written
// apart from the move or against it ("12.e4"); numeric annotations ("$2"); suffixes "!", "?", "!?"
// and the like on a move; "+" and "#"; brace comments and rest-of-line comments (";"), kept with
// the move they follow; variations "( ... )", nested to any depth, skipped; lines that begin with
// "%", skipped; a UTF-8 byte-order mark at the start of the input. A game ends at its result token ("1-0" "0-1" "1/2-1/2" "*"), at the next "[" or at
// the end of the input.
//
// Games are returned one at a time (next), so memory does not grow with the file. A game that
// cannot be read (a move that is no legal move of its position, a FEN that is no valid position, a
// variant other than standard chess, an unclosed comment or variation, a text longer than
// MAX_TEXT, more than MAX_PLIES moves) is reported as BAD_GAME with a message and the line where
// reading stopped; the reader then skips to the next line that begins with "[" (past the rest of
// the bad game's tag lines when it failed in them) before the next game. Lines are counted from 1, at each "\n".
//
// Move texts are read by BOARD::parse_SAN and, besides its forms, with the origin square written
// whole ("Qa4b3", "Qa4xb3"), as SAN asks when neither the file nor the rank alone tells two pieces
// apart. Moves are side-relative (each in the frame of the position it is played from), as
// BOARD::parse_SAN gives them: replaying is make_move and reflect_in_place, move after move.
//
// Invariants: every call consumes input or returns END; nothing read (any byte, any length) can
// reach an assertion; what the reader keeps is bounded by MAX_TEXT, MAX_TAGS and MAX_PLIES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/move.h"

struct PGN_TAG {
  std::string m_name;
  std::string m_value;  // escapes resolved
  unsigned m_line = 0;  // where it stands
};

struct PGN_GAME {
  std::vector<PGN_TAG> m_tags;  // in the order read
  BOARD m_start;                // the position before the first move
  int m_first_move_number = 1;  // the number of the first move (the FEN's move number)
  int m_halfmove_clock = 0;     // the FEN's half-move clock
  std::vector<MOVE> m_moves;
  // m_comments[i]: the comments after move i, each one's text trimmed, joined by one blank ("" for
  // none). The comments before the first move are in m_preamble.
  std::vector<std::string> m_comments;
  std::string m_preamble;
  std::string m_result;  // the movetext's result token, else the Result tag, else "*"
  unsigned m_line = 0;   // where the game began

  // The tag's value, or "" when the game has no such tag.
  std::string tag(const std::string& name) const;
  // 1 White won, -1 Black won, 0 a draw, -2 no result ("*" or anything else).
  int white_result() const;
};

class PGN_GAME_READER {
 public:
  static constexpr std::size_t MAX_TEXT = std::size_t(1) << 16;  // a tag value, a comment, a token
  static constexpr std::size_t MAX_TAGS = 256;
  static constexpr std::size_t MAX_PLIES = 4000;

  enum STATUS { GAME, BAD_GAME, END };

  explicit PGN_GAME_READER(std::istream& in);

  // The next game into game (GAME); BAD_GAME with error() and error_line() set (game.m_line says
  // where it began); END when the input holds no more games.
  STATUS next(PGN_GAME& game);
  const std::string& error() const { return m_error; }
  unsigned error_line() const { return m_error_line; }
  // The line the reader is at now, and the bytes it has consumed.
  unsigned line() const { return m_line; }
  std::uint64_t bytes() const { return m_bytes; }

 private:
  using TRAITS = std::istream::traits_type;
  int peek() { return m_buf->sgetc(); }
  int get();
  void skip_blank();  // white space, ";" comments and "%" lines
  // Records the first failure of a game (at `line`, 0: the current one); always false.
  bool fail(const std::string& message, unsigned line = 0);
  bool read_tag(PGN_GAME& game);
  bool read_comment(std::string& text);        // at "{"
  bool read_line_comment(std::string& text);   // at ";"
  bool skip_variation();                       // at "("
  bool read_movetext(PGN_GAME& game, BOARD& board);
  bool start_position(PGN_GAME& game, BOARD& board);
  // To the next line that begins with "[" (after the bad game's own tag lines when it failed in them).
  void resynchronise(bool in_tags);

  std::streambuf* m_buf;
  unsigned m_line = 1;
  std::uint64_t m_bytes = 0;
  bool m_line_start = true;  // the next byte begins a line
  bool m_resync = false;       // the last game was bad: skip to the next game first
  bool m_resync_tags = false;  // it failed in its tag pairs
  std::string m_error;
  unsigned m_error_line = 0;
};
