// The network file the trainer writes, and the float network of a file the engine has loaded.
//
// The layout and the integer forward pass are the engine's (full/nnue.h): the trainer writes files
// in it and reads them back only through the engine's own loader, full::NNUE_NET, so that a net the
// trainer checks is exactly the net the engine runs.
//
// Quantisation: feature weights and biases round(x * QA), output weights round(x * QB), output
// biases round(x * QA * QB), with QA 255, QB 64, SCALE 400. The trainer's clip (+-1.98) keeps every
// value and every accumulator within int16.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "full/nnue.h"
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
  std::vector<std::uint8_t> file_bytes() const;
};

// Writes the file atomically (a temporary file renamed over path); false with a reason on error.
bool write_net_file(const std::string& path, const QUANTISED_NET& net, std::string& error);

// The float network whose quantisation net is (every weight divided by its factor), the one the
// trainer's float forward pass runs. False with a reason when net's quantisation constants are not
// the trainer's (QA 255, QB 64, SCALE 400) or its shape is not one the trainer builds.
bool dequantise(const full::NNUE_NET& net, NETWORK& out, std::string& error);

}  // namespace zk_tools
