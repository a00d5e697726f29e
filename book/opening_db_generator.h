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

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// Reads pgn_file (a plain file, a pipe, a FIFO or /dev/stdin alike) and writes the database to
// out_file, the decision log to standard output. Returns the exit status: 0 after a normal run, even
// one that selects no position (the database is then empty); 1, with a message on standard error,
// when a file cannot be opened, when not one game could be read from the input, when the counting
// runs out of memory, or when the database or the log cannot be written. The database goes to a
// temporary file beside out_file that replaces it only after a normal run, so a failed or
// interrupted run leaves an existing out_file as it was (a FIFO or a device as out_file is written
// directly).
int generate_opening_db(const std::string& pgn_file, const std::string& out_file,
                        unsigned max_plies);

// The same on open streams: games from pgn, records to db, the decision log to log, progress and
// collision lines to err. Returns the number of games read; when it is 0, nothing is selected and
// neither db nor log is written to.
std::uint64_t generate_opening_db(std::istream& pgn, std::ostream& db, std::ostream& log, std::ostream& err,
                                  unsigned max_plies);
