// One line of an EPD file: the position is read and checked as the EPD runner does, its legal
// moves are listed, made and written back, and every word of the operations is offered as SAN.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/board.h"
#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line = fuzz::as_string(data, size);
  BOARD board;
  std::string rest;
  if (!board.read_fen(line, rest) || !board.is_valid()) return 0;
  fuzz::exercise_position(board);

  // Every word of the operations, with the separators EPD files use cut off, as a SAN token.
  const MOVE_MAKER legal(board);
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    std::size_t j = i;
    while (j < rest.size() && !std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
    if (j == i) break;
    std::string token = rest.substr(i, j - i);
    while (!token.empty() && (token.back() == ';' || token.back() == ',')) token.pop_back();
    if (!token.empty()) {
      const MOVE m = board.parse_SAN(token);
      FUZZ_CHECK(m.empty() || legal.index_of(m) < legal.m_count);
    }
    i = j;
  }
  return 0;
}
