#include "tools/datagen/chess960_start.h"

#include <cctype>

#include "core/zk_assert.h"

namespace zk_tools {

std::string chess960_back_rank(unsigned n) {
  ZK_ASSERT(n < CHESS960_POSITIONS);
  std::string rank(8, ' ');
  rank[2 * (n % 4) + 1] = 'B';
  n /= 4;
  rank[2 * (n % 4)] = 'B';
  n /= 4;
  // Puts piece on the k-th empty file (from file a).
  auto place = [&rank](unsigned k, char piece) {
    for (char& c : rank)
      if (c == ' ' && k-- == 0) {
        c = piece;
        return;
      }
  };
  place(n % 6, 'Q');
  n /= 6;
  static const unsigned KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                          {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  // The second knight first: placing it does not move the first one's empty file.
  place(KNIGHTS[n][1], 'N');
  place(KNIGHTS[n][0], 'N');
  place(0, 'R');
  place(0, 'K');
  place(0, 'R');
  return rank;
}

std::string chess960_fen(unsigned n) {
  const std::string white = chess960_back_rank(n);
  std::string black;
  for (char c : white) black += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rooks;  // the outer rook (file h side) first, as FEN lists king side first
  for (int f = 7; f >= 0; --f)
    if (white[static_cast<unsigned>(f)] == 'R') rooks += static_cast<char>('A' + f);
  std::string castling = rooks;
  for (char c : rooks) castling += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w " + castling + " - 0 1";
}

BOARD chess960_board(unsigned n) {
  BOARD b;
  std::string rest;
  const bool ok = b.read_fen(chess960_fen(n), rest, true);
  ZK_ASSERT(ok);
  (void)ok;
  return b;
}

}  // namespace zk_tools
