// One line of an EPD file: the position is read and checked as the EPD runner does, its legal
// moves are listed, made and written back, and every word of the operations is offered as SAN.
// Every legal move is also written as SAN in the harness's own words (castling, pawn moves with
// their promotion, piece moves plain and with a file or a rank of origin) and must parse back to
// itself, or, for a piece move the token cannot tell apart, to a move of the same piece kind onto
// the same square that the token describes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/board.h"
#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

char real_rank(const BOARD& board, POS pos) {
  return static_cast<char>('1' + (board.m_color == D ? 7 - pos.row() : pos.row()));
}
char file_letter(POS pos) { return static_cast<char>('a' + pos.col()); }

void check_san_round_trip(const BOARD& board, const MOVE_MAKER& legal) {
  static const char PROMOTION_LETTERS[] = " QRBN";
  for (unsigned i = 0; i < legal.m_count; ++i) {
    const MOVE m = legal.move(i);
    const PIECE p = board.get_piece(m.from());
    const std::string target{file_letter(m.to()), real_rank(board, m.to())};
    if (m.is_castling()) {
      FUZZ_CHECK(board.parse_SAN(m.to() == POS(G1) ? "O-O" : "O-O-O") == m);
    } else if (p == P) {
      std::string token;
      if (m.from().col() != m.to().col()) token = std::string{file_letter(m.from()), 'x'};
      token += target;
      if (m.promotion() != 0) token += std::string{'=', PROMOTION_LETTERS[m.promotion()]};
      FUZZ_CHECK(board.parse_SAN(token) == m);
      FUZZ_CHECK(board.parse_SAN(token + "+") == m);
    } else {
      const char letter = BOARD::piece_to_char(p, L);
      const std::string forms[3] = {std::string{letter} + target,
                                    std::string{letter, file_letter(m.from())} + target,
                                    std::string{letter, real_rank(board, m.from()), 'x'} + target};
      for (int f = 0; f < 3; ++f) {
        const MOVE r = board.parse_SAN(forms[f]);
        const unsigned k = legal.index_of(r);
        FUZZ_CHECK(k <= i);  // the first move the token describes
        FUZZ_CHECK(r.to() == m.to() && board.get_piece(r.from()) == p);
        if (f == 1) FUZZ_CHECK(r.from().col() == m.from().col());
        if (f == 2) FUZZ_CHECK(r.from().row() == m.from().row());
      }
    }
  }
}

}  // namespace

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
  check_san_round_trip(board, legal);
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
