// One line of the tuner's data format (positions with game results, written by the self-play
// generator and read by the tuner, but also made by hand, split and merged with standard tools).
// A line read as a position holds a valid board, a result of 0, 0.5 or 1 and a game token without
// blanks; written back, it reads as the same position, result and token.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_util.h"
#include "tools/common/training_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line = fuzz::as_string(data, size);
  zk_tools::TRAINING_LINE read;
  if (zk_tools::parse_training_line(line, read) != zk_tools::LINE_KIND::POSITION) return 0;
  FUZZ_CHECK(read.m_board.is_valid());
  FUZZ_CHECK(read.m_result == 0.0 || read.m_result == 0.5 || read.m_result == 1.0);
  FUZZ_CHECK(read.m_game.find_first_of(" \t") == std::string::npos);
  const std::string written = zk_tools::format_training_line(read.m_board, read.m_result, read.m_game);
  zk_tools::TRAINING_LINE again;
  FUZZ_CHECK(zk_tools::parse_training_line(written, again) == zk_tools::LINE_KIND::POSITION);
  FUZZ_CHECK(again.m_board == read.m_board);
  FUZZ_CHECK(again.m_result == read.m_result);
  FUZZ_CHECK(again.m_game == read.m_game);
  fuzz::exercise_position(read.m_board);
  return 0;
}
