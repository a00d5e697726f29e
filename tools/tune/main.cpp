// zelkora-tune: fits the full evaluation's weights to positions with game results (Texel's method).
//
//   zelkora-tune DATA [--out FILE] [--epochs N] [--lr CP] [--l2 X] [--holdout FRACTION]
//                [--seed N] [--threads N] [--k K] [--keep-best]
//                [--validate-pgn FILE [--validate-games N]]
//
// --lr is Adam's step in centipawns, --l2 the weight of the pull toward the starting weights (added
// error per squared centipawn), --holdout the share of games held out (by game), --k a fixed sigmoid
// scale instead of the fitted one, --keep-best the weights of the epoch with the lowest held-out
// error instead of the last; --validate-pgn reports the error on positions of human games too
// (never fitted to them).
//
// DATA holds one "FEN [result] game" line per position (tools/common/training_data.h). The weights
// start from the compiled-in table; the result is written as a C++ source in the layout of
// full/eval_weights.cpp (default: eval_weights.cpp in the current folder), which the engine compiles
// in once it replaces that file. Progress and the error per epoch go to standard error.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/common/weights_file.h"
#include "tools/tune/tuner.h"

namespace {

int usage() {
  std::cerr << "usage: zelkora-tune DATA [--out FILE] [--epochs N] [--lr CP] [--l2 X] [--holdout FRACTION]\n"
               "                    [--seed N] [--threads N] [--k K] [--keep-best]\n"
               "                    [--validate-pgn FILE [--validate-games N]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zk_tools::TUNE_OPTIONS options;
  options.m_threads = static_cast<int>(std::thread::hardware_concurrency());
  std::string data, out = "eval_weights.cpp", validate;
  int validate_games = 1000000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--out" && (v = value())) out = v;
    else if (a == "--epochs" && (v = value())) options.m_epochs = std::atoi(v);
    else if (a == "--lr" && (v = value())) options.m_learning_rate = std::atof(v);
    else if (a == "--l2" && (v = value())) options.m_l2 = std::atof(v);
    else if (a == "--holdout" && (v = value())) options.m_holdout = std::atof(v);
    else if (a == "--seed" && (v = value())) options.m_seed = std::strtoull(v, nullptr, 10);
    else if (a == "--threads" && (v = value())) options.m_threads = std::atoi(v);
    else if (a == "--k" && (v = value())) options.m_k = std::atof(v);
    else if (a == "--keep-best") options.m_keep_best = true;
    else if (a == "--validate-pgn" && (v = value())) validate = v;
    else if (a == "--validate-games" && (v = value())) validate_games = std::atoi(v);
    else if (!a.empty() && a[0] != '-' && data.empty()) data = a;
    else return usage();
  }
  if (data.empty() || options.m_epochs < 0 || options.m_threads < 1 || options.m_holdout < 0 ||
      options.m_holdout >= 1)
    return usage();

  zk_tools::TUNER tuner(full::WEIGHTS);
  if (!tuner.load(data, options, std::cerr)) return 1;
  if (!validate.empty() && !tuner.load_validation_pgn(validate, validate_games, std::cerr)) return 1;
  tuner.run(options, std::cerr);

  std::ostringstream note;
  note << "Written by tools/tune from " << tuner.positions(false) << " training positions (" << tuner.games()
       << " games, seed " << options.m_seed << ", lr " << options.m_learning_rate << ", l2 " << options.m_l2
       << ", epoch " << tuner.kept_epoch() << " of " << options.m_epochs << ", K " << tuner.k() << ").";
  std::ofstream file(out);
  zk_tools::write_weights_source(file, tuner.result(), note.str());
  if (!file) {
    std::cerr << "tune: cannot write " << out << "\n";
    return 1;
  }
  std::cerr << "tune: weights written to " << out << "\n";
  return 0;
}
