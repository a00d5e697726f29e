// One SAN token on a set of fixed positions, each with white and with black to move. Whatever the
// token, the result is the empty move or one of the position's legal moves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

// Positions that give every branch of the parser something to match: castling both ways,
// en passant, promotions with and without capture, pieces needing file or rank disambiguation,
// checks, and a position with few legal moves.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
    "4k3/8/8/8/3pP3/8/8/4K3 b - e3",
    "1n2k3/P1P5/8/8/8/8/1p1p4/1N4K1 w - -",
    "1n2k3/P1P5/8/8/8/8/1p1p4/1N4K1 b - -",
    "4k3/8/8/4N3/8/8/8/4K1N1 w - -",
    "R6R/8/8/6k1/Q2Q4/8/3K4/R6R w - -",
    "r6r/8/8/6K1/q2q4/8/3k4/r6r b - -",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
    "7k/5Q2/6K1/8/8/8/8/8 b - -",
};

struct FIXED {
  BOARD board;
  std::shared_ptr<const MOVE_MAKER> legal;
};

std::vector<FIXED>& fixed_positions() {
  static std::vector<FIXED> positions = [] {
    std::vector<FIXED> v;
    for (const char* fen : POSITIONS) {
      FIXED f{fuzz::fixed_position(fen), nullptr};
      v.push_back(f);
      // The same position with the other side to move, when that is a position a game can reach:
      // no en passant right (it belongs to the side that just moved) and no king left in check.
      FIXED mirrored = f;
      mirrored.board.reflect_in_place();
      if (!f.board.m_en_passant && mirrored.board.is_valid()) v.push_back(mirrored);
    }
    for (FIXED& f : v) f.legal = std::make_shared<const MOVE_MAKER>(f.board);
    return v;
  }();
  return positions;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  fixed_positions();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string token = fuzz::as_string(data, size);
  for (const FIXED& f : fixed_positions()) {
    const MOVE m = f.board.parse_SAN(token);
    FUZZ_CHECK(m.empty() || f.legal->index_of(m) < f.legal->m_count);
  }
  return 0;
}
