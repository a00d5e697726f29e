// The network evaluation: a (768 -> N) x 2 -> B perspective network read from a network file.
//
// File layout (little-endian; the trainer writes it, tools/train/):
//   0  "ZKNN"        4  u32 version 1     8  u32 inputs 768    12 u32 hidden N (multiple of 16)
//   16 u32 buckets B 20 u32 activation (1 SCReLU, 2 CReLU)    24 u32 QA   28 u32 QB   32 u32 SCALE
//   36 u64 FNV-1a 64 hash of every byte from offset 44 on
//   44 i16 feature weights [768][N] (feature-major), i16 feature biases [N],
//      i16 output weights [B][2N] (the side to move's N first), i16 output biases [B].
// Nothing may follow the last bias.
//
// Features are indexed by real colour and real square (a1 = 0), so that a position has the same
// accumulators whichever side its BOARD is mirrored to: for a piece of colour c (0 white), kind k
// (0 pawn .. 5 king) on real square s,
//   white's perspective: (c == white ? 0 : 384) + 64 k + s
//   black's perspective: (c == black ? 0 : 384) + 64 k + (s ^ 56).
// An accumulator of a perspective is the feature bias plus the weight rows of its active features,
// in int16. The output for the side to move us (the other side them) takes the output layer of
// bucket b = (pieces - 2) * B / 32, pieces counting every piece on the board, kings and pawns
// included (8 buckets: 2-5 pieces bucket 0, 6-9 bucket 1, ..., 30-32 bucket 7; 1 bucket: always 0):
//   SCReLU: v = (sum clamp(acc_us, 0, QA)^2 * Wout[b][j] + sum clamp(acc_them, 0, QA)^2 * Wout[b][N+j]) / QA + bias[b]
//   CReLU:  v =  sum clamp(acc_us, 0, QA) * Wout[b][j] + sum clamp(acc_them, 0, QA) * Wout[b][N+j] + bias[b]
//   centipawns = v * SCALE / (QA * QB), divisions truncating toward zero, clamped within EVAL_LIMIT.
// The sums are int32 taken modulo 2^32 (see nnue_simd.h), identical in both instruction paths.
//
// A file from outside is checked in full before use: size, magic, version, architecture, the
// quantisation constants, the hash, and that every SCReLU output weight keeps its int16 product
// with a clipped activation exact. from_bytes refuses anything else with a reason and never trusts
// a field it has not checked. A loaded net is read-only and shared by every search thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "full/nnue_simd.h"

namespace full {

constexpr unsigned NNUE_INPUTS = 768;
constexpr std::size_t NNUE_HEADER_BYTES = 44;
constexpr std::uint32_t NNUE_VERSION = 1;
constexpr unsigned NNUE_MAX_HIDDEN = 4096;
constexpr unsigned NNUE_MAX_BUCKETS = 32;
enum : std::uint32_t { NNUE_SCRELU = 1, NNUE_CRELU = 2 };

// FNV-1a 64 of size bytes.
std::uint64_t nnue_hash(const unsigned char* data, std::size_t size);

// The feature of a piece (PIECE kind, real colour, real square) in perspective (real colour).
inline unsigned nnue_feature(unsigned perspective, unsigned color, unsigned piece, unsigned real_square) {
  return (color == perspective ? 0u : 384u) + 64u * (5u - piece) + (perspective == D ? real_square ^ 56u : real_square);
}

class NNUE_NET {
 public:
  // The network held in size bytes of a network file, computed with kernels (default: the best
  // path of this processor); nullptr, with the reason in error, for bytes that are not one.
  static std::unique_ptr<NNUE_NET> from_bytes(const unsigned char* data, std::size_t size, std::string& error,
                                              const NNUE_KERNELS* kernels = nullptr);
  // The same for a file: nullptr when it is missing, not a regular file, unreadable or refused.
  static std::unique_ptr<NNUE_NET> from_file(const std::string& path, std::string& error);

  unsigned hidden() const { return m_hidden; }
  unsigned buckets() const { return m_buckets; }
  std::uint32_t activation() const { return m_activation; }
  std::uint64_t hash() const { return m_hash; }
  const NNUE_KERNELS& kernels() const { return *m_kernels; }
  // "768->256x2->1 SCReLU, hash 0123456789abcdef".
  std::string describe() const;

  int qa() const { return m_qa; }
  int qb() const { return m_qb; }
  int scale() const { return m_scale; }
  // The weights as the file holds them (a tool that checks itself against this net reads them here).
  const std::int16_t* feature_weights(unsigned feature) const { return m_feature_weights.data() + feature * m_hidden; }
  const std::int16_t* feature_biases() const { return m_feature_biases.data(); }
  // Bucket b's 2 * hidden() output weights (the side to move's first) and its bias.
  const std::int16_t* output_weights(unsigned bucket) const { return m_output_weights.data() + bucket * 2 * m_hidden; }
  std::int16_t output_bias(unsigned bucket) const { return m_output_biases[bucket]; }

  // Both accumulators of board ([real colour], hidden() lanes each) from scratch.
  void refresh(const BOARD& board, std::int16_t* white, std::int16_t* black) const;
  // The score in centipawns for the side to move, from its accumulator and the other side's, with
  // pieces on the board (kings included).
  int output(const std::int16_t* us, const std::int16_t* them, unsigned pieces) const;
  // refresh and output in one, into the caller's scratch of 2 * hidden() lanes.
  int evaluate(const BOARD& board, std::int16_t* scratch) const;

 private:
  NNUE_NET() = default;
  unsigned m_hidden = 0, m_buckets = 0;
  std::uint32_t m_activation = 0;
  int m_qa = 0, m_qb = 0, m_scale = 0;
  std::uint64_t m_hash = 0;
  const NNUE_KERNELS* m_kernels = nullptr;
  std::vector<std::int16_t> m_feature_weights;  // [768][N]
  std::vector<std::int16_t> m_feature_biases;   // [N]
  std::vector<std::int16_t> m_output_weights;   // [B][2N]
  std::vector<std::int16_t> m_output_biases;    // [B]
};

}  // namespace full
