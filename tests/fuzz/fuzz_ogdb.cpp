// A database file: the input bytes are written to a file, loaded with OGDB::read into a fresh
// book, and the book is probed on a few positions (start, after 1. e4, after 1. e4 e5, the start
// with black to move, a middlegame), eight times each so that every slot of an entry is drawn.
// A hit must name one of the position's legal moves.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "book/ogdb.h"
#include "core/board.h"
#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
};

struct PROBE_POSITION {
  BOARD board;
  std::shared_ptr<const MOVE_MAKER> legal;
};

const std::vector<PROBE_POSITION>& probe_positions() {
  static const std::vector<PROBE_POSITION> positions = [] {
    std::vector<PROBE_POSITION> v;
    for (const char* fen : POSITIONS) v.push_back({fuzz::fixed_position(fen), nullptr});
    for (PROBE_POSITION& p : v) p.legal = std::make_shared<const MOVE_MAKER>(p.board);
    return v;
  }();
  return positions;
}

// One file per fuzzing process, in memory when /dev/shm exists.
const std::string& file_name() {
  static const std::string name = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/zelkora-fuzz-ogdb-" + std::to_string(getpid());
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  probe_positions();
  std::srand(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(file_name().c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(std::fclose(f) == 0);

  OGDB book;
  book.read(file_name());
  std::remove(file_name().c_str());
  for (const PROBE_POSITION& p : probe_positions()) {
    for (int draw = 0; draw < 8; ++draw) {
      MOVE m = MOVE();
      if (book.probe(p.board, *p.legal, m)) FUZZ_CHECK(p.legal->index_of(m) < p.legal->m_count);
    }
  }
  return 0;
}
