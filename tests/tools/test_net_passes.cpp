// The engine's network evaluation against the trainer's float forward pass of the same file.
//
// The engine runs int16 accumulators and truncating integer divisions (full/nnue.h); the trainer
// optimises the float network whose quantisation the file is. Read through the engine's loader and
// dequantised, the file gives a float network that differs from the engine's integer pass only by
// those truncations, so the bound is tight: at most 1 cp on average and 2 cp at any position
// (measured on the net below: 0.51 cp and 1.02 cp). A fault in either pass (a feature index, a
// perspective, the bucket, a quantisation factor, the SCReLU order) moves many positions by far more.
//
// The nets, tests/fixtures/nnue/trained_32.nnue and trained_32x8.nnue, are real trained ones (random
// weights keep the accumulators small and miss the clipped region): zelkora-train --hidden 32
// --epochs 4, the second with --buckets 8, on the first 2,000,000 records of data run 1 (the
// hand-written evaluation's self-play, seed 101).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "full/nnue.h"
#include "movegen/move_maker.h"
#include "tests/board_test_util.h"
#include "tools/train/features.h"
#include "tools/train/network.h"
#include "tools/train/quantised_net.h"

namespace {

const std::string NETS = std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/nnue/";

// count positions from seeded random games: every position after the second ply, the moves
// drawn at random but a capture taken half the time there is one, so that the games reach every
// amount of material down to bare kings.
std::vector<BOARD> random_game_positions(std::size_t count) {
  std::mt19937 rng(30);
  std::vector<BOARD> out;
  while (out.size() < count) {
    BOARD b = board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int ply = 0; ply < 300 && out.size() < count; ++ply) {
      const MOVE_MAKER legal(b);
      if (legal.m_count == 0) break;
      const unsigned pieces = b.occupied_bb().popcnt();
      std::vector<unsigned> captures;
      for (unsigned i = 0; i < legal.m_count; ++i)
        if (legal.board(i).occupied_bb().popcnt() < pieces) captures.push_back(i);
      const unsigned pick = !captures.empty() && rng() % 2 ? captures[rng() % captures.size()] : rng() % legal.m_count;
      b = legal.board(pick);
      if (b.occupied_bb().popcnt() <= 2) break;
      if (ply >= 2) out.push_back(b);
    }
  }
  return out;
}

// The float pass of net with every position's output layer taken from the next bucket (the last
// from the first): what an engine that picked its bucket one step off would compute.
zk_tools::NETWORK shifted_buckets(const zk_tools::NETWORK& net) {
  zk_tools::NETWORK out = net;
  const int buckets = net.m_shape.m_buckets;
  const std::size_t width = 2 * static_cast<std::size_t>(net.m_shape.m_hidden);
  for (int b = 0; b < buckets; ++b) {
    const int from = (b + 1) % buckets;
    std::copy(net.out_weights(from), net.out_weights(from) + width,
              out.m_params.begin() + static_cast<std::ptrdiff_t>(out.out_weight_offset() + width * b));
    out.m_params[out.out_bias_offset() + b] = net.out_bias(from);
  }
  return out;
}

TEST(NetPasses, EngineIntegerPassIsWithinTruncationOfTheFloatPass) {
  const std::vector<BOARD> boards = random_game_positions(10000);
  for (const char* name : {"trained_32.nnue", "trained_32x8.nnue"}) {
    SCOPED_TRACE(name);
    const std::string path = NETS + name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const std::unique_ptr<full::NNUE_NET> engine = full::NNUE_NET::from_bytes(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(engine) << path << ": " << error;
    zk_tools::NETWORK net;
    ASSERT_TRUE(zk_tools::dequantise(*engine, net, error)) << error;
    const zk_tools::NETWORK off_by_one = shifted_buckets(net);
    std::vector<std::int16_t> scratch(2 * engine->hidden());

    double total = 0, worst = 0, spread = 0, off_total = 0;
    std::string worst_fen;
    int pieces_seen[33] = {};
    for (const BOARD& b : boards) {
      zk_tools::POSITION_FEATURES f;
      ASSERT_TRUE(zk_tools::board_features(b, f)) << b.fen();
      const double reference = zk_tools::evaluate_float(net, f);
      const int integer = engine->evaluate(b, scratch.data());
      const double diff = std::fabs(integer - reference);
      total += diff;
      spread += std::fabs(reference);
      off_total += std::fabs(integer - zk_tools::evaluate_float(off_by_one, f));
      if (diff > worst) worst = diff, worst_fen = b.fen();
      ++pieces_seen[f.m_count];
    }
    const double mean = total / boards.size();
    EXPECT_LE(mean, 1.0);
    EXPECT_LE(worst, 2.0) << worst_fen;
    // The net says something: its outputs are far from zero on average, so the bound is not met by a
    // net that always answers about nothing.
    EXPECT_GE(spread / boards.size(), 50.0);
    // With buckets, their output layers differ enough that a bucket one step off breaks the bound
    // many times over.
    if (engine->buckets() > 1) {
      EXPECT_GE(off_total / boards.size(), 10.0);
    }
    // The positions cover the openings and the endgames (with 8 buckets: every bucket).
    int few = 0, many = 0;
    for (int n = 3; n <= 8; ++n) few += pieces_seen[n];
    for (int n = 28; n <= 32; ++n) many += pieces_seen[n];
    EXPECT_GE(few, 500);
    EXPECT_GE(many, 500);
    int per_bucket[zk_tools::NET_MAX_BUCKETS] = {};
    for (int n = 2; n <= 32; ++n) per_bucket[zk_tools::output_bucket(n, net.m_shape.m_buckets)] += pieces_seen[n];
    for (int b = 0; b < net.m_shape.m_buckets; ++b) EXPECT_GE(per_bucket[b], 200) << "bucket " << b;
    std::printf("%s against float pass on %zu positions: mean %.3f cp, max %.3f cp, mean |output| %.1f cp, "
                "a bucket off %.1f cp\n",
                name, boards.size(), mean, worst, spread / boards.size(), off_total / boards.size());
  }
}

}  // namespace
