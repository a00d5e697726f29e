// The trainer's data: a file of 32-byte training records (tools/common/training_record.h), mapped
// into memory and indexed once.
//
// Indexing checks every record (record_is_valid; the others are counted and skipped), cuts the
// file into games (a maximal run of consecutive valid records with the same run id and result and
// strictly increasing ply) and holds out whole games: a game is held out when a seeded hash of its
// first record falls below the held-out share, so positions of one game never sit on both sides
// and a file keeps its split when other files are appended to it. Each run id's sigmoid scale s is
// then fitted on all its positions (the fit sees scores and results, never the net): the s
// minimising the mean of (result - sigmoid(score / s))^2 (both from White's side; a golden-section
// search over 1 / s on a histogram of (score, result) pairs, so it costs one pass over the data).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/training_record.h"

namespace zk_tools {

// A read-only memory map of a whole file (empty files map to nothing).
class MAPPED_FILE {
 public:
  MAPPED_FILE() = default;
  ~MAPPED_FILE();
  MAPPED_FILE(const MAPPED_FILE&) = delete;
  MAPPED_FILE& operator=(const MAPPED_FILE&) = delete;
  // False with a reason when the file cannot be opened or mapped or is no regular file.
  bool open(const std::string& path, std::string& error);
  const std::uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }

 private:
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
};

constexpr int RUN_IDS = 256;

struct TRAINING_SET_INDEX {
  std::vector<std::uint32_t> m_train;     // record numbers, in file order
  std::vector<std::uint32_t> m_held_out;  // record numbers, in file order
  std::uint64_t m_records = 0;
  std::uint64_t m_invalid = 0;
  std::uint64_t m_games = 0;
  std::uint64_t m_held_out_games = 0;
  std::array<std::uint64_t, RUN_IDS> m_run_positions{};  // training positions of each run id
};

// The most records a file may hold (indices are 32-bit).
constexpr std::uint64_t MAX_RECORDS = 0xFFFFFFFFULL;

// Indexes count records; holdout in [0, 1).
void index_records(const TRAINING_RECORD* records, std::size_t count, double holdout, std::uint64_t seed,
                   TRAINING_SET_INDEX& out);

// The fitted s of every run id with positions (0 for the others).
std::array<double, RUN_IDS> fit_run_scales(const TRAINING_RECORD* records, const TRAINING_SET_INDEX& index);

// Histogram of one run: count[(score + 32768) * 3 + result code]. The s it fits, and its error.
double fit_scale(const std::vector<std::uint32_t>& histogram);
double scale_error(const std::vector<std::uint32_t>& histogram, double s);

}  // namespace zk_tools
