/*
 * Supplies the lane arithmetic of the network twice, in plain C++ and in AVX2, behind tables of
 * function pointers with the same signatures. A table offers an accumulator update and the two
 * output sums, one per activation. Both paths wrap at the same widths, so they agree bit for bit
 * and a caller may use either. The choice is made at run time from what the processor supports.
 */
#include "full/nnue_simd.h"

#include "core/zk_assert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZK_NNUE_X86 1
#endif

namespace full {

namespace {

// --- portable path ---

// The additions are done in int (no overflow: at most five int16 terms); the store wraps to int16.
template <int ADDS, int SUBS>
void update_portable(std::int16_t* out, const std::int16_t* in, const std::int16_t* const* add,
                     const std::int16_t* const* sub, int n) {
  for (int j = 0; j < n; ++j) {
    // The input lane is read before the output lane is written, so out may be the same array as
    // in; refresh depends on this.
    int v = in[j];
    for (int i = 0; i < ADDS; ++i) v += add[i][j];
    for (int i = 0; i < SUBS; ++i) v -= sub[i][j];
    out[j] = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  }
}

void update_portable_any(std::int16_t* out, const std::int16_t* in, const std::int16_t* const* add, int adds,
                         const std::int16_t* const* sub, int subs, int n) {
  // With subs from 0 to 2 the key is unique: one add and two subs give 5. The cases are a null
  // move (0, 0), a piece added by refresh (1, 0), a quiet move or promotion (1, 1), a capture (1,
  // 2) and castling (2, 2). Other combinations hit the assertion.
  switch (adds * 3 + subs) {
    case 0 * 3 + 0: update_portable<0, 0>(out, in, add, sub, n); break;
    case 1 * 3 + 0: update_portable<1, 0>(out, in, add, sub, n); break;
    case 1 * 3 + 1: update_portable<1, 1>(out, in, add, sub, n); break;
    case 1 * 3 + 2: update_portable<1, 2>(out, in, add, sub, n); break;
    case 2 * 3 + 2: update_portable<2, 2>(out, in, add, sub, n); break;
    default: ZK_ASSERT(false);
  }
}

inline int clamp_lane(int v, int qa) { return v < 0 ? 0 : v > qa ? qa : v; }

std::int32_t screlu_portable(const std::int16_t* a, const std::int16_t* b, const std::int16_t* w, int n, int qa) {
  // Unsigned, because the sum may wrap and signed overflow would be undefined.
  std::uint32_t sum = 0;
  for (int j = 0; j < n; ++j) {
    const int c = clamp_lane(a[j], qa);
    // Cut to 16 bits just as the AVX2 multiplication does. For a net accepted by from_bytes
    // nothing is lost: c = 255 and w = 100 give 25500, and the next line adds 25500 * 255 =
    // 6502500.
    const std::int16_t p = static_cast<std::int16_t>(static_cast<std::uint16_t>(c * w[j]));
    sum += static_cast<std::uint32_t>(p * c);
  }
  for (int j = 0; j < n; ++j) {
    const int c = clamp_lane(b[j], qa);
    // The other side's weights follow the first n.
    const std::int16_t p = static_cast<std::int16_t>(static_cast<std::uint16_t>(c * w[n + j]));
    sum += static_cast<std::uint32_t>(p * c);
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t crelu_portable(const std::int16_t* a, const std::int16_t* b, const std::int16_t* w, int n, int qa) {
  std::uint32_t sum = 0;
  // The product goes straight to 32 bits, with no int16 step in between, so larger weights are
  // allowed than for SCReLU.
  for (int j = 0; j < n; ++j) sum += static_cast<std::uint32_t>(clamp_lane(a[j], qa) * w[j]);
  for (int j = 0; j < n; ++j) sum += static_cast<std::uint32_t>(clamp_lane(b[j], qa) * w[n + j]);
  return static_cast<std::int32_t>(sum);
}

const NNUE_KERNELS PORTABLE = {"portable", update_portable_any, screlu_portable, crelu_portable};

#ifdef ZK_NNUE_X86

// --- AVX2 path ---

#define ZK_AVX2 __attribute__((target("avx2")))

// The target attribute enables AVX2 for these functions alone, so the rest of the file needs no
// special compiler flag. They must be called only after the processor check.
template <int ADDS, int SUBS>
ZK_AVX2 void update_avx2(std::int16_t* out, const std::int16_t* in, const std::int16_t* const* add,
                         const std::int16_t* const* sub, int n) {
  // Sixteen int16 lanes fill a register. There is no tail loop: an n that is not a multiple of 16
  // would read and write past the end of the rows.
  for (int j = 0; j < n; j += 16) {
    // Unaligned loads, since the rows live in vectors that promise no 32-byte alignment.
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + j));
    for (int i = 0; i < ADDS; ++i)
      v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add[i] + j)));
    for (int i = 0; i < SUBS; ++i)
      v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sub[i] + j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
  }
}

ZK_AVX2 void update_avx2_any(std::int16_t* out, const std::int16_t* in, const std::int16_t* const* add, int adds,
                             const std::int16_t* const* sub, int subs, int n) {
  switch (adds * 3 + subs) {
    case 0 * 3 + 0: update_avx2<0, 0>(out, in, add, sub, n); break;
    case 1 * 3 + 0: update_avx2<1, 0>(out, in, add, sub, n); break;
    case 1 * 3 + 1: update_avx2<1, 1>(out, in, add, sub, n); break;
    case 1 * 3 + 2: update_avx2<1, 2>(out, in, add, sub, n); break;
    case 2 * 3 + 2: update_avx2<2, 2>(out, in, add, sub, n); break;
    default: ZK_ASSERT(false);
  }
}

ZK_AVX2 inline std::int32_t horizontal_sum(__m256i v) {
  // Folds eight lanes to four, then two, then one. Lanes 1 to 8 become 6, 8, 10, 12, then 16, 20,
  // 16, 20, and finally 36. 0x4E swaps the 64-bit halves and 0xB1 swaps neighbours.
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return _mm_cvtsi128_si32(s);
}

// madd_epi16(p, c) adds two products p * c of at most 32767 * 32767 in magnitude: no wrap there.
// Two sums, so that the additions of one register do not wait for the other's.
ZK_AVX2 std::int32_t screlu_avx2(const std::int16_t* a, const std::int16_t* b, const std::int16_t* w, int n, int qa) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(static_cast<short>(qa));
  __m256i sum_a = _mm256_setzero_si256(), sum_b = _mm256_setzero_si256();
  const std::int16_t* wb = w + n;
  for (int j = 0; j < n; j += 16) {
    // Raised to zero first, then cut to QA, which gives the same result as clamp_lane.
    const __m256i ca = _mm256_min_epi16(_mm256_max_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + j)), zero), top);
    const __m256i cb = _mm256_min_epi16(_mm256_max_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j)), zero), top);
    // mullo keeps the low 16 bits of the product, matching the cast in screlu_portable.
    const __m256i pa = _mm256_mullo_epi16(ca, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + j)));
    const __m256i pb = _mm256_mullo_epi16(cb, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wb + j)));
    // Multiplies by the activation a second time, which completes the square, and adds
    // neighbouring pairs into eight 32-bit lanes.
    sum_a = _mm256_add_epi32(sum_a, _mm256_madd_epi16(pa, ca));
    sum_b = _mm256_add_epi32(sum_b, _mm256_madd_epi16(pb, cb));
  }
  return horizontal_sum(_mm256_add_epi32(sum_a, sum_b));
}

// c * w with 0 <= c <= 32767: a pair of them stays within int32.
ZK_AVX2 std::int32_t crelu_avx2(const std::int16_t* a, const std::int16_t* b, const std::int16_t* w, int n, int qa) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(static_cast<short>(qa));
  __m256i sum = _mm256_setzero_si256();
  for (int half = 0; half < 2; ++half) {
    const std::int16_t* acc = half == 0 ? a : b;
    // The first pass pairs the side to move with the first n weights, the second pairs the other
    // side with the next n.
    const std::int16_t* weights = w + half * n;
    for (int j = 0; j < n; j += 16) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + j));
      const __m256i c = _mm256_min_epi16(_mm256_max_epi16(v, zero), top);
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + j))));
    }
  }
  return horizontal_sum(sum);
}

const NNUE_KERNELS AVX2 = {"avx2", update_avx2_any, screlu_avx2, crelu_avx2};

#endif  // ZK_NNUE_X86

}  // namespace

const NNUE_KERNELS& nnue_portable_kernels() { return PORTABLE; }

const NNUE_KERNELS* nnue_avx2_kernels() {
#ifdef ZK_NNUE_X86
  // The processor is asked once, on the first call; C++ makes the initialisation of a local static
  // safe between threads.
  static const bool has_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  // Null tells the caller that this path cannot run here. The table itself has static storage, so
  // a net can keep its address.
  return has_avx2 ? &AVX2 : nullptr;
#else
  return nullptr;
#endif
}

const NNUE_KERNELS& nnue_best_kernels() {
  const NNUE_KERNELS* avx2 = nnue_avx2_kernels();
  // The portable table is the fallback, so there is a usable result on any processor.
  return avx2 ? *avx2 : PORTABLE;
}

}  // namespace full
