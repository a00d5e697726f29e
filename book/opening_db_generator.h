// Building the opening database from a PGN collection (the gen_ogdb mode).
//
// The first `max_plies` plies of every game are replayed and counted: for each position (keyed by
// the side-relative board with its colour cleared, so a position and its colour-mirrored twin
// share one entry) and each move played there, the games won, drawn and lost by the side that
// played it. Then every position whose most played move has at least 10 games gets one 16-byte
// record (key, then eight move-index bytes, both little-endian) naming up to eight moves that were
// played often enough and scored close enough to the best, the more popular ones repeated to fill
// the eight slots. Every decision is logged on standard output; progress and Zobrist collisions go
// to standard error.
//
// Move indices are positions in the MOVE_MAKER list of the record's position, so a record is only
// meaningful for this program's move generator; every index written is below 255 and below the
// number of legal moves of its position.
#pragma once

#include <istream>
#include <ostream>
#include <string>

// Reads pgn_file and writes the database to out_file. Returns the exit status: 0 after a normal
// run, 1 when either file cannot be opened (reported on standard error; no database is written,
// and the input is opened first, so an unreadable input leaves an existing out_file untouched).
int generate_opening_db(const std::string& pgn_file, const std::string& out_file,
                        unsigned max_plies);

// The same on open streams: games from pgn, records to db, the decision log to log, progress and
// collision lines to err.
void generate_opening_db(std::istream& pgn, std::ostream& db, std::ostream& log, std::ostream& err,
                         unsigned max_plies);
