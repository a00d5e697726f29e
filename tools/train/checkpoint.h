// The trainer's checkpoint: everything a run needs to go on after its last finished epoch and end
// with the same net as an uninterrupted run. Written after every epoch (atomically).
//
// Layout, little-endian: "ZKTC", u32 version 1; the settings (train_settings.h, in the order of
// CHECKPOINT::file_bytes); u32 epochs done,
// u64 optimiser steps done, u64 random generator state; u64 records in the data file and u64
// training positions (a resume refuses other data); 256 f64 run scales; then P f32 parameters, P
// f32 first moments, P f32 second moments (P from the shape); u64 FNV-1a 64 hash of all bytes
// before it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/train/network.h"
#include "tools/train/optimiser.h"
#include "tools/train/train_settings.h"
#include "tools/train/training_set.h"

namespace zk_tools {

struct CHECKPOINT {
  TRAIN_SETTINGS m_settings;
  int m_epoch = 0;
  std::uint64_t m_step = 0;
  std::uint64_t m_rng = 0;
  std::uint64_t m_records = 0;
  std::uint64_t m_train_positions = 0;
  std::array<double, RUN_IDS> m_scales{};
  NETWORK m_net;
  ADAMW m_adam;

  std::vector<std::uint8_t> file_bytes() const;
  // False with a reason for anything but a whole, consistent checkpoint.
  bool parse(const std::uint8_t* data, std::size_t size, std::string& error);
};

bool write_checkpoint(const std::string& path, const CHECKPOINT& c, std::string& error);
bool read_checkpoint(const std::string& path, CHECKPOINT& c, std::string& error);

}  // namespace zk_tools
