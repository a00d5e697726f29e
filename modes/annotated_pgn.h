// A game with its analysis as PGN text.
//
// write_annotated_game writes the game's tag pairs as read (an Annotator tag replaced by, or
// followed by, `annotator`), then its moves in SAN, each followed by its mark's numeric annotation
// ($6 ?!, $2 ?, $4 ??) and the comment {[%eval E]} of the position after it (game_analysis.h's
// eval_text); after a ? or ?? the engine's better move and the line it expects, at most
// BETTER_LINE_PLIES moves, as a variation. The game's own comments and variations are not
// copied. Lines are at most 79 characters; the game ends with its result and a blank line.
#pragma once

#include <ostream>
#include <string>

#include "book/pgn_game_reader.h"
#include "full/wdl.h"
#include "modes/game_analysis.h"

constexpr int BETTER_LINE_PLIES = 6;

void write_annotated_game(std::ostream& out, const PGN_GAME& game, const GAME_ANALYSIS& analysis,
                          const std::string& annotator, const full::WDL_MODEL& model);

// A tag value as PGN writes it: quotes and backslashes escaped, control bytes as blanks.
std::string pgn_tag_value(const std::string& value);

// "12." for White's move of move number 12, "12..." for Black's.
std::string move_number_text(int number, bool black);
