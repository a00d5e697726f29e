// zelkora-datagen: training data from the full engine's self-play games.
//
//   zelkora-datagen --out FILE [--format records|text] [--run ID] [--threads N] [--nodes N]
//                   [--hard-nodes N] [--opening-cp CP] [--seed N] [--keep N]
//                   [--games N] [--positions N] [--seconds S] [--hash MB]
//                   [--evalfile NET] [--frc PERCENT]
//   zelkora-datagen --to-text RECORDS [TEXT]
//   zelkora-datagen --to-records TEXT RECORDS --run ID
//   zelkora-datagen openings --out FILE [--count N] [--seed N] [--threads N] [--nodes N]
//                   [--hard-nodes N] [--opening-cp CP] [--verify-nodes N] [--level-cp CP]
//                   [--exclude LIST] [--hash MB] [--evalfile NET]
//
// Generating (tools/datagen/self_play.h):
// - records (the default): the 32-byte training records (tools/common/training_record.h) of every
//   quiet position after the random opening, scored by the search that chose its move, with the
//   game's result and the run id --run (default 0, a run of no table: tests and trials; the
//   README lists the ids of the real data runs). --nodes is the soft node limit a move (default
//   5000: no new iteration past it), --hard-nodes the cap inside an iteration (default 4 x
//   --nodes), --opening-cp the verification score beyond which an opening is dropped (400), --frc
//   the percentage of games (default 0) whose random plies start from a Chess960 start position.
//   FILE.state beside FILE lets a run stopped at any moment (even by kill -9) go on where it was;
//   it keeps the settings of the file's games, and a run with other settings is refused.
// - text: the tuner's lines "FEN [result] seed-game" (tools/common/training_data.h), up to --keep
//   (10) quiet leaves a game, --nodes the node budget a move.
// A whole game is appended at a time; a run on an existing file goes on where the last one of the
// same seed stopped, and runs with different seeds add up. A progress line goes to standard error.
// --threads defaults to every core, --seed to 1, --hash (each worker's table) to 16 MB. --evalfile
// makes the engine evaluate with that network file (default: the build's evaluation, the embedded
// network when there is one); the first line names what evaluates.
//
// Converting (tools/datagen/record_convert.h): --to-text writes a record file as "FEN | score |
// result" lines (to standard output without TEXT); --to-records reads such lines into records of
// run ID. Both refuse bad input with the offending record or line number.
//
// Openings (tools/datagen/match_openings.h): `openings` writes --count (240) match openings, one
// FEN line each, made as the records' games open for --seed (1): the start position plus 8 to 10
// random plies checked by the games' first search (--nodes 5000, --hard-nodes, --opening-cp 400),
// then kept when a search at --verify-nodes (100000) scores them within +-(--level-cp) (60) cp,
// and when no opening kept before nor any position of the list --exclude is the same; --evalfile
// as for the games.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tools/datagen/match_openings.h"
#include "tools/datagen/record_convert.h"
#include "tools/datagen/self_play.h"

namespace {

int usage() {
  std::cerr << "usage: zelkora-datagen --out FILE [--format records|text] [--run ID] [--threads N] [--nodes N]\n"
               "                       [--hard-nodes N] [--opening-cp CP] [--seed N] [--keep N]\n"
               "                       [--games N] [--positions N] [--seconds S] [--hash MB]\n"
               "                       [--evalfile NET] [--frc PERCENT]\n"
               "       zelkora-datagen --to-text RECORDS [TEXT]\n"
               "       zelkora-datagen --to-records TEXT RECORDS --run ID\n"
               "       zelkora-datagen openings --out FILE [--count N] [--seed N] [--threads N] [--nodes N]\n"
               "                       [--hard-nodes N] [--opening-cp CP] [--verify-nodes N] [--level-cp CP]\n"
               "                       [--exclude LIST] [--hash MB] [--evalfile NET]\n";
  return 2;
}

// A whole decimal number in [low, high], or false.
bool number_in(const std::string& text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && !*end && value >= low && value <= high;
}

int openings(int argc, char** argv) {
  zk_tools::OPENINGS_OPTIONS options;
  options.m_threads = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string v = argv[++i];
    long long n = 0;
    if (a == "--out") options.m_out = v;
    else if (a == "--exclude") options.m_exclude = v;
    else if (a == "--evalfile" && !v.empty()) options.m_evalfile = v;
    else if (a == "--count" && number_in(v, 1, 1000000, n)) options.m_count = static_cast<std::uint64_t>(n);
    else if (a == "--seed" && number_in(v, 0, INT64_MAX, n)) options.m_seed = static_cast<std::uint64_t>(n);
    else if (a == "--threads" && number_in(v, 1, 1024, n)) options.m_threads = static_cast<int>(n);
    else if (a == "--nodes" && number_in(v, 1, INT64_MAX, n)) options.m_nodes = static_cast<std::uint64_t>(n);
    else if (a == "--hard-nodes" && number_in(v, 0, INT64_MAX, n)) options.m_hard_nodes = static_cast<std::uint64_t>(n);
    else if (a == "--opening-cp" && number_in(v, 0, 30000, n)) options.m_opening_cp = static_cast<int>(n);
    else if (a == "--verify-nodes" && number_in(v, 1, INT64_MAX, n)) options.m_verify_nodes = static_cast<std::uint64_t>(n);
    else if (a == "--level-cp" && number_in(v, 0, 30000, n)) options.m_level_cp = static_cast<int>(n);
    else if (a == "--hash" && number_in(v, 1, 65536, n)) options.m_hash_mb = static_cast<int>(n);
    else return usage();
  }
  if (options.m_out.empty()) return usage();
  return zk_tools::run_openings(options, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "openings") return openings(argc, argv);
  if (argc >= 3 && std::string(argv[1]) == "--to-text") {
    if (argc > 4) return usage();
    return zk_tools::records_to_text_file(argv[2], argc == 4 ? argv[3] : "", std::cerr) ? 0 : 1;
  }
  if (argc >= 2 && std::string(argv[1]) == "--to-records") {
    if (argc != 6 || std::string(argv[4]) != "--run") return usage();
    char* end = nullptr;
    const long run = std::strtol(argv[5], &end, 10);
    if (*end || run < 0 || run > 255) return usage();
    return zk_tools::text_to_records_file(argv[2], argv[3], static_cast<int>(run), std::cerr) ? 0 : 1;
  }
  zk_tools::DATAGEN_OPTIONS options;
  options.m_threads = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string v = argv[++i];
    if (a == "--out") options.m_out = v;
    else if (a == "--format" && (v == "records" || v == "text"))
      options.m_format = v == "records" ? zk_tools::DATA_FORMAT::RECORDS : zk_tools::DATA_FORMAT::TEXT;
    else if (a == "--run") options.m_run = std::atoi(v.c_str());
    else if (a == "--threads") options.m_threads = std::atoi(v.c_str());
    else if (a == "--nodes") options.m_nodes = std::strtoull(v.c_str(), nullptr, 10);
    else if (a == "--hard-nodes") options.m_hard_nodes = std::strtoull(v.c_str(), nullptr, 10);
    else if (a == "--opening-cp") options.m_opening_cp = std::atoi(v.c_str());
    else if (a == "--seed") options.m_seed = std::strtoull(v.c_str(), nullptr, 10);
    else if (a == "--keep") options.m_keep = std::atoi(v.c_str());
    else if (a == "--games") options.m_games = std::strtoull(v.c_str(), nullptr, 10);
    else if (a == "--positions") options.m_positions = std::strtoull(v.c_str(), nullptr, 10);
    else if (a == "--seconds") options.m_seconds = std::atof(v.c_str());
    else if (a == "--hash") options.m_hash_mb = std::atoi(v.c_str());
    else if (a == "--evalfile" && !v.empty()) options.m_evalfile = v;
    else if (a == "--frc") {
      char* end = nullptr;
      const long percent = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || percent < 0 || percent > 100) return usage();
      options.m_chess960_percent = static_cast<int>(percent);
    } else return usage();
  }
  if (options.m_out.empty() || options.m_threads < 1 || options.m_nodes < 1 || options.m_keep < 1 ||
      options.m_run < 0 || options.m_run > 255 || options.m_opening_cp < 0)
    return usage();
  return zk_tools::run_datagen(options, std::cerr);
}
