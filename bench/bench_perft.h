// Perft benchmark: the number of leaf nodes of the legal move tree of a position, with the time it
// took and the nodes per second.
//
// The tree is walked with the engine's own cycle: generate the pseudo-legal moves, make each on a
// copy, drop it if the mover's king is attacked (tested only where KING_THREATS says a move can
// expose the king), mirror. The last ply is counted without making its moves (legal_move_count).
//
// Both entry points take the arguments of their subcommand, argv[0] being the subcommand word:
//   perft DEPTH [FEN] [--divide]   one position (the start position without FEN); --divide first
//                                  prints the count below every legal root move, in real coordinates
//   perft-suite [MAX_DEPTH]        the published counts of six standard positions, each at its
//                                  deepest published depth, or at MAX_DEPTH if that is smaller
// They return the process exit status: 0 on success, 1 on a count that differs from the published
// one, 2 on a malformed command line or FEN.
#pragma once

#include <cstdint>

#include "core/board.h"

// The leaf count of the legal move tree of b to the given depth (at least 1).
std::uint64_t perft_nodes(const BOARD& b, int depth);

int bench_perft(int argc, char** argv);
int bench_perft_suite(int argc, char** argv);
