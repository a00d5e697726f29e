// Reading chess games from PGN text.
//
// PGN_READER reads games one after another from a stream it does not own and turns each into the
// list of its moves and its result. It accepts the common export form only: tag pairs, then move
// pairs "n. white black" in standard algebraic notation numbered 1, 2, 3 ..., with at most one
// numeric annotation ("$n") and then one comment ("{...}" or "(...)", not nested) after each move,
// and a result token after either move. Anything else ends the move text at that point; the caller
// then discards the rest with skip_corrupted_game, which stops at the next "[".
//
// Every game is replayed from the standard start position, whatever its tags say. The moves are
// side-relative, each in the frame of the position it was played in, exactly as parse_SAN returns
// them: replaying is make_move then reflect_in_place, move after move.
//
// The reader takes its bytes straight from the stream's buffer and never puts one back or seeks, so
// a pipe, a FIFO or a terminal gives exactly what a plain file with the same text gives, wherever
// the stream's buffer happens to be refilled. To tell a result ("1-0") from the next pair's number
// ("10.") it takes the digit and, when it is a number's, holds it back itself: at most that one
// byte has left the stream without being consumed by the reader.
//
// No text the reader keeps or skips as one piece (a token, a tag name or value, a comment) may be
// longer than MAX_TEXT bytes: the game that holds a longer one is treated as corrupted
// (read_one_game fails with a message on standard error) and the reader's memory stays
// bounded whatever the input.
//
// Invariants: a failing operation leaves the reader where it stopped; no operation loops without
// consuming a character or reaching the end of input, and nothing read from the stream (numbers of
// any length, any byte value) can reach an assertion. A caller looping read_one_game /
// skip_corrupted_game ends exactly when the input is exhausted.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/move.h"
#include "core/zk_assert.h"

class PGN_READER {
 public:
  // The longest token, tag name, tag value or comment a game may hold.
  static constexpr std::size_t MAX_TEXT = std::size_t(1) << 20;

  // The board starts as the start position, so that even a read_move before the first game works
  // on a valid position.
  explicit PGN_READER(std::istream& in);

  // Consumes white space (isspace).
  void skip_ws();
  // At "(" or "{": consumes up to and including the first ")" or "}"; otherwise consumes nothing.
  // Does not skip white space first.
  void skip_comment();
  // Consumes white space, then a "$" with the decimal number after it, when there is one.
  void skip_dollar();
  // One tag pair [Name "value"]; the value may hold backslash escapes. A "Result" tag sets m_result.
  bool read_tag();
  // read_tag until it fails; true when at least one tag pair was read.
  bool read_tag_pairs();
  // Move pair number n, starting at its number (no white space is skipped before it). True when the
  // pair was read, or the game's result came in place of one of its moves.
  bool read_move(unsigned n);
  // read_move(1), read_move(2), ... until one fails; true when at least one succeeded.
  bool read_move_text();
  // One whole game: its tags (which must be there) and its move text. The game is accepted when at
  // least one pair was read or the first pair broke off after White's move; otherwise
  // "corrupted MOVEs" goes to standard error. A game with a text longer than MAX_TEXT is refused
  // whatever was read of it.
  bool read_one_game();
  // Discards input up to the next "["; false when the input ends first (or had already ended).
  bool skip_corrupted_game();

  unsigned n_moves() const { return static_cast<unsigned>(m_moves.size()); }
  MOVE move(unsigned i) const {
    ZK_ASSERT(i < n_moves());
    return m_moves[i];
  }
  // The game's result for White: 1 won, -1 lost, 0 anything else. Each game starts at 0 until its
  // own "Result" tag says otherwise.
  int result() const { return m_result; }

 private:
  using TRAITS = std::istream::traits_type;

  // The next byte as an unsigned value, or eof; peek leaves it, get consumes it.
  int peek() { return m_held != TRAITS::eof() ? m_held : m_buf->sgetc(); }
  int get() {
    const int c = m_held;
    if (c == TRAITS::eof()) return m_buf->sbumpc();
    m_held = TRAITS::eof();
    return c;
  }
  // Reads a run of decimal digits; the value saturates instead of overflowing.
  unsigned long long read_digits();
  // A token as read: its length and its first KEPT bytes. No move text, result or tag name the
  // reader looks for is that long, so a longer token is only measured, never kept whole.
  struct TOKEN {
    static constexpr std::size_t KEPT = 16;
    char m_text[KEPT];
    std::size_t m_length = 0;

    bool kept_whole() const { return m_length <= KEPT; }
    // The kept bytes: the whole token when kept_whole().
    std::string_view text() const { return std::string_view(m_text, kept_whole() ? m_length : KEPT); }
  };

  // Applies one move text; 1 a move was played, 0 it was a result token, -1 it is unreadable.
  int apply_move_text(const TOKEN& text);
  // White space, then the bytes up to the next white space (the text a stream's >> reads into a
  // string) into token; at most MAX_TEXT of them, a longer token sets m_overlong and stops there.
  void read_token(TOKEN& token);
  // Records that a text passed MAX_TEXT; always false, for the caller to return.
  bool overlong();

  std::streambuf* m_buf;
  int m_held;        // a byte taken from m_buf and not yet consumed, or eof
  bool m_overlong;   // the current game held a text longer than MAX_TEXT
  BOARD m_start;  // the standard start position, where every game is replayed from
  BOARD m_board;
  std::vector<MOVE> m_moves;
  int m_result = 0;
};
