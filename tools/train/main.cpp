// zelkora-train: trains the full engine's network on training records (tools/common/training_record.h).
//
//   zelkora-train DATA [--out NET] [--checkpoint FILE] [--threads N] [--epochs N] [--hidden N]
//                 [--buckets B] [--activation screlu|crelu] [--batch N] [--lr X] [--lr-final R]
//                 [--decay X] [--lambda L] [--holdout F] [--seed N] [--net-scale S]
//                 [--rounded-epochs K] [--stop-after E] [--portable] [--quiet]
//   zelkora-train DATA --resume FILE [--out NET] [--checkpoint FILE] [--threads N] [--stop-after E]
//   zelkora-train --eval NET_OR_CHECKPOINT FEN|-
//
// DATA is a file of 32-byte records (several runs' files joined with cat). The network is
// (768 -> N) x 2 -> B (N = --hidden, default 256; B = --buckets, default 1), SCReLU by default.
// Defaults: 20 epochs, batches of 16384, AdamW at --lr 0.001 falling along a cosine to
// --lr-final 0.003 of it, --decay 0.01, --lambda 0.5 (the weight of the game result against the
// search score in the target), --holdout 0.05 of the games, --seed 1, all cores.
// --net-scale S fixes the scale of the prediction sigmoid(out / S) (default: each run's fitted s).
// The last --rounded-epochs K epochs (default 1) train with the output weights rounded to the net
// file's steps of 1/64 (the float weights move straight through the rounding), so that the rest of
// the net learns around it. (Rounding the output weights of a 256-wide net after training moves its
// output by about 9 cp on average; the feature weights' rounding by about 2.)
// After every epoch the quantised net is written to NET (default zelkora.nnue) and the checkpoint
// to FILE (default NET.ckpt); --resume FILE goes on from such a checkpoint with its own settings
// (the data must be the same file), --stop-after E stops after epoch E (to split a run), --portable
// uses the portable kernels instead of the vector ones (same results, slower). Progress goes to
// standard error: a line every 10 s within an epoch, and one per epoch with the training and
// held-out losses, positions a second and the time left.
//
// --eval prints the network's output for a FEN (or for each FEN line of standard input with "-"),
// in centipawns from the side to move: the float forward pass, and for a net file (read by the
// engine's own loader, full::NNUE_NET, whose weights it dequantises) also the engine's integer pass:
//   <fen> | float <cp> | integer <cp>
// On a net file the two differ only by the integer pass's truncations (on 10,000 self-play
// positions 0.5 cp on average, 1.02 at most): that float pass is the one to check the engine with.
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <iostream>
#include <string>
#include <thread>

#include "core/board.h"
#include "full/nnue.h"
#include "tools/train/checkpoint.h"
#include "tools/train/features.h"
#include "tools/train/file_bytes.h"
#include "tools/train/quantised_net.h"
#include "tools/train/trainer.h"
#include "tools/train/training_set.h"

namespace {

int usage() {
  std::cerr << "usage: zelkora-train DATA [--out NET] [--checkpoint FILE] [--threads N] [--epochs N] [--hidden N]\n"
               "                     [--buckets B] [--activation screlu|crelu] [--batch N] [--lr X] [--lr-final R]\n"
               "                     [--decay X] [--lambda L] [--holdout F] [--seed N] [--net-scale S]\n"
               "                     [--rounded-epochs K] [--stop-after E] [--portable] [--quiet]\n"
               "       zelkora-train DATA --resume FILE [--out NET] [--checkpoint FILE] [--threads N] [--stop-after E]\n"
               "       zelkora-train --eval NET_OR_CHECKPOINT FEN|-\n";
  return 2;
}

int evaluate_fens(const std::string& path, const std::string& fen) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!zk_tools::read_whole_file(path, bytes, std::size_t(1) << 32, error)) {
    std::cerr << "train: " << error << "\n";
    return 1;
  }
  std::unique_ptr<full::NNUE_NET> engine_net;
  zk_tools::NETWORK net;
  if (bytes.size() >= 4 && bytes[0] == 'Z' && bytes[1] == 'K' && bytes[2] == 'N' && bytes[3] == 'N') {
    // A net file: read by the engine's own loader, its weights dequantised for the float pass.
    engine_net = full::NNUE_NET::from_bytes(bytes.data(), bytes.size(), error);
    if (!engine_net || !zk_tools::dequantise(*engine_net, net, error)) {
      std::cerr << "train: " << path << ": " << error << "\n";
      return 1;
    }
  } else {
    zk_tools::CHECKPOINT c;
    if (!c.parse(bytes.data(), bytes.size(), error)) {
      std::cerr << "train: " << path << ": neither a network file nor a checkpoint (" << error << ")\n";
      return 1;
    }
    net = c.m_net;
  }
  std::vector<std::int16_t> scratch(engine_net ? 2 * engine_net->hidden() : 0);
  auto one = [&](const std::string& text) {
    BOARD b;
    std::string rest;
    zk_tools::POSITION_FEATURES f;
    if (!b.read_fen(text, rest) || !b.is_valid() || !zk_tools::board_features(b, f)) {
      std::cout << text << " | invalid FEN\n";
      return false;
    }
    std::cout << text << " | float " << std::fixed << std::setprecision(2) << zk_tools::evaluate_float(net, f);
    if (engine_net) std::cout << " | integer " << engine_net->evaluate(b, scratch.data());
    std::cout << "\n";
    return true;
  };
  if (fen != "-") return one(fen) ? 0 : 1;
  std::string line;
  while (std::getline(std::cin, line))
    if (!line.empty()) one(line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--eval") {
    if (argc != 4) return usage();
    return evaluate_fens(argv[2], argv[3]);
  }
  zk_tools::TRAIN_SETTINGS settings;
  zk_tools::RUN_OUTPUT output;
  output.m_net_path = "zelkora.nnue";
  std::string data, resume, checkpoint;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  bool portable = false, settings_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    static const char* const run_settings[] = {"--epochs", "--hidden", "--buckets", "--activation", "--batch", "--lr",
                                               "--lr-final", "--decay", "--lambda", "--holdout", "--seed",
                                               "--net-scale", "--rounded-epochs"};
    for (const char* name : run_settings) settings_given |= a == name;
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--out" && (v = value())) output.m_net_path = v;
    else if (a == "--checkpoint" && (v = value())) checkpoint = v;
    else if (a == "--resume" && (v = value())) resume = v;
    else if (a == "--threads" && (v = value())) threads = std::atoi(v);
    else if (a == "--epochs" && (v = value())) settings.m_epochs = std::atoi(v);
    else if (a == "--hidden" && (v = value())) settings.m_shape.m_hidden = std::atoi(v);
    else if (a == "--buckets" && (v = value())) settings.m_shape.m_buckets = std::atoi(v);
    else if (a == "--activation" && (v = value())) {
      const std::string s = v;
      if (s == "screlu") settings.m_shape.m_activation = zk_tools::ACTIVATION::SCRELU;
      else if (s == "crelu") settings.m_shape.m_activation = zk_tools::ACTIVATION::CRELU;
      else return usage();
    }
    else if (a == "--batch" && (v = value())) settings.m_batch = std::atoi(v);
    else if (a == "--lr" && (v = value())) settings.m_adam.m_lr = std::atof(v);
    else if (a == "--lr-final" && (v = value())) settings.m_adam.m_final_ratio = std::atof(v);
    else if (a == "--decay" && (v = value())) settings.m_adam.m_decay = std::atof(v);
    else if (a == "--lambda" && (v = value())) settings.m_lambda = std::atof(v);
    else if (a == "--holdout" && (v = value())) settings.m_holdout = std::atof(v);
    else if (a == "--seed" && (v = value())) settings.m_seed = std::strtoull(v, nullptr, 10);
    else if (a == "--net-scale" && (v = value())) settings.m_net_scale = std::atof(v);
    else if (a == "--rounded-epochs" && (v = value())) settings.m_rounded_epochs = std::atoi(v);
    else if (a == "--stop-after" && (v = value())) output.m_stop_after = std::atoi(v);
    else if (a == "--portable") portable = true;
    else if (a == "--quiet") output.m_quiet = true;
    else if (!a.empty() && a[0] != '-' && data.empty()) data = a;
    else return usage();
  }
  if (data.empty() || threads < 1 || output.m_stop_after < 0 || !settings.valid()) return usage();
  output.m_checkpoint_path = checkpoint.empty() ? output.m_net_path + ".ckpt" : checkpoint;

  if (!resume.empty() && settings_given) {
    std::cerr << "train: a resumed run keeps the settings of its checkpoint; only --out, --checkpoint, --threads,\n"
                 "       --stop-after, --portable and --quiet go with --resume\n";
    return 2;
  }
  std::string error;
  zk_tools::CHECKPOINT saved;
  if (!resume.empty()) {
    if (!zk_tools::read_checkpoint(resume, saved, error)) {
      std::cerr << "train: " << error << "\n";
      return 1;
    }
    settings = saved.m_settings;
  }
  zk_tools::MAPPED_FILE file;
  if (!file.open(data, error)) {
    std::cerr << "train: " << error << "\n";
    return 1;
  }
  if (file.size() % zk_tools::RECORD_BYTES != 0)
    std::cerr << "train: " << data << ": " << file.size() % zk_tools::RECORD_BYTES
              << " bytes after the last whole record ignored\n";
  const std::size_t count = file.size() / zk_tools::RECORD_BYTES;
  if (count > zk_tools::MAX_RECORDS) {
    std::cerr << "train: " << data << " holds more than " << zk_tools::MAX_RECORDS << " records\n";
    return 1;
  }
  const auto* records = reinterpret_cast<const zk_tools::TRAINING_RECORD*>(file.data());
  zk_tools::TRAINING_SET_INDEX index;
  zk_tools::index_records(records, count, settings.m_holdout, settings.m_seed, index);
  if (index.m_train.empty()) {
    std::cerr << "train: no training position in " << data << "\n";
    return 1;
  }
  zk_tools::TRAINER trainer(records, index, threads, !portable);
  if (resume.empty()) {
    trainer.start(settings, zk_tools::fit_run_scales(records, index));
  } else if (!trainer.resume(saved, error)) {
    std::cerr << "train: " << error << "\n";
    return 1;
  }
  if (!output.m_quiet) {
    std::cerr << "train: " << count << " records, " << index.m_invalid << " invalid; " << index.m_games << " games, "
              << index.m_held_out_games << " held out; " << index.m_train.size() << " training and "
              << index.m_held_out.size() << " held-out positions\n";
    for (int run = 0; run < zk_tools::RUN_IDS; ++run)
      if (trainer.scales()[run] > 0)
        std::cerr << "train: run " << run << ": " << index.m_run_positions[run] << " training positions, s = "
                  << trainer.scales()[run] << "\n";
    const zk_tools::NET_SHAPE& s = trainer.settings().m_shape;
    std::cerr << "train: (768 -> " << s.m_hidden << ") x 2 -> " << s.m_buckets << ", "
              << (s.m_activation == zk_tools::ACTIVATION::SCRELU ? "SCReLU" : "CReLU") << "; " << threads
              << " threads, " << trainer.kernel_name() << " kernels; epoch " << trainer.epoch() << " of "
              << trainer.settings().m_epochs << " done\n";
  }
  if (!trainer.run(output, std::cerr)) return 1;
  if (!output.m_quiet)
    std::cerr << "train: net written to " << output.m_net_path << ", checkpoint to " << output.m_checkpoint_path
              << "\n";
  return 0;
}
