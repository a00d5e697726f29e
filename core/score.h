// Scores.
//
// A SCORE is a signed 32-bit evaluation in units where a pawn is worth 128, always within
// [MIN, MAX] = [-16383, 16383]; +16383 and -16383 also stand for a forced mate for and against the
// side to move. Streams print MAX and MIN as "MAX" and "MIN".
#pragma once

#include <cstdint>
#include <ostream>

#include "core/zk_assert.h"

struct SCORE {
  static constexpr std::int32_t MAX = 16383;
  static constexpr std::int32_t MIN = -16383;
  // Material values by PIECE (K, Q, R, B, N, P); the king never enters a material sum.
  static constexpr std::int32_t piece_score_arr[6] = {10000, 1152, 640, 384, 384, 128};

  std::int32_t score;

  SCORE(std::int32_t value) : score(value) { ZK_ASSERT(score <= MAX && score >= MIN); }  // NOLINT
  operator std::int32_t() const { return score; }                                      // NOLINT
};

inline std::ostream& operator<<(std::ostream& os, SCORE s) {
  if (s.score == SCORE::MAX) return os << "MAX";
  if (s.score == SCORE::MIN) return os << "MIN";
  return os << s.score;
}
