// Chess960 castling: leaf counts of start and middle-game positions, the castling moves of edge
// positions, and what a castling move does to the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"
#include "tests/perft_util.h"

namespace {

BOARD board960(const std::string& fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest, true) && b.is_valid()) << fen;
  return b;
}

TEST(Chess960, PerftCounts) {
  const struct {
    const char* fen;
    int depth;
    std::uint64_t nodes;
  } cases[] = {
      // Middle-game positions with castling rights from the Chess960 perft table of the chess
      // programming wiki ("Chess960 Perft Results"); Stockfish 15.1 gives the same counts.
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 5, 8146062},
      {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 4, 667366},
      {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 5, 6417013},
      {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", 4, 382958},
      {"1nbbnrkr/p1p1ppp1/3p4/1p3P1p/3Pq2P/8/PPP1P1P1/QNBBNRKR w HFhf - 0 9", 4, 1171749},
      {"qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9", 4, 824055},
      // Start positions (the king on b, c, d and e with every rook arrangement around it) and a
      // double Chess960 one; counts of Stockfish 15.1.
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 5, 4975808},
      {"rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBQNN w CAca - 0 1", 5, 3929298},
      {"nrkbbrqn/pppppppp/8/8/8/8/PPPPPPPP/NRKBBRQN w FBfb - 0 1", 5, 3195714},
      {"qnrbkrbn/pppppppp/8/8/8/8/PPPPPPPP/QNRBKRBN w FCfc - 0 1", 5, 3897147},
      {"rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFca - 0 1", 5, 4530639},
      // Edge positions (Stockfish 15.1): a rook that hides the king's target from a queen on a1,
      // the king and its rook swapping squares, a rook already on its target, a king already on its
      // target, an attacked square crossed, a piece in the way, mixed rook files for the two sides.
      {"4k3/8/8/8/8/8/8/qRK3R1 w GB - 0 1", 4, 103642},
      {"r3k1r1/8/8/8/8/8/8/5KR1 w Gga - 0 1", 4, 81792},
      {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", 4, 4432},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", 4, 5571},
      {"4r2k/8/8/8/8/8/8/1K4R1 w G - 0 1", 4, 47979},
      {"4k3/8/8/8/8/8/8/1KN3R1 w G - 0 1", 4, 9847},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1RK1NBR1 w GBgb - 0 1", 4, 299884},
      {"2r1kr2/8/8/8/8/8/8/R3K2R w KQfc - 0 1", 4, 282803},
  };
  for (const auto& c : cases) EXPECT_EQ(perft(board960(c.fen), c.depth), c.nodes) << c.fen;
}

// The castling moves among the legal moves, written as the king taking its rook.
std::vector<std::string> castling_moves(const BOARD& b) {
  const MOVE_MAKER legal(b);
  std::vector<std::string> out;
  for (unsigned i = 0; i < legal.m_count; ++i)
    if (legal.m_moves[i].is_castling()) out.push_back(coordinate_text(b, legal.m_moves[i], true));
  return out;
}

TEST(Chess960, CastlingEdgeCases) {
  const struct {
    const char* fen;
    std::vector<std::string> castling;
    const char* why;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", {"f1g1"}, "king and rook swap squares"},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", {"g1h1"}, "the king already on its target"},
      {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", {"e1f1"}, "the rook already on its target"},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", {"b1a1"}, "the king steps onto c1, the rook jumps to d1"},
      {"4k3/8/8/8/8/8/8/1KN3R1 w G - 0 1", {}, "a knight between king and target"},
      {"4k3/8/8/8/8/8/8/1K3NR1 w G - 0 1", {}, "a knight on the rook's target"},
      {"4r2k/8/8/8/8/8/8/1K4R1 w G - 0 1", {}, "e1, which the king crosses, is attacked"},
      {"6rk/8/8/8/8/8/8/1K4R1 w G - 0 1", {}, "g1, the king's target, is attacked through the rook"},
      {"5r1k/8/8/8/8/8/8/1K4R1 w G - 0 1", {}, "f1, crossed by the king and the rook's target, is attacked"},
      {"2r4k/8/8/8/8/8/8/1K4R1 w G - 0 1", {}, "the king's own square is not attacked, c1 next to it is"},
      {"7k/8/8/8/8/8/8/qRK3R1 w GB - 0 1", {"c1g1"}, "after b1d1 the queen on a1 attacks the king on c1"},
      {"7k/8/8/8/8/8/8/1RK1n1R1 w GB - 0 1", {"c1b1"}, "an enemy knight on e1 blocks the king side"},
      {"1r5k/8/8/8/8/8/8/1RK3R1 w GB - 0 1", {"c1b1", "c1g1"}, "the enemy rook looks at the rook's square only"},
      {"1r4rk/8/8/8/8/8/8/1RK3R1 w GB - 0 1", {"c1b1"}, "the enemy rook on g8 looks at the king's target"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1a1", "e1h1"}, "standard chess"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got = castling_moves(board960(c.fen));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.castling) << c.fen << ": " << c.why;
  }
}

// The position after the legal move written `text` (king takes rook for castling), as FEN.
std::string after(const std::string& fen, const std::string& text) {
  const BOARD b = board960(fen);
  const MOVE_MAKER legal(b);
  const MOVE m = read_coordinate_move(b, legal, text, true);
  EXPECT_FALSE(m.empty()) << fen << " " << text;
  if (m.empty()) return "";
  return legal.board(legal.index_of(m)).fen(BOARD::CASTLING_FIELD::SHREDDER);
}

TEST(Chess960, CastlingAndLostRights) {
  const struct {
    const char *fen, *move, *after;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - "},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - "},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - "},
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "b1h1", "rk5r/8/8/8/8/8/8/R4RK1 b ha - "},
      // A right goes with its rook: moved, or taken on its square.
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "h1h8", "rk5R/8/8/8/8/8/8/RK6 b Aa - "},
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "a1a8", "Rk5r/8/8/8/8/8/8/1K5R b Hh - "},
      // The other rook of the row moving keeps the right.
      {"1r2k1rr/8/8/8/8/8/8/1R2K1RR w GBgb - 0 1", "h1h2", "1r2k1rr/8/8/8/8/8/7R/1R2K1R1 b GBgb - "},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8a8", "2kr3r/8/8/8/8/8/8/RK5R w HA - "},
  };
  for (const auto& c : cases) EXPECT_EQ(after(c.fen, c.move), c.after) << c.fen << " " << c.move;
}

}  // namespace
