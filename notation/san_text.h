// Writing standard algebraic notation (SAN), the move form of PGN.
//
// san_text gives the text PGN exports use for a legal move of a position: the piece letter (none
// for a pawn), the origin's file, rank or both when another piece of the same kind could go to the
// same square (file first, as the standard asks), "x" for a capture (en passant included), the
// target square in real ranks, "=Q" for a promotion, and "+" or "#" when the move checks or mates;
// castling is "O-O" or "O-O-O". BOARD::parse_SAN reads every such text back as the same move.
#pragma once

#include <string>

#include "core/board.h"
#include "core/move.h"

// Precondition: move is a legal move of board (side-relative frame).
std::string san_text(const BOARD& board, MOVE move);
