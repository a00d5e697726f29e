// Perft benchmark: the number of leaf nodes of the legal move tree of a position (movegen/perft.h),
// with the time it took and the nodes per second.
//
// Both entry points take the arguments of their subcommand, argv[0] being the subcommand word:
//   perft DEPTH [FEN] [--divide]   one position (the start position without FEN); --divide first
//                                  prints the count below every legal root move, in real coordinates
//                                  (castling as the king taking its rook when the position's
//                                  castling rooks are not standard chess's)
//   perft-suite [MAX_DEPTH]        the published counts of six standard positions, each at its
//                                  deepest published depth, or at MAX_DEPTH if that is smaller
// They return the process exit status: 0 on success, 1 on a count that differs from the published
// one, 2 on a malformed command line or FEN.
#pragma once

int bench_perft(int argc, char** argv);
int bench_perft_suite(int argc, char** argv);
