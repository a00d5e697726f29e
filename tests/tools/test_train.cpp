// The network trainer: the float forward pass and the net file against hand-made nets, the kernel
// builds against each other, the scale fit, and short runs on a fixture of random games that lower
// the held-out loss, give the same bytes again, and resume to the same net.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "full/nnue.h"
#include "movegen/move_maker.h"
#include "tests/board_test_util.h"
#include "tools/common/training_record.h"
#include "tools/train/checkpoint.h"
#include "tools/train/features.h"
#include "tools/train/file_bytes.h"
#include "tools/train/kernels.h"
#include "tools/train/quantised_net.h"
#include "tools/train/shuffle.h"
#include "tools/train/trainer.h"
#include "tools/train/training_set.h"

namespace {

using zk_tools::ACTIVATION;
using zk_tools::NETWORK;
using zk_tools::NET_SHAPE;
using zk_tools::POSITION_FEATURES;
using zk_tools::TRAINING_RECORD;

// Random games from the start position, one position in eight after the fourth ply a record whose score
// is the material from White's side and whose result follows the material at the game's end.
// Returns the game number of each record in games.
std::vector<TRAINING_RECORD> random_game_records(std::size_t count, std::vector<int>& games) {
  std::mt19937 rng(5);
  std::vector<TRAINING_RECORD> out;
  for (int game = 0; out.size() < count; ++game) {
    BOARD b = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    std::vector<BOARD> boards;
    std::vector<int> played;  // plies before each kept board
    const int plies = 20 + static_cast<int>(rng() % 60);
    for (int ply = 0; ply < plies; ++ply) {
      const MOVE_MAKER legal(b);
      if (legal.m_count == 0) break;
      b = legal.board(rng() % legal.m_count);
      if (ply >= 4 && rng() % 8 == 0) {
        boards.push_back(b);
        played.push_back(ply + 1);
      }
    }
    auto white_material = [](const BOARD& x) { return x.m_color == L ? x.m_material : -x.m_material; };
    const int end = boards.empty() ? 0 : white_material(boards.back());
    const double result = end > 150 ? 1.0 : end < -150 ? 0.0 : 0.5;
    for (std::size_t i = 0; i < boards.size() && out.size() < count; ++i) {
      TRAINING_RECORD r;
      if (!zk_tools::encode_record(boards[i], white_material(boards[i]), result, 3, 1 + played[i] / 2, 0, r)) continue;
      out.push_back(r);
      games.push_back(game);
    }
  }
  return out;
}

// The hand-made net of the forward-pass test: N = 16, every feature bias 0.1, a few weights set.
NETWORK hand_made_net(ACTIVATION activation) {
  NETWORK net(NET_SHAPE{16, 1, activation});
  float* p = net.m_params.data();
  for (int j = 0; j < 16; ++j) p[net.ft_bias_offset() + j] = 0.1f;
  p[324 * 16 + 0] = 0.5f;  // white's view: own king e1; black's view: own king e8
  p[199 * 16 + 0] = 0.2f;  // white's view: own rook h1
  p[764 * 16 + 1] = 0.3f;  // the other side's king on e8 (white's view) or e1 (black's view)
  p[639 * 16 + 1] = 0.9f;  // black's view: the other side's rook on h1
  float* w = p + net.out_weight_offset();
  w[0] = 1.0f;
  w[1] = 0.5f;
  w[16] = -1.0f;
  w[17] = 0.25f;
  p[net.out_bias_offset()] = 0.05f;
  return net;
}

POSITION_FEATURES features_of(const std::string& fen) {
  POSITION_FEATURES f;
  EXPECT_TRUE(zk_tools::board_features(board_of(fen), f)) << fen;
  return f;
}

// Kings e1 and e8 and a rook on h1; the values worked out by hand from hand_made_net:
// White to move: h_us = (0.8, 0.4, 0.1...), h_them = (0.6, 1.3, 0.1...).
TEST(Train, FloatForwardPassOfAHandMadeNet) {
  struct CASE {
    const char* fen;
    ACTIVATION activation;
    double cp;
  };
  const CASE cases[] = {
      // SCReLU: 0.64 + 0.5 * 0.16 - 0.36 + 0.25 * 1 + 0.05 = 0.66
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", ACTIVATION::SCRELU, 264.0},
      // Black to move, the perspectives swap: 0.36 + 0.5 * 1 - 0.64 + 0.25 * 0.16 + 0.05 = 0.31
      {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", ACTIVATION::SCRELU, 124.0},
      // CReLU: 0.8 + 0.5 * 0.4 - 0.6 + 0.25 * 1 + 0.05 = 0.7
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", ACTIVATION::CRELU, 280.0},
  };
  for (const CASE& c : cases) {
    const NETWORK net = hand_made_net(c.activation);
    const POSITION_FEATURES f = features_of(c.fen);
    EXPECT_NEAR(zk_tools::evaluate_float(net, f), c.cp, 1e-4) << c.fen;
    // The trainer's kernels give the same output.
    const zk_tools::TRAIN_KERNELS& k = zk_tools::train_kernels();
    std::vector<float> us(16), them(16);
    k.accumulate(us.data(), net.ft_bias(), net.ft_weights(), f.m_us, f.m_count, 16);
    k.accumulate(them.data(), net.ft_bias(), net.ft_weights(), f.m_them, f.m_count, 16);
    EXPECT_NEAR((k.output(us.data(), them.data(), net.out_weights(0), 16, c.activation) + net.out_bias(0)) * 400,
                c.cp, 1e-3) << c.fen;
    // The engine's integer pass of the net file lands within rounding of it.
    const std::vector<std::uint8_t> bytes = zk_tools::QUANTISED_NET::from_float(net).file_bytes();
    std::string error;
    const std::unique_ptr<full::NNUE_NET> engine = full::NNUE_NET::from_bytes(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(engine) << error;
    std::vector<std::int16_t> scratch(2 * engine->hidden());
    EXPECT_NEAR(engine->evaluate(board_of(c.fen), scratch.data()), c.cp, 2.0) << c.fen;
  }
}

// The vector build and the portable build of every kernel give identical bits.
TEST(Train, KernelBuildsAgree) {
  const zk_tools::TRAIN_KERNELS& fast = zk_tools::train_kernels();
  const zk_tools::TRAIN_KERNELS& slow = zk_tools::portable_kernels();
  std::mt19937 rng(9);
  auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() >> 8) / 16777216.0f; };
  const int n = 256;
  std::vector<float> weights(768 * n), bias(n), out(2 * n);
  for (float& x : weights) x = uniform(-0.3f, 0.3f);
  for (float& x : bias) x = uniform(-0.2f, 0.6f);
  for (float& x : out) x = uniform(-1.9f, 1.9f);
  std::uint16_t features[30];
  for (std::uint16_t& f : features) f = static_cast<std::uint16_t>(rng() % 768);
  std::vector<float> h[2][2], d[2][2], grad_w[2], grad[2];
  for (int build = 0; build < 2; ++build) {
    const zk_tools::TRAIN_KERNELS& k = build ? slow : fast;
    for (auto& v : h[build]) v.resize(n);
    for (auto& v : d[build]) v.resize(n);
    grad_w[build].assign(2 * n, 0.5f);
    grad[build].assign(768 * n, 0.0f);
    k.accumulate(h[build][0].data(), bias.data(), weights.data(), features, 30, n);
    k.accumulate(h[build][1].data(), bias.data(), weights.data(), features + 7, 23, n);
    for (ACTIVATION a : {ACTIVATION::SCRELU, ACTIVATION::CRELU}) {
      const float o = k.output(h[build][0].data(), h[build][1].data(), out.data(), n, a);
      const float o_ref = (build ? fast : slow).output(h[build][0].data(), h[build][1].data(), out.data(), n, a);
      EXPECT_EQ(std::memcmp(&o, &o_ref, sizeof o), 0);
      k.backward(0.37f, h[build][0].data(), h[build][1].data(), out.data(), n, a, grad_w[build].data(),
                 d[build][0].data(), d[build][1].data());
    }
    k.scatter(grad[build].data(), d[build][0].data(), features, 30, n);
    k.scatter(grad[build].data(), d[build][1].data(), features + 3, 20, n);
  }
  EXPECT_EQ(std::memcmp(h[0][0].data(), h[1][0].data(), n * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(h[0][1].data(), h[1][1].data(), n * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(d[0][1].data(), d[1][1].data(), n * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(grad_w[0].data(), grad_w[1].data(), 2 * n * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(grad[0].data(), grad[1].data(), 768 * n * sizeof(float)), 0);
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The file of a net with two buckets: header fields, size, hash and a weight at its place; the
// engine's loader takes it back (and refuses it damaged), and its dequantised weights are the net's.
TEST(Train, NetFileLayout) {
  NETWORK net(NET_SHAPE{16, 2, ACTIVATION::CRELU});
  std::uint64_t rng = 3;
  net.initialise(rng);
  net.m_params[5 * 16 + 3] = 1.0f;                          // feature 5, hidden unit 3: 255
  net.m_params[net.out_weight_offset() + 32 + 17] = -0.5f;  // bucket 1, the other side's unit 1: -32
  net.m_params[net.out_bias_offset() + 1] = 0.25f;          // bucket 1's bias: 0.25 * 255 * 64 = 4080
  const std::vector<std::uint8_t> bytes = zk_tools::QUANTISED_NET::from_float(net).file_bytes();
  ASSERT_EQ(bytes.size(), 44u + 2 * (768 * 16 + 16 + 2 * 16 * 2 + 2));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZKNN");
  const std::uint32_t header[] = {1, 768, 16, 2, 2, 255, 64, 400};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(u32_at(bytes, 4 + 4 * i), header[i]) << "field " << i;
  std::uint64_t h = 14695981039346656037ULL;
  for (std::size_t i = 44; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
  EXPECT_EQ(u32_at(bytes, 36) | static_cast<std::uint64_t>(u32_at(bytes, 40)) << 32, h);
  auto i16_at = [&](std::size_t index) {
    return static_cast<std::int16_t>(bytes[44 + 2 * index] | bytes[44 + 2 * index + 1] << 8);
  };
  EXPECT_EQ(i16_at(5 * 16 + 3), 255);
  EXPECT_EQ(i16_at(768 * 16 + 16 + 32 + 17), -32);
  EXPECT_EQ(i16_at(768 * 16 + 16 + 64 + 1), 4080);

  // The engine's loader takes it; dequantised and quantised again it gives the same bytes.
  std::string error;
  const std::unique_ptr<full::NNUE_NET> loaded = full::NNUE_NET::from_bytes(bytes.data(), bytes.size(), error);
  ASSERT_TRUE(loaded) << error;
  NETWORK back;
  ASSERT_TRUE(zk_tools::dequantise(*loaded, back, error)) << error;
  EXPECT_TRUE(back.m_shape == net.m_shape);
  EXPECT_EQ(zk_tools::QUANTISED_NET::from_float(back).file_bytes(), bytes);
  std::vector<std::uint8_t> bad = bytes;
  bad[1000] ^= 1;
  EXPECT_FALSE(full::NNUE_NET::from_bytes(bad.data(), bad.size(), error));
}

// Nets of the shapes the trainer builds (buckets, a wide layer, CReLU), written as the trainer writes
// them, evaluate in the engine as in the trainer's float pass of the file's weights, up to the
// integer pass's truncations, on positions of every bucket. The weights are scaled up from the
// seeded start so that accumulators reach the clipped region and outputs are hundreds of cp.
TEST(Train, WrittenNetsEvaluateInTheEngineAsInTheTrainer) {
  // The piece count of each, and its bucket of 8: (pieces - 2) / 4.
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",             // 32, bucket 7
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",  // 32, 7
      "r1bqk2r/ppp2ppp/2n2n2/4p3/2B1P3/5N2/PPP2PPP/RNBQK2R w KQkq - 0 6",      // 27, 6
      "rn2k2r/pp3ppp/2p5/8/8/2P5/PP3PPP/RN2K2R w KQkq - 0 12",                 // 20, 4
      "4rrk1/pp3ppp/8/8/8/8/PP3PPP/4RRK1 b - - 0 30",                          // 16, 3
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1",                             // 10, 2
      "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",                                 // 9, 1
      "8/5k2/8/3p4/3P4/8/4K3/8 b - - 0 1",                                     // 4, 0
      "8/8/4k3/8/2K5/3R4/8/8 w - - 0 1",                                       // 3, 0
  };

  const NET_SHAPE shapes[] = {{32, 8, ACTIVATION::SCRELU}, {512, 8, ACTIVATION::SCRELU}, {16, 4, ACTIVATION::CRELU}};
  for (const NET_SHAPE& shape : shapes) {
    SCOPED_TRACE("hidden " + std::to_string(shape.m_hidden) + ", " + std::to_string(shape.m_buckets) + " buckets");
    NETWORK net(shape);
    std::uint64_t rng = 11;
    net.initialise(rng);
    for (std::size_t i = 0; i < net.m_params.size(); ++i) net.m_params[i] *= i < net.out_weight_offset() ? 8.0f : 40.0f;
    net.clip();
    const std::vector<std::uint8_t> bytes = zk_tools::QUANTISED_NET::from_float(net).file_bytes();
    std::string error;
    const std::unique_ptr<full::NNUE_NET> engine = full::NNUE_NET::from_bytes(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(engine) << error;
    EXPECT_EQ(engine->buckets(), static_cast<unsigned>(shape.m_buckets));
    EXPECT_EQ(engine->hidden(), static_cast<unsigned>(shape.m_hidden));
    NETWORK file_net;
    ASSERT_TRUE(zk_tools::dequantise(*engine, file_net, error)) << error;
    std::vector<std::int16_t> scratch(2 * engine->hidden());
    double spread = 0;
    for (const char* fen : fens) {
      const double reference = zk_tools::evaluate_float(file_net, features_of(fen));
      EXPECT_NEAR(engine->evaluate(board_of(fen), scratch.data()), reference, 2.0) << fen;
      spread += std::fabs(reference);
    }
    EXPECT_GE(spread / (sizeof fens / sizeof *fens), 100.0);
  }
}

// A histogram whose results follow sigmoid(score / 200) exactly fits s = 200.
TEST(Train, ScaleFitFindsTheScaleOfTheData) {
  std::vector<std::uint32_t> histogram(65536 * 3, 0);
  for (int score = -1500; score <= 1500; score += 10) {
    const double p = 1 / (1 + std::exp(-score / 200.0));
    histogram[(score + 32768) * 3 + 2] = static_cast<std::uint32_t>(std::lround(10000 * p));
    histogram[(score + 32768) * 3 + 0] = static_cast<std::uint32_t>(std::lround(10000 * (1 - p)));
  }
  EXPECT_NEAR(zk_tools::fit_scale(histogram), 200.0, 1.0);
}

// The epoch's shuffle is a permutation, and the same one on any number of threads.
TEST(Train, ShuffleIsAPermutationIndependentOfThreads) {
  std::vector<std::uint32_t> in(100003);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> out[2];
  std::uint64_t rng[2] = {77, 77};
  for (int t = 0; t < 2; ++t) {
    zk_tools::WORK_POOL pool(t ? 3 : 1);
    zk_tools::shuffle_positions(in, out[t], rng[t], pool);
  }
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(rng[0], rng[1]);
  EXPECT_NE(out[0], in);
  std::vector<std::uint32_t> sorted = out[0];
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, in);
}

class TrainRun : public ::testing::Test {
 protected:
  void SetUp() override {
    m_records = random_game_records(6000, m_games);
    m_dir = ::testing::TempDir();
    m_settings.m_shape = NET_SHAPE{32, 1, ACTIVATION::SCRELU};
    m_settings.m_batch = 128;
    m_settings.m_epochs = 2;
    m_settings.m_holdout = 0.2;
    m_settings.m_adam.m_lr = 0.01;
    m_settings.m_seed = 4;
    zk_tools::index_records(m_records.data(), m_records.size(), m_settings.m_holdout, m_settings.m_seed, m_index);
    m_scales = zk_tools::fit_run_scales(m_records.data(), m_index);
  }

  // Trains (threads, kernels) from the start or from a checkpoint; the net file's bytes.
  std::vector<std::uint8_t> train(int threads, bool simd, const std::string& name, int stop_after = 0,
                                  const std::string& resume = "") {
    zk_tools::TRAINER trainer(m_records.data(), m_index, threads, simd);
    if (resume.empty()) {
      trainer.start(m_settings, m_scales);
    } else {
      zk_tools::CHECKPOINT c;
      std::string error;
      EXPECT_TRUE(zk_tools::read_checkpoint(resume, c, error)) << error;
      EXPECT_TRUE(trainer.resume(c, error)) << error;
    }
    zk_tools::RUN_OUTPUT out;
    out.m_net_path = m_dir + name + ".nnue";
    out.m_checkpoint_path = m_dir + name + ".ckpt";
    out.m_stop_after = stop_after;
    out.m_quiet = true;
    std::ostringstream log;
    EXPECT_TRUE(trainer.run(out, log)) << log.str();
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(zk_tools::read_whole_file(out.m_net_path, bytes, 1 << 24, error)) << error;
    return bytes;
  }

  std::vector<TRAINING_RECORD> m_records;
  std::vector<int> m_games;
  std::string m_dir;
  zk_tools::TRAIN_SETTINGS m_settings;
  zk_tools::TRAINING_SET_INDEX m_index;
  std::array<double, zk_tools::RUN_IDS> m_scales{};
};

// Whole games are held out; a few epochs take the held-out loss well below the start (on the
// scores alone, lambda 0: the material the fixture scores by is what the net can learn).
TEST_F(TrainRun, ShortRunLowersTheHeldOutLoss) {
  ASSERT_GT(m_index.m_held_out.size(), 500u);
  ASSERT_EQ(m_index.m_train.size() + m_index.m_held_out.size(), m_records.size());
  std::vector<int> side(m_games.back() + 1, -1);
  for (int set = 0; set < 2; ++set)
    for (std::uint32_t i : set ? m_index.m_held_out : m_index.m_train) {
      EXPECT_NE(side[m_games[i]], 1 - set) << "game " << m_games[i] << " on both sides";
      side[m_games[i]] = set;
    }
  EXPECT_GT(m_scales[3], 0);

  m_settings.m_epochs = 10;
  m_settings.m_lambda = 0;
  zk_tools::TRAINER trainer(m_records.data(), m_index, 2, true);
  trainer.start(m_settings, m_scales);
  const double before = trainer.held_out_loss();
  zk_tools::RUN_OUTPUT out;
  out.m_quiet = true;
  std::ostringstream log;
  ASSERT_TRUE(trainer.run(out, log));
  const double after = trainer.held_out_loss();
  EXPECT_LT(after, 0.6 * before) << before << " -> " << after;
}

// Same seed: same bytes, on one thread or three, with either kernel build; two epochs in one
// run equal one epoch, a checkpoint, and one more epoch resumed from it.
TEST_F(TrainRun, ReproducibleAndResumable) {
  m_settings.m_shape.m_buckets = 8;  // several output layers, each with its own gradient and rounding
  const std::vector<std::uint8_t> whole = train(3, true, "whole");
  EXPECT_EQ(train(1, false, "again"), whole);
  train(2, true, "split", 1);
  EXPECT_NE(train(2, true, "split-resumed", 0, m_dir + "split.ckpt"), std::vector<std::uint8_t>());
  std::vector<std::uint8_t> resumed;
  std::string error;
  ASSERT_TRUE(zk_tools::read_whole_file(m_dir + "split-resumed.nnue", resumed, 1 << 24, error));
  EXPECT_EQ(resumed, whole);

  // The checkpoint reads back whole and is refused damaged or cut.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(zk_tools::read_whole_file(m_dir + "whole.ckpt", bytes, 1 << 26, error));
  zk_tools::CHECKPOINT c;
  ASSERT_TRUE(c.parse(bytes.data(), bytes.size(), error)) << error;
  EXPECT_EQ(c.m_epoch, 2);
  EXPECT_EQ(c.file_bytes(), bytes);
  bytes[bytes.size() / 2] ^= 4;
  EXPECT_FALSE(c.parse(bytes.data(), bytes.size(), error));
  EXPECT_FALSE(c.parse(bytes.data(), bytes.size() - 9, error));
}

}  // namespace
