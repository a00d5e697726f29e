// The annotate mode: every game of a PGN file judged by the full engine.
//
//   zelkora annotate GAMES.pgn [--movetime MS | --depth D | --nodes N] [--jobs N] [--hash MB]
//                              [--out FILE.pgn] [--svg DIR] [--players]
//
// Each game of GAMES.pgn ("-": standard input) is read with PGN_GAME_READER, analysed by
// analyse_game (game_analysis.h: one search a position, with the limit given; --nodes 100000 by
// default) and written as PGN by write_annotated_game (annotated_pgn.h), to --out or else to
// standard output, with [Annotator "Zelkora ..."] naming the engine and its limit. With --svg, the
// game's evaluation graph (eval_graph.h) goes to DIR/game-N.svg, N its number in the input (from 1;
// the directory is created when missing).
//
// --jobs N (1 to 64, default 1) analyses N games at once, each on a thread of its own with an
// engine of its own (--hash MB each, default 16, one search thread); the output keeps the input's
// order, and since every game starts from a fresh engine, a --nodes or --depth run writes the same
// file at any N. Games stream through: at most 2 N are held at once, whatever the file's size.
//
// A game the reader refuses is skipped with a message on standard error naming its number, the
// line it began on and the line where reading stopped; the run goes on and the summary counts it.
// --out is written to a temporary file beside it and renamed when the run ends
// (FILE_REPLACEMENT), so an interrupted run leaves no half file under the name; an SVG file is
// likewise complete or absent. While standard error is a terminal, a progress line shows the
// games and moves done and, for a regular input file, the time left.
//
// The summary on standard error counts the games, moves, skipped games and marks; with --players
// it is followed by a line a player (by the White and Black tags): games, moves, the mean drop in
// expected score a move, and ?!, ?, ?? a hundred moves.
//
// Returns the exit status: 0 after a run (skipped games included), 1 when the arguments are wrong
// (a message and the usage on standard error) or a file cannot be opened or written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// args: the words after "annotate".
int run_annotate(const std::vector<std::string>& args);

// The mode's usage text.
void write_annotate_usage(std::ostream& out);
