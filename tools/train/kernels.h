// The trainer's inner loops over the hidden layer, in a portable build and an AVX2 build chosen
// at run time (train_kernels()). Both compute every float in the same order (element-wise loops,
// and the output dot product in 16 fixed lanes folded in a fixed tree; the trainer's sources are
// compiled without contraction into fused multiply-adds), so they give identical bits: a net
// does not depend on the machine that trained it.
//
// n, the hidden width, is a multiple of 16. Feature lists hold indices below 768.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/train/network.h"

namespace zk_tools {

struct TRAIN_KERNELS {
  const char* m_name;
  // h = bias + the rows weights[f * n ...] of the features, added in list order.
  void (*accumulate)(float* h, const float* bias, const float* weights, const std::uint16_t* features, int count,
                     int n);
  // sum_j a(h_us[j]) w[j] + sum_j a(h_them[j]) w[n + j].
  float (*output)(const float* h_us, const float* h_them, const float* w, int n, ACTIVATION a);
  // Given g = dLoss/d(output sum): adds g a(h) to the output weights' gradient (us half, them
  // half) and writes the accumulators' gradients d_us, d_them.
  void (*backward)(float g, const float* h_us, const float* h_them, const float* w, int n, ACTIVATION a,
                   float* grad_w, float* d_us, float* d_them);
  // grad[f * n ...] += d for every feature f of the list, in list order.
  void (*scatter)(float* grad, const float* d, const std::uint16_t* features, int count, int n);
  // dst[i] += src[i].
  void (*add)(float* dst, const float* src, std::size_t size);
};

const TRAIN_KERNELS& portable_kernels();
// The AVX2 build when the processor has AVX2 and allow_simd is set, else the portable one.
const TRAIN_KERNELS& train_kernels(bool allow_simd = true);

}  // namespace zk_tools
