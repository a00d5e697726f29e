// Reading coordinate move text (e2e4, e1g1, e7e8q), the move form of the xboard protocol.
//
// Writing is MOVE::coordinate_notation (core/move.h). Reading is split in two: the form check below
// turns the text into a move word of the side-relative frame, and the caller looks that word up in
// the legal moves of its position (MOVE_MAKER::index_of), so that a text of the right form that
// names no legal move can be told from a text that is not a move at all.
#pragma once

#include <string>

#include "core/board.h"
#include "movegen/move_maker.h"

// True when text has the move form: exactly 4 characters, or 5 whose fifth is one of the lower-case
// promotion letters q, r, b, n; files 'a'..'h' and ranks '1'..'8'. flip mirrors the ranks (black to
// move). On success move holds the word with that origin, target and promotion (0 without a letter).
bool parse_coordinate_text(const std::string& text, bool flip, MOVE& move);

// The legal move of board written as text, or the empty move when the text has no move form or
// names no legal move of the position.
MOVE read_coordinate_move(const BOARD& board, const MOVE_MAKER& legal, const std::string& text);
