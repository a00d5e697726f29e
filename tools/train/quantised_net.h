// The network file the engine reads, and the integer forward pass it runs.
//
// Layout (little-endian): "ZKNN", u32 version 1, u32 inputs 768, u32 hidden N, u32 buckets B,
// u32 activation (1 SCReLU, 2 CReLU), u32 QA 255, u32 QB 64, u32 SCALE 400, u64 FNV-1a 64 hash of
// every byte from offset 44 on; then int16 feature weights [768][N], feature biases [N], output
// weights [B][2N] (side to move's half first), output biases [B]. The size is exactly
// 44 + 2 (768 N + N + 2 N B + B).
//
// Quantisation: feature weights and biases round(x * QA), output weights round(x * QB), output
// biases round(x * QA * QB). The trainer's clip (+-1.98) keeps every value and every accumulator
// within int16.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/train/network.h"

namespace zk_tools {

constexpr std::uint32_t NET_FILE_VERSION = 1;
constexpr std::size_t NET_FILE_HEADER = 44;

std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size, std::uint64_t h = 14695981039346656037ULL);

struct QUANTISED_NET {
  NET_SHAPE m_shape;
  std::vector<std::int16_t> m_ft_weights;   // [768][N]
  std::vector<std::int16_t> m_ft_bias;      // [N]
  std::vector<std::int16_t> m_out_weights;  // [B][2N]
  std::vector<std::int16_t> m_out_bias;     // [B]

  static QUANTISED_NET from_float(const NETWORK& net);
  // The float network whose quantisation this is (every weight divided by its factor).
  NETWORK to_float() const;

  std::vector<std::uint8_t> file_bytes() const;
  // Reads file bytes; false with a reason when the magic, version, fixed constants, shape, size or
  // hash is wrong.
  bool parse(const std::uint8_t* data, std::size_t size, std::string& error);

  // Integer forward pass exactly as the file format defines it: centipawns from the side to move.
  int evaluate(const POSITION_FEATURES& f) const;
};

// Writes the file atomically (a temporary file renamed over path); false with a reason on error.
bool write_net_file(const std::string& path, const QUANTISED_NET& net, std::string& error);
bool read_net_file(const std::string& path, QUANTISED_NET& net, std::string& error);

}  // namespace zk_tools
