// zelkora-datagen: training positions from the full engine's self-play games.
//
//   zelkora-datagen --out FILE [--threads N] [--nodes N] [--seed N] [--keep N]
//                   [--games N] [--positions N] [--seconds S] [--hash MB]
//
// Appends "FEN [result] seed-game" lines (tools/common/training_data.h) to FILE, a whole game at a
// time; a run on an existing file goes on where the last one of the same seed stopped. Runs with
// different seeds add up (their games never coincide). A progress line goes to standard error.
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tools/datagen/self_play.h"

namespace {

int usage() {
  std::cerr << "usage: zelkora-datagen --out FILE [--threads N] [--nodes N] [--seed N] [--keep N]\n"
               "                       [--games N] [--positions N] [--seconds S] [--hash MB]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zk_tools::DATAGEN_OPTIONS options;
  options.m_threads = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--out") options.m_out = v;
    else if (a == "--threads") options.m_threads = std::atoi(v);
    else if (a == "--nodes") options.m_nodes = std::strtoull(v, nullptr, 10);
    else if (a == "--seed") options.m_seed = std::strtoull(v, nullptr, 10);
    else if (a == "--keep") options.m_keep = std::atoi(v);
    else if (a == "--games") options.m_games = std::strtoull(v, nullptr, 10);
    else if (a == "--positions") options.m_positions = std::strtoull(v, nullptr, 10);
    else if (a == "--seconds") options.m_seconds = std::atof(v);
    else if (a == "--hash") options.m_hash_mb = std::atoi(v);
    else return usage();
  }
  if (options.m_out.empty() || options.m_threads < 1 || options.m_nodes < 1 || options.m_keep < 1) return usage();
  return zk_tools::run_datagen(options, std::cerr);
}
