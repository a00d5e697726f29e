/*
 * Turns the pieces of a position into two parallel lists of input indices, one per perspective,
 * with boards going through a training record first so that both sources share one numbering.
 */
#include "tools/train/features.h"

namespace zk_tools {

void record_features(const TRAINING_RECORD& r, POSITION_FEATURES& out) {
  const bool black = record_black_to_move(r);
  std::uint16_t* white_view = black ? out.m_them : out.m_us;
  std::uint16_t* black_view = black ? out.m_us : out.m_them;
  int n = 0;
  for_each_piece(r, [&](int square, int kind, int colour) {
    // Kind 1 of colour 0 on square 18 gives 64 + 18 = 82 for White and 384 + 64 + 42 = 490 for
    // Black, as 18 ^ 56 = 42 flips the rank.
    white_view[n] = static_cast<std::uint16_t>((colour == 0 ? 0 : 384) + 64 * kind + square);
    black_view[n] = static_cast<std::uint16_t>((colour == 1 ? 0 : 384) + 64 * kind + (square ^ 56));
    ++n;
  });
  out.m_count = n;
}

bool board_features(const BOARD& b, POSITION_FEATURES& out) {
  TRAINING_RECORD r;
  // The constants do not matter here: record_features uses only the side to move and the pieces.
  if (!encode_record(b, 0, 0.5, 0, 1, 0, r)) return false;
  record_features(r, out);
  return true;
}

}  // namespace zk_tools
