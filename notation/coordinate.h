// Coordinate move text (e2e4, e1g1, e7e8q), the move form of both protocols.
//
// Castling has two written forms. Standard chess writes the king's move onto its target (e1g1,
// e1c1), which is MOVE::coordinate_notation; Chess960 (chess960 true below) writes the king taking
// its own castling rook (e1h1, and b1a1 for a king on b1 castling with the rook on a1), the only
// form that never reads as one of the king's steps. Every other move is written alike in both.
//
// Reading is split in two: the form check below turns the text into a move word of the
// side-relative frame, and read_coordinate_move looks that word up in the legal moves of its
// position (MOVE_MAKER::index_of), so that a text of the right form that names no legal move can be
// told from a text that is not a move at all.
#pragma once

#include <string>

#include "core/board.h"
#include "movegen/move_maker.h"

// True when text has the move form: exactly 4 characters, or 5 whose fifth is one of the lower-case
// promotion letters q, r, b, n; files 'a'..'h' and ranks '1'..'8'. flip mirrors the ranks (black to
// move). On success move holds the word with that origin, target and promotion (0 without a letter).
bool parse_coordinate_text(const std::string& text, bool flip, MOVE& move);

// The legal move of board written as text, or the empty move when the text has no move form or
// names no legal move of the position. Castling is read in the form of the mode only: e1g1 without
// chess960, the king taking its rook with it.
MOVE read_coordinate_move(const BOARD& board, const MOVE_MAKER& legal, const std::string& text, bool chess960 = false);

// How castling is written: the king's move onto its target (standard chess's e1g1), the king taking
// its rook (Chess960 under UCI: e1h1), or O-O / O-O-O (Chess960 under xboard).
enum class CASTLING_TEXT { KING_TARGET, KING_TAKES_ROOK, O_O };

// The text of a move of board (real ranks); "" for the empty move.
std::string move_text(const BOARD& board, MOVE move, CASTLING_TEXT castling);
// The same, castling in the form of the mode: the king taking its rook with chess960.
inline std::string coordinate_text(const BOARD& board, MOVE move, bool chess960) {
  return move_text(board, move, chess960 ? CASTLING_TEXT::KING_TAKES_ROOK : CASTLING_TEXT::KING_TARGET);
}
