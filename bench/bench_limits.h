// Cost of the search limits: the bench positions (bench/search_positions.h) searched at depths 3
// to MAX_DEPTH (default 7) with no limits and with every limit set but never reached (an hour of
// soft and hard time, 2^60 nodes, a stop flag nobody sets, a report sink), each position both ways
// back to back in alternating order, for ROUNDS rounds (default 7, at least 5). Nodes per second
// count the searching thread's processor time. Prints each round's figures and ratio, the medians,
// then how far past a 20 ms hard budget an endless search of each position runs (the latency of a
// stop). Run it pinned: taskset -c CPU zelkora-bench limits.
//
// Takes the arguments of its subcommand, argv[0] being "limits":
//   limits [ROUNDS [MAX_DEPTH]]   ROUNDS 5..99, MAX_DEPTH 3..12
// Returns 0, 1 when the two kinds of search counted different nodes, 2 on a malformed command line.
#pragma once

int bench_limits(int argc, char** argv);
