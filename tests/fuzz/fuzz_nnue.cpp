// A network file: what the EvalFile option reads (and the embedded net's bytes). The raw input must
// be accepted or refused without a crash. Most inputs never reach past the size and hash checks, so
// a second, repaired copy is tried too: the same header, its body stretched to the size the header
// asks for by repeating the input (when that size is small), SCReLU output weights folded into the
// range the loader allows, and the hash made right. A net that is accepted evaluates fixed
// positions and every move from them alike in both instruction paths, incrementally and from
// scratch, within the evaluation's limits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "full/evaluate.h"
#include "full/history.h"
#include "full/nnue.h"
#include "full/nnue_accumulator.h"
#include "full/nnue_simd.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

std::uint32_t u32_at(const std::vector<unsigned char>& f, std::size_t at) {
  return static_cast<std::uint32_t>(f[at]) | static_cast<std::uint32_t>(f[at + 1]) << 8 |
         static_cast<std::uint32_t>(f[at + 2]) << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}

void exercise(const unsigned char* data, std::size_t size) {
  std::string error;
  const std::unique_ptr<full::NNUE_NET> net = full::NNUE_NET::from_bytes(data, size, error);
  FUZZ_CHECK(net || !error.empty());
  if (!net) return;
  const std::unique_ptr<full::NNUE_NET> portable =
      full::NNUE_NET::from_bytes(data, size, error, &full::nnue_portable_kernels());
  FUZZ_CHECK(portable);
  std::vector<std::int16_t> scratch(2 * net->hidden());
  full::NNUE_STACK stack(full::MAX_PLY + 4);
  stack.bind(portable.get());
  static const char* const fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
                                     "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1"};
  std::unique_ptr<MOVE_MAKER> legal;
  for (const char* fen : fens) {
    const BOARD root = fuzz::fixed_position(fen);
    stack.set_root(root);
    const int v = net->evaluate(root, scratch.data());
    FUZZ_CHECK(v > -full::EVAL_LIMIT && v < full::EVAL_LIMIT);
    FUZZ_CHECK(stack.evaluate(0, root) == v);
    legal.reset(new MOVE_MAKER(root));
    for (unsigned i = 0; i < legal->m_count; ++i) {
      const MOVE m = legal->move(i);
      stack.push_move(1, root, m, root.get_piece(m.from()));
      FUZZ_CHECK(stack.evaluate(1, legal->board(i)) == net->evaluate(legal->board(i), scratch.data()));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  exercise(data, size);
  if (size < full::NNUE_HEADER_BYTES) return 0;
  std::vector<unsigned char> f(data, data + full::NNUE_HEADER_BYTES);
  const std::uint32_t hidden = u32_at(f, 12), buckets = u32_at(f, 16), activation = u32_at(f, 20), qa = u32_at(f, 24);
  if (hidden > 64 || buckets > 32) return 0;
  const std::size_t weights = 768 * hidden + hidden, outputs = 2 * hidden * buckets;
  const std::size_t body = 2 * (weights + outputs + buckets);
  for (std::size_t i = 0; i < body; ++i)
    f.push_back(size > full::NNUE_HEADER_BYTES ? data[full::NNUE_HEADER_BYTES + i % (size - full::NNUE_HEADER_BYTES)]
                                               : static_cast<unsigned char>(i));
  if (activation == full::NNUE_SCRELU && qa >= 1 && qa <= 32767) {
    const int most = static_cast<int>(32767 / qa);
    for (std::size_t i = 0; i < outputs; ++i) {
      unsigned char* p = f.data() + full::NNUE_HEADER_BYTES + 2 * (weights + i);
      const int w = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8)) % (most + 1);
      p[0] = static_cast<unsigned char>(w & 0xFF);
      p[1] = static_cast<unsigned char>((w >> 8) & 0xFF);
    }
  }
  const std::uint64_t h = full::nnue_hash(f.data() + full::NNUE_HEADER_BYTES, f.size() - full::NNUE_HEADER_BYTES);
  for (int i = 0; i < 8; ++i) f[36 + i] = static_cast<unsigned char>(h >> (8 * i));
  exercise(f.data(), f.size());
  return 0;
}
