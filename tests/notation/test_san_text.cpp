// Writing SAN: the forms of the standard, and every legal move of varied positions read back by
// the PGN game reader as itself.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "book/pgn_game_reader.h"
#include "core/board.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"
#include "notation/san_text.h"

namespace {

// Checks san_text in two ways: against fixed expected strings, and by reading its output back
// through PGN_GAME_READER. Both tests build the position with board_of, take the legal moves from
// MOVE_MAKER and pass the board with one move to san_text.
BOARD board_of(const char* fen) {
  BOARD b;
  std::string rest;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value; after a bad FEN the test goes on with the board as it is.
  EXPECT_TRUE(b.read_fen(fen, rest) && b.is_valid()) << fen;
  return b;
}

TEST(SanText, TheFormsOfTheStandard) {
  struct CASE {
    const char* fen;
    const char* move;  // coordinates, real ranks
    const char* san;
  };
  const CASE cases[] = {
      {START_FEN, "e2e4", "e4"},
      {START_FEN, "g1f3", "Nf3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},  // en passant
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8=Q+"},
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", "axb8=N"},
      {"4k3/8/8/8/8/8/8/N1N1K3 w - - 0 1", "a1b3", "Nab3"},          // file tells them apart
      {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", "a1b3", "Nb3"},            // nothing to tell apart
      {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "a1b3", "N1b3"},          // same file: the rank
      {"8/7k/8/8/Q1Q5/8/Q7/4K3 w - - 0 1", "a4b3", "Qa4b3"},        // neither alone: both
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
      {"7k/8/8/8/8/8/1r6/K7 b - - 0 1", "b2b1", "Rb1+"},
  };
  for (const CASE& c : cases) {
    const BOARD b = board_of(c.fen);
    const MOVE_MAKER legal(b);
    const MOVE m = read_coordinate_move(b, legal, c.move);
    // Ends the whole test, so san_text is never given an empty move.
    ASSERT_FALSE(m.empty()) << c.fen << ' ' << c.move;
    EXPECT_EQ(san_text(b, m), c.san) << c.fen << ' ' << c.move;
  }
}

TEST(SanText, EveryLegalMoveReadsBackAsItself) {
  // The last position needs full squares: a queen going from a4 to b3 shares its file with a2 and
  // its rank with c4, hence Qa4b3.
  const char* fens[] = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "8/7k/8/8/Q1Q5/8/Q7/Q3K3 w - - 0 1",
  };
  for (const char* fen : fens) {
    const BOARD b = board_of(fen);
    const MOVE_MAKER legal(b);
    for (unsigned i = 0; i < legal.m_count; ++i) {
      const std::string text = san_text(b, legal.move(i));
      // A minimal game: the FEN tag sets the start, and the number is "1. " even with Black to
      // move.
      std::istringstream in(std::string("[FEN \"") + fen + "\"]\n\n1. " + text + " *\n");
      PGN_GAME_READER reader(in);
      PGN_GAME game;
      ASSERT_EQ(reader.next(game), PGN_GAME_READER::GAME) << fen << ' ' << text << ' ' << reader.error();
      // Must be fatal, since the next line indexes the first move.
      ASSERT_EQ(game.m_moves.size(), 1u);
      EXPECT_EQ(game.m_moves[0], legal.move(i)) << fen << ' ' << text;
    }
  }
}

}  // namespace
