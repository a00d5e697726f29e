/*
 * Maps the record file, sorts its record numbers into training and held-out lists, and fits a
 * sigmoid scale for each run id. Indexing comes first, because the fit looks records up through
 * the two lists and so meets only valid ones. The fit reduces a run's positions to a histogram, so
 * each trial scale costs one pass over the filled bins.
 */
#include "tools/train/training_set.h"

#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/train/quantised_net.h"
#include "tools/train/random.h"

namespace zk_tools {

MAPPED_FILE::~MAPPED_FILE() {
  if (m_data && m_size) munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

bool MAPPED_FILE::open(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    error = "cannot open " + path;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + " is no regular file";
    return false;
  }
  m_size = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file succeeds with null data and size 0.
  if (m_size) {
    void* p = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      m_size = 0;
      error = "cannot map " + path;
      return false;
    }
    // Batches read records in shuffled order, so reading ahead would mostly load pages not needed
    // yet.
    madvise(p, m_size, MADV_RANDOM);
    m_data = static_cast<const std::uint8_t*>(p);
  }
  ::close(fd);
  return true;
}

void index_records(const TRAINING_RECORD* records, std::size_t count, double holdout, std::uint64_t seed,
                   TRAINING_SET_INDEX& out) {
  out = TRAINING_SET_INDEX();
  out.m_records = count;
  const TRAINING_RECORD* last = nullptr;
  bool held = false;
  // The second bound keeps each record number within the 32 bits it is stored in.
  for (std::size_t i = 0; i < count && i < MAX_RECORDS; ++i) {
    const TRAINING_RECORD& r = records[i];
    if (!record_is_valid(r)) {
      ++out.m_invalid;
      continue;
    }
    // last is the previous valid record, so an invalid one in between does not split a game. Plies
    // 10, 14, 12 make two games, the second starting at 12.
    const bool same_game = last && record_run(*last) == record_run(r) && last->m_bytes[30] == r.m_bytes[30] &&
                           record_ply(r) > record_ply(*last);
    if (!same_game) {
      ++out.m_games;
      std::uint64_t h = fnv1a64(r.m_bytes, RECORD_BYTES) ^ seed;
      // 53 random bits give u in [0, 1), so a share of 0 holds out nothing. The draw is made once
      // a game and held keeps it for the following records.
      const double u = static_cast<double>(random_next(h) >> 11) / 9007199254740992.0;
      held = u < holdout;
      out.m_held_out_games += held;
    }
    last = &r;
    if (held) {
      out.m_held_out.push_back(static_cast<std::uint32_t>(i));
    } else {
      out.m_train.push_back(static_cast<std::uint32_t>(i));
      ++out.m_run_positions[record_run(r)];
    }
  }
}

namespace {

struct BIN {
  double m_score, m_result, m_count;
};

// The mean squared error weighted by bin counts, which equals the mean over the single positions;
// 0 without any.
double bins_error(const std::vector<BIN>& bins, double s) {
  double sum = 0, n = 0;
  for (const BIN& b : bins) {
    const double d = b.m_result - 1.0 / (1.0 + std::exp(-b.m_score / s));
    sum += b.m_count * d * d;
    n += b.m_count;
  }
  return n ? sum / n : 0;
}

// Undoes the histogram's index: 98605 is 32868 * 3 + 1, which gives score 100 and result 0.5.
std::vector<BIN> nonzero_bins(const std::vector<std::uint32_t>& histogram) {
  std::vector<BIN> bins;
  for (std::size_t i = 0; i < histogram.size(); ++i)
    if (histogram[i])
      bins.push_back({static_cast<double>(i / 3) - 32768.0, (i % 3) * 0.5, static_cast<double>(histogram[i])});
  return bins;
}

}  // namespace

double scale_error(const std::vector<std::uint32_t>& histogram, double s) {
  return bins_error(nonzero_bins(histogram), s);
}

double fit_scale(const std::vector<std::uint32_t>& histogram) {
  // Golden-section search on k = 1 / s: the error is unimodal in k over any sensible range.
  const std::vector<BIN> bins = nonzero_bins(histogram);
  // Limits s to between 20 and 10000.
  double lo = 1.0 / 10000, hi = 1.0 / 20;
  const double phi = (std::sqrt(5.0) - 1) / 2;
  double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
  double fa = bins_error(bins, 1 / a), fb = bins_error(bins, 1 / b);
  for (int it = 0; it < 80; ++it) {
    if (fa < fb) {
      // The golden ratio makes the old inner point fall where the new interval needs one, so each
      // round evaluates one new point. Eighty rounds shrink the interval by about 10^17, near the
      // limit of a double.
      hi = b, b = a, fb = fa;
      a = hi - phi * (hi - lo);
      fa = bins_error(bins, 1 / a);
    } else {
      lo = a, a = b, fa = fb;
      b = lo + phi * (hi - lo);
      fb = bins_error(bins, 1 / b);
    }
  }
  return 2 / (lo + hi);
}

std::array<double, RUN_IDS> fit_run_scales(const TRAINING_RECORD* records, const TRAINING_SET_INDEX& index) {
  std::array<double, RUN_IDS> scales{};
  std::vector<std::unique_ptr<std::vector<std::uint32_t>>> histograms(RUN_IDS);
  for (const std::vector<std::uint32_t>* set : {&index.m_train, &index.m_held_out})
    for (std::uint32_t i : *set) {
      const TRAINING_RECORD& r = records[i];
      auto& h = histograms[record_run(r)];
      // Allocated at a run id's first position, as each histogram has 196608 counters and a file
      // may use few ids.
      if (!h) h = std::make_unique<std::vector<std::uint32_t>>(65536 * 3, 0u);
      ++(*h)[static_cast<std::size_t>(record_score(r) + 32768) * 3 + r.m_bytes[30]];
    }
  for (int run = 0; run < RUN_IDS; ++run)
    if (histograms[run]) scales[run] = fit_scale(*histograms[run]);
  return scales;
}

}  // namespace zk_tools
