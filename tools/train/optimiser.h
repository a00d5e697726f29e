// AdamW with a cosine learning-rate schedule, over one float parameter vector.
//
// Per parameter, with g the batch's mean gradient and t the step (1, 2, ...):
//   m = b1 m + (1 - b1) g,  v = b2 v + (1 - b2) g^2,
//   p -= lr(t) (m / (1 - b1^t) / (sqrt(v / (1 - b2^t)) + eps) + decay p),  then p clipped to +-1.98.
// lr(t) falls from lr to lr * final_ratio along half a cosine over all steps of the run. The update
// is element-wise, so any split of the vector over threads gives the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk_tools {

struct ADAMW_SETTINGS {
  double m_lr = 0.001;
  double m_final_ratio = 0.003;  // the last step's rate, as a share of m_lr
  double m_decay = 0.01;          // decoupled weight decay
  double m_beta1 = 0.9;
  double m_beta2 = 0.999;
  double m_eps = 1e-8;
};

// The rate of step (1-based) of total_steps.
double scheduled_rate(const ADAMW_SETTINGS& s, std::uint64_t step, std::uint64_t total_steps);

class ADAMW {
 public:
  void resize(std::size_t n) {
    m_m.assign(n, 0.0f);
    m_v.assign(n, 0.0f);
  }
  // Updates params[begin, end) with their gradient grad[0, end - begin), for step t at rate lr.
  void update(const ADAMW_SETTINGS& s, float* params, const float* grad, std::size_t begin, std::size_t end,
              std::uint64_t t, double lr);

  std::vector<float> m_m;  // first moments
  std::vector<float> m_v;  // second moments
};

}  // namespace zk_tools
