#include "tools/train/kernels.h"

namespace zk_tools {

namespace portable {
#include "tools/train/kernels_body.inc"
}  // namespace portable

#if defined(__x86_64__) || defined(__i386__)
#define ZK_TRAIN_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
#include "tools/train/kernels_body.inc"
}  // namespace avx2
#pragma GCC pop_options
#endif

const TRAIN_KERNELS& portable_kernels() {
  static const TRAIN_KERNELS k{"portable", portable::accumulate, portable::output, portable::backward,
                               portable::scatter, portable::add};
  return k;
}

const TRAIN_KERNELS& train_kernels(bool allow_simd) {
#ifdef ZK_TRAIN_AVX2
  static const TRAIN_KERNELS k{"avx2", avx2::accumulate, avx2::output, avx2::backward, avx2::scatter, avx2::add};
  if (allow_simd && __builtin_cpu_supports("avx2")) return k;
#endif
  (void)allow_simd;
  return portable_kernels();
}

}  // namespace zk_tools
