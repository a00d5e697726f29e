// Reading and writing FEN text, and the two-board diagram.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "movegen/make_move.h"
#include "tests/board_test_util.h"

namespace {

TEST(Fen, StartPosition) {
  BOARD b;
  std::string rest = "junk";
  ASSERT_TRUE(b.read_fen(START_FEN, rest));
  EXPECT_EQ(rest, "");
  EXPECT_EQ(b.m_castling, 15u);
  EXPECT_EQ(b.m_material, 0);
  EXPECT_EQ(b.m_color, static_cast<unsigned>(L));
  EXPECT_EQ(b.fen(), std::string(START_FEN) + " ");
}

TEST(Fen, RestOfTheText) {
  const struct {
    const char* text;
    const char* rest;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "0 1"},
      {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -  bm Qd1+; id \"BK.01\";", "bm Qd1+; id \"BK.01\";"},
      {"8/8/8/8/8/8/8/8 w - -", ""},  // the empty board is accepted by the reader
      {"4k3/8/8/8/8/8/8/4K3 w - - \t 12 34  ", "12 34  "},
  };
  for (const auto& c : cases) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(c.text, rest)) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(Fen, RoundTrips) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "4k3/8/8/2PpP3/8/8/8/4K3 w - d6",
      "4k3/8/8/8/4Pp2/8/8/4K3 b - e3",
      "r3k3/8/8/8/8/8/8/4K2R b Kq -",
      "r3k3/8/8/8/8/8/8/4K2R w Kq -",
      "4k2r/8/8/8/8/8/8/R3K3 w Qk -",
      "8/8/8/8/8/8/8/8 w - -",
  };
  for (const char* fen : fens) EXPECT_EQ(board_of(fen).fen(), std::string(fen) + " ");

  // Black to move with rights Kq: black's queen side is the ally's bit 1, white's king side the
  // enemy's bit 2.
  EXPECT_EQ(board_of("r3k3/8/8/8/8/8/8/4K2R b Kq -").m_castling, 6u);
  const BOARD e3 = board_of("4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1");
  EXPECT_EQ(e3.m_en_passant, 1u);
  EXPECT_EQ(e3.m_en_passant_col, 4u);
  EXPECT_EQ(e3.fen(), "4k3/8/8/8/4Pp2/8/8/4K3 b - e3 ");
  // Repeated letters and any order are accepted; the writer uses the order K, Q, k, q.
  EXPECT_EQ(board_of("r3k2r/8/8/8/8/8/8/R3K2R w qkQKK -").fen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - ");
  EXPECT_EQ(board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkqKQkqKQkqKQkqHAha -").fen(), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - ");
}

TEST(Fen, AfterAMove) {
  const BOARD start = board_of(START_FEN);
  BOARD after;
  start.make_move(after, MOVE(POS(E2), POS(E4)));
  after.reflect_in_place();
  EXPECT_EQ(after.fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 ");
}

// Malformed texts: the reader returns false; in the placement and on a bad side character it writes
// what follows the offending character to standard error.
TEST(Fen, MalformedTexts) {
  const struct {
    const char* text;
    const char* err;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", ""},  // ends after the castling field
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq ", ""},  // no en passant field
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq -", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -K -", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", " KQkq -"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq -", " KQkq -"},
      {"9/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/7/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/5p3/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/pppxpppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "pppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/pppppppp/8/8", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    BOARD b;
    std::string rest = "untouched";
    testing::internal::CaptureStderr();
    const bool ok = b.read_fen(c.text, rest);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
}

// Positions the grammar allows but the move generator could not honour are refused by the reader.
TEST(Fen, RefusesWhatTheGeneratorCannotHonour) {
  const char* refused[] = {
      // A right without its king at home or its rook in the corner.
      "4k3/8/8/8/8/8/8/4K3 w K -",
      "4k3/8/8/8/8/8/8/R3K3 w K -",
      "4k3/8/8/8/8/8/8/R4K1R w KQ -",
      "4k3/8/8/8/8/8/8/4K2R b Q -",
      "r3k3/8/8/8/8/8/8/4K3 w k -",
      "r4k2/8/8/8/8/8/8/4K3 b q -",
      "r3k2r/8/8/8/8/8/8/R3K2n w KQkq -",   // a knight in the corner
      "r3k2R/8/8/8/8/8/8/R3K3 w Qk -",      // white's rook in black's corner
      // An en passant file without the enemy pawn that has just advanced two squares.
      "4k3/8/8/8/8/8/8/4K3 w - d6",
      "4k3/8/8/3P4/8/8/8/4K3 w - d6",       // own pawn there
      "4k3/8/8/8/3p4/8/8/4K3 w - d6",       // enemy pawn on the wrong rank
      "4k3/8/8/8/8/8/8/4K3 b - e3",
      // An en passant square behind that pawn that is occupied.
      "4k3/8/3n4/3pP3/8/8/8/4K3 w - d6",
      "4k3/8/8/8/4Pp2/4B3/8/4K3 b - e3",
      // Material that cannot be represented.
      "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/K6k w - -",
      "qqqqqqqq/qqqqqqqq/8/8/8/8/8/K6k b - -",
  };
  for (const char* fen : refused) {
    BOARD b;
    std::string rest;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b.read_fen(fen, rest)) << fen;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << fen;
  }
}

BOARD board960(const std::string& fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest, true)) << fen;
  return b;
}

TEST(Fen, Chess960CastlingFieldsInBothForms) {
  const struct {
    const char *text, *x_fen, *shredder;
  } cases[] = {
      // cutechess and fastchess send the standard start in Shredder-FEN to a Chess960 UCI engine.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - "},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
       "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - ",
       "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - "},
      // X-FEN as cutechess sends it to xboard engines: the outermost rooks as KQkq.
      {"qnrbkrbn/pppppppp/8/8/8/8/PPPPPPPP/QNRBKRBN w KQkq - 0 1", "qnrbkrbn/pppppppp/8/8/8/8/PPPPPPPP/QNRBKRBN w KQkq - ",
       "qnrbkrbn/pppppppp/8/8/8/8/PPPPPPPP/QNRBKRBN w FCfc - "},
      // A rook beyond the castling one: X-FEN names the castling rook's file.
      {"1r2k1rr/8/8/8/8/8/8/1R2K1RR b GBgb - 0 1", "1r2k1rr/8/8/8/8/8/8/1R2K1RR b GQgq - ",
       "1r2k1rr/8/8/8/8/8/8/1R2K1RR b GBgb - "},
      // Double Chess960, one right each, the rooks read by K and q.
      {"rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w Kq - 0 1", "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w Kq - ",
       "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w Ha - "},
  };
  for (const auto& c : cases) {
    const BOARD b = board960(c.text);
    EXPECT_EQ(b.fen(), c.x_fen) << c.text;
    EXPECT_EQ(b.fen(BOARD::CASTLING_FIELD::SHREDDER), c.shredder) << c.text;
    EXPECT_EQ(board960(c.x_fen), b) << c.text;
    EXPECT_EQ(board960(c.shredder), b) << c.text;
  }
  // The standard arrangement is the board standard chess reads, packed word and all.
  EXPECT_EQ(board960("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"), board_of(START_FEN));
  EXPECT_EQ(board_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -"), board_of(START_FEN));
  EXPECT_EQ(board_of(START_FEN).m_rook_files, 0u);
  // Rooks off the corners are kept in the packed word and survive mirroring.
  BOARD mirrored = board960("1r2k1rr/8/8/8/8/8/8/1R2K1RR b GBgb - 0 1");
  EXPECT_NE(mirrored.m_rook_files, 0u);
  mirrored.reflect_in_place();
  EXPECT_EQ(mirrored.fen(BOARD::CASTLING_FIELD::SHREDDER), "1r2k1rr/8/8/8/8/8/8/1R2K1RR w GBgb - ");
}

TEST(Fen, RefusesCastlingRightsThatAreNotThere) {
  const struct {
    const char* fen;
    bool chess960;  // read in Chess960 mode
  } refused[] = {
      {"4k3/8/8/8/8/8/8/4K3 w H -", true},            // no rook on h1
      {"4k3/8/8/8/8/8/8/4K2N w H -", true},           // a knight on h1
      {"4k3/8/8/8/8/8/8/R3K3 w K -", true},           // no rook on the king side
      {"4k3/8/8/8/8/8/8/4K2R w Q -", true},           // no rook on the queen side
      {"4k3/8/8/8/8/8/4K3/R6R w A -", true},          // the king off its first row
      {"4k3/8/8/8/8/8/8/R3K2R w E -", true},          // the king's own file
      {"4k3/8/8/8/8/8/8/4K1RR w HG -", true},         // two rooks for one right
      {"r3k3/8/8/8/8/8/8/4K3 w B -", true},           // a capital letter for black's rook
      {"4k3/8/8/8/8/8/8/1K4R1 w G -", false},         // Chess960 rights in standard chess
      {"4k3/8/8/8/8/8/8/1K4R1 w K -", false},
      {"4k3/8/8/8/8/8/8/R4K1R w HA -", false},
  };
  for (const auto& r : refused) {
    BOARD b;
    std::string rest;
    EXPECT_FALSE(b.read_fen(r.fen, rest, r.chess960)) << r.fen;
  }
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen("4k3/8/8/8/8/8/8/1K4R1 w G -", rest, true));
  EXPECT_TRUE(b.read_fen("4k3/8/8/8/8/8/8/R4K1R w HA -", rest, true));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Fen, StartPositionDiagram) {
  std::ostringstream os;
  board_of(START_FEN).show_board(os);
  const std::vector<std::string> want = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
      "8  r n b q k b n r    r n b q k b n r %  ",
      "7  p p p p p p p p    p p p p p p p p    ",
      "6  . . . . . . . .    . . . . . . . .    ",
      "5  . . . . . . . .    . . . . . . . .    ",
      "4  . . . . . . . .    . . . . . . . .    ",
      "3  . . . . . . . .    . . . . . . . .    ",
      "2  P P P P P P P P    P P P P P P P P    ",
      "1  R N B Q K B N R    R N B Q K B N R    ",
      "",
      "   A B C D E F G H    A B C D E F G H",
  };
  EXPECT_EQ(lines_of(os.str()), want);
  EXPECT_EQ(os.str().back(), '\n');
}

TEST(Fen, DiagramWithBlackToMove) {
  // Each diagram is drawn in its own frame: the stored board (black the ally, marked "%") first.
  std::ostringstream os;
  board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3").show_board(os);
  const std::vector<std::string> want = {
      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 ",
      "8  r n b q k b n r %  r n b q k b n r    ",
      "7  p p p p . p p p    p p p p p p p p    ",
      "6  . . . . . . . .    . . . . . . . .    ",
      "5  . . . . p . . .    . . . . . . . .    ",
      "4  . . . . . . . .    . . . . P . . .    ",
      "3  . . . . . . . .    . . . . . . . .    ",
      "2  P P P P P P P P    P P P P . P P P    ",
      "1  R N B Q K B N R    R N B Q K B N R    ",
      "",
      "   A B C D E F G H    A B C D E F G H",
  };
  EXPECT_EQ(lines_of(os.str()), want);
}

// Every position of the EPD test files: read_fen accepts it, the validity check passes, fen() gives
// back the first four fields, and rest holds the operations.
TEST(Fen, EpdFilesRoundTrip) {
  const char* files[] = {"ECM.epd", "ERET.epd", "bratko_kopec_test.epd", "eet.epd", "wacnew.epd"};
  unsigned positions = 0;
  for (const char* name : files) {
    const std::string path = std::string(ZELKORA_TEST_DATA_DIR) + "/epd/" + name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string f[4];
      fields >> f[0] >> f[1] >> f[2] >> f[3];
      ASSERT_FALSE(f[3].empty()) << line;
      std::string ops;
      std::getline(fields, ops);
      std::size_t skip = 0;
      while (skip < ops.size() && std::isspace(static_cast<unsigned char>(ops[skip]))) ++skip;
      ops = ops.substr(skip);

      BOARD b;
      std::string rest;
      ASSERT_TRUE(b.read_fen(line, rest)) << name << ": " << line;
      EXPECT_TRUE(b.is_valid()) << name << ": " << line;
      EXPECT_EQ(b.fen(), f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " ") << name;
      EXPECT_EQ(rest, ops) << name << ": " << line;
      ++positions;
    }
  }
  EXPECT_EQ(positions, 879u + 111u + 24u + 100u + 300u);
}

}  // namespace
