// The text format of positions with game results, shared by tools/datagen (writer) and
// tools/tune (reader).
//
// One position a line:
//   <FEN> [<result>] <game>
// FEN is the usual four or six fields (placement, side, castling, en passant, and optionally the
// half-move and full-move counters); result is the game's result from White's side: 1.0 a White
// win, 0.5 a draw, 0.0 a Black win (1-0, 1/2-1/2 and 0-1 are read too); game, optional, is a token
// without spaces naming the game the position comes from (datagen writes <seed>-<worker>-<n>).
// Lines of one game are consecutive. Files can be concatenated, split at line ends and shuffled
// with standard tools; a reader that finds no game token treats a run of consecutive lines with the
// same result as one game (which only makes the groups coarser, never mixes games across them).
// Lines that start with '#' and empty lines are skipped.
#pragma once

#include <string>

#include "core/board.h"

namespace zk_tools {

struct TRAINING_LINE {
  BOARD m_board;
  double m_result;     // White's score: 1, 0.5 or 0
  std::string m_game;  // empty when the line names no game
};

enum class LINE_KIND { POSITION, SKIP, ERROR };

// Reads one line; POSITION fills out, SKIP is a comment or an empty line, ERROR anything else
// (then out is left unspecified).
LINE_KIND parse_training_line(const std::string& line, TRAINING_LINE& out);

// The line for a board (any side to move), a White-side result and a game token (may be empty).
std::string format_training_line(const BOARD& board, double result, const std::string& game);

}  // namespace zk_tools
