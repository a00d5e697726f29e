// Lists of positions, one FEN or EPD line each: the opening sets of matches.
//
// A line holds a position's four FEN fields (placement, side to move, castling, en passant) and
// whatever follows them (clocks, EPD operations), which is not read. Empty lines and lines starting
// with '#' are skipped; a line ending in "\r\n" reads as one ending in "\n". Castling may be written
// as X-FEN or Shredder-FEN (Chess960 rights by their rooks' files).
//
// Two positions are the same opening when their identities are equal or their keys are. The
// identity is the four FEN fields as BOARD::fen writes them, the en passant field '-' unless an en
// passant capture is legal (lists differ in whether they name an en passant square no pawn can
// take on); the key is the classic key (BOARD::zobrist_hash) of that position, which also takes
// a position and its colour-mirrored twin for one.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "core/board.h"

namespace zk_tools {

// The board with its en passant mark cleared when no en passant capture is legal.
BOARD without_idle_en_passant(const BOARD& board);
// The four FEN fields of without_idle_en_passant(board), without a trailing blank.
std::string position_identity(const BOARD& board);
std::uint64_t position_key(const BOARD& board);

// Reads every position of the list (any bytes from outside) into boards; false with the first bad
// line's number and text in error when a line is not a valid position (BOARD::read_fen and
// BOARD::is_valid) or leaves its side to move no legal move.
bool read_position_list(std::istream& in, std::vector<BOARD>& boards, std::string& error);

}  // namespace zk_tools
