// zelkora-bench: measuring tools beside the engine. The first argument chooses the subcommand,
// which receives the remaining arguments with its own name as argv[0].
#include <cstring>
#include <iostream>

#include "bench/bench_limits.h"
#include "bench/bench_perft.h"
#include "bench/bench_search.h"

namespace {

int usage() {
  std::cerr << "usage: zelkora-bench perft DEPTH [FEN] [--divide]" << std::endl
            << "       zelkora-bench perft-suite [MAX_DEPTH]" << std::endl
            << "       zelkora-bench search [MAX_DEPTH]" << std::endl
            << "       zelkora-bench search --engine full [DEPTH] [--threads N] [--evalfile NET]" << std::endl
            << "       zelkora-bench limits [ROUNDS [MAX_DEPTH]]" << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* command = argv[1];
  if (std::strcmp(command, "perft") == 0) return bench_perft(argc - 1, argv + 1);
  if (std::strcmp(command, "perft-suite") == 0) return bench_perft_suite(argc - 1, argv + 1);
  if (std::strcmp(command, "search") == 0) return bench_search(argc - 1, argv + 1);
  if (std::strcmp(command, "limits") == 0) return bench_limits(argc - 1, argv + 1);
  return usage();
}
