// The network's inner loops, in two instruction paths: AVX2 and portable C++.
//
// The program is built for the plain x86-64 baseline (no -march flags); the AVX2 functions carry a
// target attribute of their own and are only called when the processor reports AVX2 at run time
// (nnue_best_kernels, chosen when a network is loaded). Both paths compute exactly the same
// numbers: int16 lanes wrap as two's complement, and the dot products are sums of int32 products
// taken modulo 2^32, so the order of the additions does not matter. n, the lane count, is a
// multiple of 16 (one AVX2 register of int16); no pointer needs an alignment.
#pragma once

#include <cstdint>

namespace full {

struct NNUE_KERNELS {
  const char* m_name;  // "avx2" or "portable"
  // out[j] = in[j] + sum of add[i][j] - sum of sub[i][j], for up to two rows each (an accumulator
  // from its parent's: a quiet move is 1 + 1, a capture 1 + 2, castling 2 + 2). out may equal in.
  void (*m_update)(std::int16_t* out, const std::int16_t* in, const std::int16_t* const* add, int adds,
                   const std::int16_t* const* sub, int subs, int n);
  // Squared clipped ReLU: sum over j < n of c * c * w[j], c = clamp(a[j], 0, qa), each term formed as
  // int16(c * w[j]) * c, summed modulo 2^32; the same over b with w[n + j]. Needs |c * w| <= 32767
  // for the int16 product to be the true one (the loader checks it).
  std::int32_t (*m_screlu)(const std::int16_t* a, const std::int16_t* b, const std::int16_t* w, int n, int qa);
  // Clipped ReLU: sum of clamp(a[j], 0, qa) * w[j] and of clamp(b[j], 0, qa) * w[n + j], modulo 2^32.
  std::int32_t (*m_crelu)(const std::int16_t* a, const std::int16_t* b, const std::int16_t* w, int n, int qa);
};

const NNUE_KERNELS& nnue_portable_kernels();
// The AVX2 path, or nullptr when this processor has no AVX2.
const NNUE_KERNELS* nnue_avx2_kernels();
// The AVX2 path where the processor has it, else the portable one.
const NNUE_KERNELS& nnue_best_kernels();

}  // namespace full
