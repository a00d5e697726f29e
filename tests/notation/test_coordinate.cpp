/*
 * Tests coordinate text in both directions: writing a move with or without mirrored ranks, and
 * reading text back against the legal moves of a position. Moves are stored from the mover's point
 * of view, so the reading cases run for white and for the black twin, and accepted text must
 * survive the round trip.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/board.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"

namespace {

TEST(CoordinateNotation, WritesSideRelativeOrRealSquares) {
  EXPECT_EQ(MOVE(POS(12), POS(28)).coordinate_notation(false), "e2e4");
  // Square 12 is 1 * 8 + 4, so e2, and 28 is e4. With the flag set, rank r is written as 9 - r and
  // the file stays, giving e7e5.
  EXPECT_EQ(MOVE(POS(12), POS(28)).coordinate_notation(true), "e7e5");
  EXPECT_EQ(MOVE(POS(52), POS(60), N).coordinate_notation(false), "e7e8n");
  EXPECT_EQ(MOVE(POS(52), POS(60), N).coordinate_notation(true), "e2e1n");
  std::ostringstream os;
  os << MOVE() << "|" << MOVE(POS(52), POS(60), Q);
  EXPECT_EQ(os.str(), "illegal move; |e7e8q");
}

// Each position is given for white to move and as its colour-mirrored twin with black to move, so
// every text is checked for both colours.
struct READ_CASE {
  const char* white_fen;
  const char* black_fen;
  const char* white_text;
  const char* black_text;
  // False covers malformed text such as e2-e4 as well as well-formed moves the position forbids,
  // such as e2e5; both must read as the empty move.
  bool legal;
};

TEST(CoordinateNotation, ReadsOnlyLegalMovesOfTheExactForm) {
  const char* start_w = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  const char* start_b = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -";
  // The e7 pawn can advance only by promoting, so e7e8 without a piece letter must be refused.
  const char* promo_w = "1k6/4P3/8/8/8/8/8/4K3 w - -";
  const char* promo_b = "4k3/8/8/8/8/8/4p3/1K6 b - -";
  const char* castle_w = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  const char* castle_b = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -";
  const READ_CASE cases[] = {
      {start_w, start_b, "e2e4", "e7e5", true},
      {start_w, start_b, "g1f3", "g8f6", true},
      {start_w, start_b, "e2e4q", "e7e5q", false},
      {start_w, start_b, "E2E4", "E7E5", false},
      {start_w, start_b, "e2e4Q", "e7e5Q", false},
      {start_w, start_b, "e2-e4", "e7-e5", false},
      {start_w, start_b, "e2e5", "e7e4", false},
      {start_w, start_b, "e9e4", "e0e5", false},
      {start_w, start_b, "e2e", "e7e", false},
      {promo_w, promo_b, "e7e8", "e2e1", false},
      {promo_w, promo_b, "e7e8q", "e2e1q", true},
      {promo_w, promo_b, "e7e8n", "e2e1n", true},
      {promo_w, promo_b, "e7e8k", "e2e1k", false},
      {castle_w, castle_b, "e1g1", "e8g8", true},
      {castle_w, castle_b, "e1c1", "e8c8", true},
  };
  for (const READ_CASE& c : cases) {
    for (int black = 0; black < 2; ++black) {
      BOARD b;
      std::string rest;
      ASSERT_TRUE(b.read_fen(black ? c.black_fen : c.white_fen, rest));
      const MOVE_MAKER legal(b);
      const std::string text = black ? c.black_text : c.white_text;
      const MOVE m = read_coordinate_move(b, legal, text);
      EXPECT_EQ(!m.empty(), c.legal) << text;
      // Written back with the mirror flag of the side to move, a legal move gives the same text.
      if (c.legal) {
        EXPECT_EQ(m.coordinate_notation(b.m_color == D), text);
      }
      // Both colours find the same side-relative move.
      if (c.legal && black) {
        BOARD w;
        ASSERT_TRUE(w.read_fen(c.white_fen, rest));
        // For example, e7e5 read for black and e2e4 read for white are both 12 to 28.
        EXPECT_EQ(m, read_coordinate_move(w, MOVE_MAKER(w), c.white_text)) << text;
      }
    }
  }
}

}  // namespace
