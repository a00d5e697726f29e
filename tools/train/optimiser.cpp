/*
 * Turns a step number into a learning rate and applies one AdamW step to a slice of the
 * parameters. The caller passes in the step and the rate; only the two moment vectors persist
 * between calls, so they must be sized before the first update.
 */
#include "tools/train/optimiser.h"

#include <cmath>

#include "core/zk_assert.h"
#include "tools/train/network.h"

namespace zk_tools {

double scheduled_rate(const ADAMW_SETTINGS& s, std::uint64_t step, std::uint64_t total_steps) {
  if (total_steps <= 1) return s.m_lr;
  // Step 1 gives x = 0 and the full rate, the last step x = 1 and the final one.
  const double x = static_cast<double>(step - 1) / static_cast<double>(total_steps - 1);
  const double end = s.m_lr * s.m_final_ratio;
  return end + 0.5 * (s.m_lr - end) * (1.0 + std::cos(3.14159265358979323846 * (x > 1 ? 1 : x)));
}

void ADAMW::update(const ADAMW_SETTINGS& s, float* params, const float* grad, std::size_t begin, std::size_t end,
                   std::uint64_t t, double lr) {
  ZK_ASSERT(end <= m_m.size() && t >= 1);
  const float b1 = static_cast<float>(s.m_beta1), b2 = static_cast<float>(s.m_beta2);
  // At t = 1 with beta1 0.9 this is 10, undoing the 0.1 weight on the first gradient; t = 0 would
  // divide by zero.
  const float c1 = static_cast<float>(1.0 / (1.0 - std::pow(s.m_beta1, static_cast<double>(t))));
  const float c2 = static_cast<float>(1.0 / (1.0 - std::pow(s.m_beta2, static_cast<double>(t))));
  const float rate = static_cast<float>(lr), decay = static_cast<float>(s.m_decay), eps = static_cast<float>(s.m_eps);
  const float one_b1 = 1.0f - b1, one_b2 = 1.0f - b2;
  float* m = m_m.data();
  float* v = m_v.data();
  for (std::size_t i = begin; i < end; ++i) {
    // The gradient slice starts at 0, while parameters and moments use absolute indices.
    const float g = grad[i - begin];
    m[i] = b1 * m[i] + one_b1 * g;
    v[i] = b2 * v[i] + one_b2 * (g * g);
    const float step = (m[i] * c1) / (std::sqrt(v[i] * c2) + eps) + decay * params[i];
    float p = params[i] - rate * step;
    p = p < -NET_WEIGHT_CLIP ? -NET_WEIGHT_CLIP : p > NET_WEIGHT_CLIP ? NET_WEIGHT_CLIP : p;
    params[i] = p;
  }
}

}  // namespace zk_tools
