/*
 * Supplies the trainer's numeric loops as a table of function pointers, chosen at run time. The
 * same loop source is included in two namespaces, once with the build's normal target and once for
 * AVX2, where hand-written output and backward functions take the place of the generic ones in the
 * table. train_kernels picks the AVX2 table only if the caller allows it and the processor has it.
 */
#include "tools/train/kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zk_tools {

namespace portable {
#include "tools/train/kernels_body.inc"
}  // namespace portable

#if defined(__x86_64__) || defined(__i386__)
// The target applies only between push and pop, so the selection code below stays runnable on
// processors without AVX2.
#define ZK_TRAIN_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#include "tools/train/kernels_body.inc"

// The output and the backward pass by hand (the compiler leaves the loops with SCReLU scalar):
// the same operations in the same order as the portable loops, lanes 0-7 and 8-15 in two
// registers.
inline __m256 clamp8(__m256 x) { return _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)); }

// n must be a multiple of 16. The running sums come in and go out through a0 and a1, so a second
// call continues the first. Multiply and add stay separate because a fused operation rounds once
// instead of twice and could change the result.
template <bool SQUARE>
inline __m256 dot16(const float* h, const float* w, int n, __m256& a1, __m256 a0) {
  for (int j = 0; j < n; j += 16) {
    const __m256 c0 = clamp8(_mm256_loadu_ps(h + j)), c1 = clamp8(_mm256_loadu_ps(h + j + 8));
    const __m256 t0 = SQUARE ? _mm256_mul_ps(c0, c0) : c0, t1 = SQUARE ? _mm256_mul_ps(c1, c1) : c1;
    a0 = _mm256_add_ps(a0, _mm256_mul_ps(t0, _mm256_loadu_ps(w + j)));
    a1 = _mm256_add_ps(a1, _mm256_mul_ps(t1, _mm256_loadu_ps(w + j + 8)));
  }
  return a0;
}

template <bool SQUARE>
float output_v(const float* h_us, const float* h_them, const float* w, int n) {
  __m256 a1 = _mm256_setzero_ps();
  __m256 a0 = dot16<SQUARE>(h_us, w, n, a1, _mm256_setzero_ps());
  a0 = dot16<SQUARE>(h_them, w + n, n, a1, a0);
  // Folds 16 lanes to 8, 4, 2 and then 1. Float addition is not associative, so another folding
  // order could give different last bits.
  const __m256 s = _mm256_add_ps(a0, a1);
  const __m128 t = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  const __m128 u = _mm_add_ps(t, _mm_movehl_ps(t, t));
  return _mm_cvtss_f32(u) + _mm_cvtss_f32(_mm_shuffle_ps(u, u, 1));
}

float output_fast(const float* h_us, const float* h_them, const float* w, int n, zk_tools::ACTIVATION a) {
  return a == zk_tools::ACTIVATION::SCRELU ? output_v<true>(h_us, h_them, w, n) : output_v<false>(h_us, h_them, w, n);
}

template <bool SQUARE>
void backward_half_v(float g, const float* h, const float* w, int n, float* grad_w, float* d) {
  const __m256 gv = _mm256_set1_ps(g), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f),
               two = _mm256_set1_ps(2.0f);
  for (int j = 0; j < n; j += 8) {
    const __m256 x = _mm256_loadu_ps(h + j);
    const __m256 c = clamp8(x);
    const __m256 t = SQUARE ? _mm256_mul_ps(c, c) : c;
    _mm256_storeu_ps(grad_w + j, _mm256_add_ps(_mm256_loadu_ps(grad_w + j), _mm256_mul_ps(gv, t)));
    // The comparisons give all-ones or zero bits, and the AND with one turns them into 1.0 or 0.0.
    // Both bounds are strict, so an input at exactly 0 or 1 passes no gradient down.
    const __m256 inside =
        _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_GT_OQ), _mm256_cmp_ps(x, one, _CMP_LT_OQ)), one);
    const __m256 slope = SQUARE ? _mm256_mul_ps(_mm256_mul_ps(two, c), inside) : inside;
    _mm256_storeu_ps(d + j, _mm256_mul_ps(_mm256_mul_ps(gv, _mm256_loadu_ps(w + j)), slope));
  }
}

// The weights of the side to move fill the first n entries of w and grad_w, the opponent's the
// next n, matching output_v.
void backward_fast(float g, const float* h_us, const float* h_them, const float* w, int n, zk_tools::ACTIVATION a,
                   float* grad_w, float* d_us, float* d_them) {
  if (a == zk_tools::ACTIVATION::SCRELU) {
    backward_half_v<true>(g, h_us, w, n, grad_w, d_us);
    backward_half_v<true>(g, h_them, w + n, n, grad_w + n, d_them);
  } else {
    backward_half_v<false>(g, h_us, w, n, grad_w, d_us);
    backward_half_v<false>(g, h_them, w + n, n, grad_w + n, d_them);
  }
}
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

const TRAIN_KERNELS& portable_kernels() {
  static const TRAIN_KERNELS k{"portable", portable::accumulate, portable::output, portable::backward,
                               portable::scatter, portable::add};
  return k;
}

const TRAIN_KERNELS& train_kernels(bool allow_simd) {
#ifdef ZK_TRAIN_AVX2
  // Building this table only stores addresses, so it runs no AVX2 code before the processor check.
  static const TRAIN_KERNELS k{"avx2", avx2::accumulate, avx2::output_fast, avx2::backward_fast, avx2::scatter,
                               avx2::add};
  if (allow_simd && __builtin_cpu_supports("avx2")) return k;
#endif
  (void)allow_simd;
  return portable_kernels();
}

}  // namespace zk_tools
