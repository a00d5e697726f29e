/*
 * Turns the bytes of a network file into a read-only net and computes scores with it. from_file
 * limits what is read and passes the bytes to from_bytes, which checks header, size, hash and
 * weight range before a net is returned. For a score, refresh sums the weight rows of the pieces
 * into two accumulators and output applies the layer of the bucket chosen by piece count. The
 * arithmetic over lanes goes through the kernel table picked at load time.
 */
#include "full/nnue.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "full/evaluate.h"

namespace full {

namespace {

std::uint32_t read_u32(const unsigned char* p) {
  // Going byte by byte works at any alignment and on any host. The casts come before the shifts
  // because a top byte of 128 or more, shifted by 24 as an int, would not fit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t read_u64(const unsigned char* p) {
  return static_cast<std::uint64_t>(read_u32(p)) | static_cast<std::uint64_t>(read_u32(p + 4)) << 32;
}

// count int16 values from p into out (the file is little-endian whatever the host).
const unsigned char* read_i16s(const unsigned char* p, std::size_t count, std::vector<std::int16_t>& out) {
  out.resize(count);
  // The value passes through uint16 to keep its bit pattern: bytes FF FF give 65535, stored as -1.
  for (std::size_t i = 0; i < count; ++i, p += 2)
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
  // The position after the last value, so that the next array can be read from there.
  return p;
}

std::string hex64(std::uint64_t v) {
  // Sixteen digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

std::uint64_t nnue_hash(const unsigned char* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ULL;
  // Exclusive-or first, then multiply; the product wraps modulo 2^64, and another order would give
  // another hash.
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ULL;
  return h;
}

// The checks run from cheap to costly and each relies on those before it. A refusal returns
// nullptr with error set; success leaves error untouched.
std::unique_ptr<NNUE_NET> NNUE_NET::from_bytes(const unsigned char* data, std::size_t size, std::string& error,
                                               const NNUE_KERNELS* kernels) {
  // 1. The header: every field within what this engine runs.
  if (size < NNUE_HEADER_BYTES) {
    error = "truncated: " + std::to_string(size) + " bytes, shorter than the " + std::to_string(NNUE_HEADER_BYTES) +
            "-byte header";
    return nullptr;
  }
  if (std::memcmp(data, "ZKNN", 4) != 0) {
    error = "not a network file (no ZKNN magic)";
    return nullptr;
  }
  const std::uint32_t version = read_u32(data + 4), inputs = read_u32(data + 8), hidden = read_u32(data + 12),
                      buckets = read_u32(data + 16), activation = read_u32(data + 20), qa = read_u32(data + 24),
                      qb = read_u32(data + 28), scale = read_u32(data + 32);
  if (version != NNUE_VERSION) {
    error = "format version " + std::to_string(version) + ", this engine reads version " + std::to_string(NNUE_VERSION);
    return nullptr;
  }
  // The multiple of 16 matters to the AVX2 kernels, which step 16 lanes at a time and have no loop
  // for a remainder. The upper limits also keep the size computed below small enough not to
  // overflow.
  if (inputs != NNUE_INPUTS || hidden == 0 || hidden % 16 != 0 || hidden > NNUE_MAX_HIDDEN || buckets == 0 ||
      buckets > NNUE_MAX_BUCKETS || (activation != NNUE_SCRELU && activation != NNUE_CRELU)) {
    error = "architecture " + std::to_string(inputs) + "->" + std::to_string(hidden) + "x2->" +
            std::to_string(buckets) + " activation " + std::to_string(activation) +
            " is not one this engine runs (768 inputs, hidden a multiple of 16 up to " +
            std::to_string(NNUE_MAX_HIDDEN) + ", 1 to " + std::to_string(NNUE_MAX_BUCKETS) +
            " buckets, activation 1 SCReLU or 2 CReLU)";
    return nullptr;
  }
  // output divides by QA and QB, so zero is excluded, and the clipping limit QA must fit an int16
  // lane.
  if (qa == 0 || qa > 32767 || qb == 0 || qb > 32767 || scale == 0 || scale > 32767) {
    error = "quantisation QA " + std::to_string(qa) + ", QB " + std::to_string(qb) + ", SCALE " + std::to_string(scale) +
            " out of range (each 1 to 32767)";
    return nullptr;
  }
  // 2. The size follows from the architecture; then the hash of everything after the header.
  const std::size_t n = hidden, b = buckets;
  // Feature weights, feature biases, output weights, output biases. With N = 256 and B = 1 that is
  // 196608 + 256 + 512 + 1 = 197377 values, hence 44 + 394754 = 394798 bytes.
  const std::size_t values = NNUE_INPUTS * n + n + 2 * n * b + b;
  const std::size_t expected = NNUE_HEADER_BYTES + 2 * values;
  if (size != expected) {
    error = (size < expected ? "truncated: " : "trailing bytes: ") + std::to_string(size) + " bytes, the architecture 768->" +
            std::to_string(hidden) + "x2->" + std::to_string(buckets) + " needs " + std::to_string(expected);
    return nullptr;
  }
  const std::uint64_t stored = read_u64(data + 36), computed = nnue_hash(data + NNUE_HEADER_BYTES, size - NNUE_HEADER_BYTES);
  if (stored != computed) {
    error = "hash mismatch: the header says " + hex64(stored) + ", the weights give " + hex64(computed);
    return nullptr;
  }
  // 3. The weights.
  std::unique_ptr<NNUE_NET> net(new NNUE_NET());
  net->m_hidden = hidden;
  net->m_buckets = buckets;
  net->m_activation = activation;
  net->m_qa = static_cast<int>(qa);
  net->m_qb = static_cast<int>(qb);
  net->m_scale = static_cast<int>(scale);
  net->m_hash = stored;
  // The net keeps just a pointer, so a table passed in by the caller must outlive it.
  net->m_kernels = kernels ? kernels : &nnue_best_kernels();
  const unsigned char* p = data + NNUE_HEADER_BYTES;
  p = read_i16s(p, NNUE_INPUTS * n, net->m_feature_weights);
  p = read_i16s(p, n, net->m_feature_biases);
  p = read_i16s(p, 2 * n * b, net->m_output_weights);
  p = read_i16s(p, b, net->m_output_biases);
  ZK_ASSERT(p == data + size);
  // The SCReLU kernels hold activation times weight in int16, and the activation reaches QA. With
  // QA = 255 a weight of 128 passes (32640) and 129 is refused (32895). CReLU multiplies straight
  // into 32 bits and needs no such bound.
  if (activation == NNUE_SCRELU)
    for (std::int16_t w : net->m_output_weights)
      if ((w < 0 ? -w : w) * static_cast<int>(qa) > 32767) {
        error = "output weight " + std::to_string(w) + " times QA " + std::to_string(qa) + " leaves int16";
        return nullptr;
      }
  return net;
}

std::unique_ptr<NNUE_NET> NNUE_NET::from_file(const std::string& path, std::string& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = "no such file";
    return nullptr;
  }
  // Tested before opening, since opening a pipe, for one, could block.
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  // The largest file the header checks can accept; anything longer is refused unread.
  const std::size_t most = NNUE_HEADER_BYTES + 2 * (NNUE_INPUTS * NNUE_MAX_HIDDEN + NNUE_MAX_HIDDEN +
                                                    2 * NNUE_MAX_HIDDEN * NNUE_MAX_BUCKETS + NNUE_MAX_BUCKETS);
  // Compared before the buffer is allocated, so the file's size cannot demand more than about 6.8
  // MB.
  if (static_cast<std::uint64_t>(st.st_size) > most) {
    error = std::to_string(st.st_size) + " bytes, larger than any network this engine runs";
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size));
  // The file may change between stat and read. A shorter one fails the read, a longer one still
  // has a byte to peek at; both are refused. An empty file gets through here and is refused by
  // from_bytes as truncated.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
      in.peek() != std::ifstream::traits_type::eof()) {
    error = "cannot read it";
    return nullptr;
  }
  return from_bytes(bytes.data(), bytes.size(), error);
}

std::string NNUE_NET::describe() const {
  return "768->" + std::to_string(m_hidden) + "x2->" + std::to_string(m_buckets) +
         (m_activation == NNUE_SCRELU ? " SCReLU" : " CReLU") + ", hash " + hex64(m_hash);
}

void NNUE_NET::refresh(const BOARD& board, std::int16_t* white, std::int16_t* black) const {
  const int n = static_cast<int>(m_hidden);
  std::int16_t* acc[2] = {white, black};
  // Both perspectives start from the same biases; the pieces make them differ.
  std::memcpy(white, m_feature_biases.data(), m_hidden * sizeof(std::int16_t));
  std::memcpy(black, m_feature_biases.data(), m_hidden * sizeof(std::int16_t));
  const unsigned flip = board.m_color == D ? 56u : 0u;  // side-relative square -> real square
  for (unsigned side = 0; side < 2; ++side) {
    // Side 0 of the board is the side to move, so its real colour is m_color itself.
    const unsigned color = board.m_color ^ side;
    // The inner loop takes the lowest set square and clears it with s &= s - 1 until none is left.
    for (unsigned p = K; p <= P; ++p)
      for (bb_t s = board.m_side_bb[side].m_bb & board.m_piece_bb[p].m_bb; s; s &= s - 1) {
        const unsigned real = lsb_index(s) ^ flip;
        for (unsigned persp = 0; persp < 2; ++persp) {
          // A white pawn on real square 12 is feature 12 for white and 384 + (12 ^ 56) = 436 for
          // black.
          const std::int16_t* row = feature_weights(nnue_feature(persp, color, p, real));
          // Updates in place, output and input being the same row, with one row added and none
          // removed.
          m_kernels->m_update(acc[persp], acc[persp], &row, 1, nullptr, 0, n);
        }
      }
  }
}

int NNUE_NET::output(const std::int16_t* us, const std::int16_t* them, unsigned pieces) const {
  ZK_ASSERT(pieces >= 2 && pieces <= 32);
  // At most 30 * B / 32, which is below B. With 8 buckets, 32 pieces give 30 * 8 / 32 = 7.
  const unsigned bucket = (pieces - 2) * m_buckets / 32;
  const int n = static_cast<int>(m_hidden);
  const std::int16_t* w = m_output_weights.data() + bucket * 2 * m_hidden;
  std::int64_t v;
  // Squaring the activation leaves one factor QA too many; dividing it out brings the sum to the
  // scale QA * QB, in which the bias is added.
  if (m_activation == NNUE_SCRELU) v = m_kernels->m_screlu(us, them, w, n, m_qa) / m_qa;
  else v = m_kernels->m_crelu(us, them, w, n, m_qa);
  v += m_output_biases[bucket];
  // The product is taken in 64 bits, as a 32-bit sum times SCALE may not fit in 32. With QA 255,
  // QB 64 and SCALE 400, v = 16320 gives 400 centipawns.
  const std::int64_t cp = v * m_scale / (static_cast<std::int64_t>(m_qa) * m_qb);
  // The result stays strictly inside the limit on both sides.
  return cp >= EVAL_LIMIT ? EVAL_LIMIT - 1 : cp <= -EVAL_LIMIT ? -(EVAL_LIMIT - 1) : static_cast<int>(cp);
}

int NNUE_NET::evaluate(const BOARD& board, std::int16_t* scratch) const {
  std::int16_t* white = scratch;
  std::int16_t* black = scratch + m_hidden;
  refresh(board, white, black);
  // The side to move must come first, because its weights are the first half of the bucket.
  return output(board.m_color == L ? white : black, board.m_color == L ? black : white, board.occupied_bb().popcnt());
}

}  // namespace full
