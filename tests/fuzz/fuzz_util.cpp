/*
 * Drives a board through evaluation, hashing, printing, FEN reading and move making, and aborts
 * the process as soon as a checked property breaks. exercise_position is the centre: it tests the
 * given position first, then the board after each legal move, and has count_legal generate and
 * make the replies there. Text output goes to a discarding stream, so the formatting code runs
 * without printing.
 */
#include "tests/fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/constant_table.h"
#include "movegen/attacks.h"
#include "movegen/gen_moves.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"

namespace fuzz {

// buf is constructed before os and so destroyed after it, which keeps the stream's buffer pointer
// valid for the stream's whole life.
std::ostream& null_stream() {
  static NULL_BUF buf;
  static std::ostream os(&buf);
  return os;
}

// The buffer is static because the three streams keep using its address after the function
// returns.
void silence_standard_streams() {
  static NULL_BUF buf;
  std::cout.rdbuf(&buf);
  std::cerr.rdbuf(&buf);
  std::clog.rdbuf(&buf);
}

// Uses C stdio because silence_standard_streams replaces only the buffers of the C++ streams, so
// this message still appears.
void property_failed(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz property `%s' failed\n", file, line, expr);
  std::fflush(stderr);
  std::abort();
}

BOARD fixed_position(const char* fen) {
  BOARD board;
  std::string rest;
  FUZZ_CHECK(board.read_fen(fen, rest));
  FUZZ_CHECK(board.is_valid());
  return board;
}

namespace {

// Legal moves one ply below `board`, counted with the engine's own generate, make, test cycle.
unsigned count_legal(const BOARD& board) {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = board.gen_moves(action);
  unsigned legal = 0;
  for (unsigned i = 0; i < n; ++i) {
    BOARD after;
    board.make_move(after, action.m_moves[i]);
    // gen_moves may list moves that fail this test, so legality is known only after the move is
    // made on a copy.
    if (!after.king_attacked()) ++legal;
  }
  return legal;
}

// Both castling notations read back to the same board (in Chess960 reading, which takes every
// standard position too); a position of standard chess also reads back without it.
void check_fen_round_trip(const BOARD& board) {
  for (const BOARD::CASTLING_FIELD form : {BOARD::CASTLING_FIELD::X_FEN, BOARD::CASTLING_FIELD::SHREDDER}) {
    BOARD again;
    std::string rest;
    FUZZ_CHECK(again.read_fen(board.fen(form), rest, true));
    // Leftover text would mean that the reader stopped before the end of a FEN the engine itself
    // wrote.
    FUZZ_CHECK(rest.empty());
    FUZZ_CHECK(again == board);
  }
  if (board.has_standard_castling()) {
    BOARD again;
    std::string rest;
    FUZZ_CHECK(again.read_fen(board.fen(), rest));
    FUZZ_CHECK(again == board);
  }
}

}  // namespace

void exercise_position(const BOARD& board) {
  // The results of these calls are dropped; they run so that a crash or a tripped assertion inside
  // them shows up.
  board.evaluate(SCORE::MIN, SCORE::MAX);
  board.is_draw_by_material();
  board.zobrist_hash(CONSTANT_TABLE::random_values);
  board.show_board(null_stream());
  check_fen_round_trip(board);

  const MOVE_MAKER legal(board);
  for (unsigned i = 0; i < legal.m_count; ++i) {
    const MOVE m = legal.move(i);
    // The lookup must invert the list order, so a move listed twice would fail at one of its two
    // indices.
    FUZZ_CHECK(legal.index_of(m) == i);
    board.is_pseudo_move(m);  // killer test: en passant is not recognised, so no property
    null_stream() << m << m.coordinate_notation(board.m_color == D) << move_text(board, m, CASTLING_TEXT::O_O)
                  << move_text(board, m, CASTLING_TEXT::KING_TAKES_ROOK);
    const BOARD& after = legal.board(i);
    after.evaluate(SCORE::MIN, SCORE::MAX);
    check_fen_round_trip(after);
    count_legal(after);
  }
}

// "a\nb\n" gives "a", "b" and "", and an empty text gives one empty line, so the result is never
// empty. start is at most text.size(), which substr accepts.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

}  // namespace fuzz
