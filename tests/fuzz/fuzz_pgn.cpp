// A whole PGN stream through the reader loop the opening-database generator uses: read_one_game,
// and when it fails skip_corrupted_game, until that fails too. Every game read must replay from the
// start position move by move through the legal-move lists, and its result must be -1, 0 or 1.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "book/pgn_reader.h"
#include "core/board.h"
#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const BOARD start = fuzz::fixed_position(START_FEN);
  std::istringstream in(fuzz::as_string(data, size));
  PGN_READER reader(in);
  for (;;) {
    if (!reader.read_one_game()) {
      if (!reader.skip_corrupted_game()) break;
      continue;
    }
    FUZZ_CHECK(reader.result() >= -1 && reader.result() <= 1);
    BOARD board = start;
    for (unsigned i = 0; i < reader.n_moves(); ++i) {
      const MOVE_MAKER legal(board);
      const unsigned k = legal.index_of(reader.move(i));
      FUZZ_CHECK(k < legal.m_count);
      board = legal.board(k);
    }
  }
  return 0;
}
