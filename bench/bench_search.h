// Search benchmark: the fixed positions of bench/search_positions.h searched at depths 3 to 6 (or
// 3 to MAX_DEPTH), each through a fresh search driver writing to a null stream. Prints each
// position's node count and chosen move, the total node count (the signature, compared with
// SEARCH_SIGNATURE when the default depths run), the time and the nodes per second.
//
// Takes the arguments of its subcommand, argv[0] being "search":
//   search [MAX_DEPTH]    MAX_DEPTH 3..12, default 6
// Returns 0, 1 when the default run's signature differs from SEARCH_SIGNATURE, 2 on a malformed
// command line.
#pragma once

int bench_search(int argc, char** argv);
