// What a training run is made of: the net's shape and every setting that changes its result. A
// checkpoint stores them, so a resumed run goes on exactly as it started. (The thread count and
// the instruction set change nothing but the speed.)
#pragma once

#include <cstdint>

#include "tools/train/network.h"
#include "tools/train/optimiser.h"

namespace zk_tools {

struct TRAIN_SETTINGS {
  NET_SHAPE m_shape;
  ADAMW_SETTINGS m_adam;
  int m_epochs = 20;
  int m_batch = 16384;
  // Target = lambda * result + (1 - lambda) * sigmoid(score / s): the weight of the game's result.
  double m_lambda = 0.5;
  double m_holdout = 0.05;  // share of the games held out
  std::uint64_t m_seed = 1;
  // The scale of the prediction sigmoid(output / s): 0 takes each run's fitted s; a value fixes it
  // (for data of runs whose scores are on different scales, to keep the net on one of them).
  double m_net_scale = 0;
  // The last epochs that see the output weights rounded to the net file's steps (1 / QB) in their
  // forward and backward passes (the float weights take the steps, straight through): the rest of
  // the net learns around the rounding, so the engine's integer net loses less to it.
  int m_rounded_epochs = 1;

  bool valid() const {
    return m_shape.valid() && m_epochs >= 1 && m_epochs <= 100000 && m_batch >= 1 && m_batch <= (1 << 24) &&
           m_lambda >= 0 && m_lambda <= 1 && m_holdout >= 0 && m_holdout < 1 && m_net_scale >= 0 &&
           m_net_scale < 1e6 && m_rounded_epochs >= 0 && m_rounded_epochs <= m_epochs && m_adam.m_lr > 0 && m_adam.m_lr < 10 && m_adam.m_final_ratio >= 0 &&
           m_adam.m_final_ratio <= 1 && m_adam.m_decay >= 0 && m_adam.m_decay < 1 && m_adam.m_beta1 >= 0 &&
           m_adam.m_beta1 < 1 && m_adam.m_beta2 >= 0 && m_adam.m_beta2 < 1 && m_adam.m_eps > 0 && m_adam.m_eps < 1;
  }
};

}  // namespace zk_tools
