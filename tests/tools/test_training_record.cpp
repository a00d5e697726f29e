// The 32-byte training record: board <-> record <-> text, and the check that refuses bad bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/common/training_record.h"

namespace {

using zk_tools::TRAINING_RECORD;

// EXPECT rather than ASSERT, because ASSERT_* can only be used in functions returning void. A bad
// FEN therefore fails the test but still hands back a board. The && asks is_valid only after
// read_fen has succeeded.
BOARD board_of(const std::string& fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest) && b.is_valid()) << fen;
  return b;
}

// Two digits per byte, high nibble first (0x5B gives "5b"), so records compare as strings and a
// mismatch prints the bytes that differ.
std::string hex(const TRAINING_RECORD& r) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t byte : r.m_bytes) {
    s += digits[byte >> 4];
    s += digits[byte & 15];
  }
  return s;
}

TEST(TrainingRecord, BoardRecordTextRoundTrip) {
  struct CASE {
    const char* fen;  // six fields
    int score;
    double result;
  };
  // Each FEN has to be in the exact form record_to_text writes, since the text is compared with it
  // character by character below. The scores 32767 and -32768 are the ends of the signed 16-bit
  // range.
  const CASE cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 25, 0.5},
      // black to move, en passant, partial rights
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 3", -310, 0.0},
      {"rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w Qk e6 0 3", 32767, 1.0},
      // promoted pieces on both sides, no rights, clocks
      {"QQ2k3/8/8/8/8/6nn/8/4K1bb b - - 47 120", -32768, 1.0},
      {"4k3/1N6/8/8/8/8/8/RNBQK2R w K - 3 60", 1500, 0.5},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 41", -7, 0.0},
  };
  for (const CASE& c : cases) {
    const BOARD b = board_of(c.fen);
    const std::string fen(c.fen);
    // The clocks are cut from the end of the FEN because encode_record takes them as separate
    // arguments. For "... - 47 120" the last field gives fullmove 120; with that removed, the new
    // last field gives halfmove 47.
    const int fullmove = std::stoi(fen.substr(fen.rfind(' ') + 1));
    const std::string no_fullmove = fen.substr(0, fen.rfind(' '));
    const int halfmove = std::stoi(no_fullmove.substr(no_fullmove.rfind(' ') + 1));
    TRAINING_RECORD r;
    ASSERT_TRUE(zk_tools::encode_record(b, c.score, c.result, 7, fullmove, halfmove, r)) << c.fen;
    EXPECT_TRUE(zk_tools::record_is_valid(r)) << c.fen;
    EXPECT_EQ(zk_tools::record_score(r), c.score) << c.fen;
    EXPECT_EQ(zk_tools::record_result(r), c.result) << c.fen;
    EXPECT_EQ(zk_tools::record_run(r), 7);
    EXPECT_EQ(zk_tools::record_black_to_move(r), b.m_color == D) << c.fen;
    // Plies count from 0 at White's first move. Black to move at move 3 gives 2 * (3 - 1) + 1 = 5.
    EXPECT_EQ(zk_tools::record_ply(r), 2 * (fullmove - 1) + (b.m_color == D ? 1 : 0)) << c.fen;

    // The pieces, in real colours, as the FEN places them.
    std::string placement(64, '.');
    // The kinds run 0 to 5 in the order of the letters, and a non-zero colour is black whoever is
    // to move. A rook that carries a castling right must arrive as kind 3 too, or the lookup would
    // miss the FEN's letter.
    zk_tools::for_each_piece(r, [&](int sq, int kind, int colour) {
      placement[sq] = colour ? "pnbrqk"[kind] : "PNBRQK"[kind];
    });
    std::string expected(64, '.');
    // A FEN starts at rank 8 while square 0 is a1, so the walk begins at row 7 and goes down. In
    // "4k3" as the first rank, the digit skips four files and the king lands on 7 * 8 + 4 = 60.
    int row = 7, col = 0;
    for (char ch : fen.substr(0, fen.find(' '))) {
      if (ch == '/') --row, col = 0;
      else if (ch >= '1' && ch <= '8') col += ch - '0';
      else expected[row * 8 + col++] = ch;
    }
    EXPECT_EQ(placement, expected) << c.fen;

    BOARD back;
    int full = 0, half = 0;
    ASSERT_TRUE(zk_tools::decode_record(r, back, &full, &half)) << c.fen;
    EXPECT_TRUE(back == b) << c.fen << " came back as " << back.fen();
    EXPECT_EQ(full, fullmove);
    EXPECT_EQ(half, halfmove);

    const std::string text = zk_tools::record_to_text(r);
    const char* results[] = {"0.0", "0.5", "1.0"};
    // Doubling the result gives the index: 0.0, 0.5 and 1.0 become 0, 1 and 2. All three are exact
    // in binary, so the cast cannot round down to the wrong string.
    EXPECT_EQ(text, fen + " | " + std::to_string(c.score) + " | " + results[static_cast<int>(c.result * 2)]);
    TRAINING_RECORD again;
    // The text does not carry the run number, so the same 7 must be passed again for the bytes to
    // match.
    ASSERT_TRUE(zk_tools::record_from_text(text, 7, again)) << text;
    EXPECT_EQ(hex(again), hex(r)) << text;
  }
}

TEST(TrainingRecord, TextForms) {
  // Castling rooks off the corners (Chess960) keep their squares through the text and the board.
  struct CASE {
    const char* in;
    const char* out;  // record_to_text of what was read; null: the line is refused
  };
  // In the first two rows KQkq and HAha come back as file letters in rising order: rooks on b and
  // g give BGbg, rooks on a and h give AHah. The second row has its rooks in the corners but its
  // kings on the b file, and still gets letters.
  const CASE cases[] = {
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1 | 5 | 1", "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w BGbg - 0 1 | 5 | 1.0"},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 2 9 | -40 | 0-1", "rk5r/8/8/8/8/8/8/RK5R b AHah - 2 9 | -40 | 0.0"},
      // four fields, a result word, spaces around the bars
      {"  4k3/8/8/8/8/8/8/4K2R w K -  |  +12  |  1/2-1/2 \r", "4k3/8/8/8/8/8/8/4K2R w K - 0 1 | 12 | 0.5"},
      // half-move clock saturates
      {"4k3/8/8/8/8/8/8/4K3 w - - 300 90 | 0 | 0.5", "4k3/8/8/8/8/8/8/4K3 w - - 255 90 | 0 | 0.5"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 | 32768 | 0.5", nullptr},      // score out of range
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 | 1 | 2", nullptr},            // result
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 | 1", nullptr},                // a field missing
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1 | 1 | 1.0", nullptr},          // a right without a rook
      {"4k3/8/8/8/8/8/8/4KK2 w - - 0 1 | 1 | 1.0", nullptr},         // two white kings
      {"4k3/8/8/8/8/8/8/4K3 w - e3 0 1 | 1 | 1.0", nullptr},         // en passant on the wrong rank
      {"4k3/8/8/8/8/8/8/4K4 w - - 0 1 | 1 | 1.0", nullptr},          // nine files
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 x | 1 | 1.0", nullptr},        // trailing text
  };
  for (const CASE& c : cases) {
    TRAINING_RECORD r;
    const bool ok = zk_tools::record_from_text(c.in, 3, r);
    // This checks both directions: a null `out` demands a refusal, and anything else demands that
    // the line is read.
    ASSERT_EQ(ok, c.out != nullptr) << c.in;
    if (!ok) continue;
    EXPECT_EQ(zk_tools::record_to_text(r), c.out) << c.in;
    EXPECT_EQ(zk_tools::record_run(r), 3);
  }
  TRAINING_RECORD r960;
  ASSERT_TRUE(zk_tools::record_from_text(cases[0].in, 1, r960));
  BOARD b;
  int fullmove = 0, halfmove = 0;
  ASSERT_TRUE(zk_tools::decode_record(r960, b, &fullmove, &halfmove));
  TRAINING_RECORD again;
  // Score 5, result 1.0 and run 1 repeat what the first row and the call above put into r960.
  // Change them together, or the byte comparison fails.
  ASSERT_TRUE(zk_tools::encode_record(b, 5, 1.0, 1, fullmove, halfmove, again));
  EXPECT_EQ(hex(again), hex(r960));
  int castling_rooks = 0;
  // The squares are b1, g1, b8 and g8, for example 7 * 8 + 1 = 57 for b8.
  zk_tools::for_each_piece(r960, [&](int sq, int kind, int) { castling_rooks += kind == 3 && (sq == 1 || sq == 6 || sq == 57 || sq == 62); });
  EXPECT_EQ(castling_rooks, 4);  // reported as plain rooks
}

TEST(TrainingRecord, ValidityRefusesBadBytes) {
  TRAINING_RECORD good;
  // This position gives the mutations something to break: a castling rook on each side, an en
  // passant square, and a knight on h6.
  ASSERT_TRUE(zk_tools::record_from_text("r3k3/8/7n/3pP3/8/8/8/4K2R w Kq d6 0 30 | 10 | 1.0", 0, good));
  // Without this check a record that was bad from the start would make every refusal below pass
  // for the wrong reason.
  ASSERT_TRUE(zk_tools::record_is_valid(good));
  // Nibbles in square order: e1 K 0, h1 castling R 1, d5 p 2, e5 P 3, h6 n 4, a8 castling r 5, e8 k 6.
  struct CASE {
    const char* what;
    void (*mutate)(TRAINING_RECORD&);
  };
  // Bytes 0 to 7 mark the occupied squares; from byte 8 on, each byte holds two pieces, the
  // lower-numbered one in its low nibble. Byte 9 thus holds d5 (low) and e5 (high), and byte 11
  // holds e8. The low three bits are the kind and 8 marks black, so 0xB turns the king on e8 into
  // a black rook. En passant 19 is d3, wrong with White to move, and 47 is h6, where the knight
  // stands.
  const CASE cases[] = {
      {"kind code 7", [](TRAINING_RECORD& r) { r.m_bytes[9] = static_cast<std::uint8_t>((r.m_bytes[9] & 0xF0) | 0x7); }},
      {"unused nibble set", [](TRAINING_RECORD& r) { r.m_bytes[23] = 0x10; }},
      {"result 3", [](TRAINING_RECORD& r) { r.m_bytes[30] = 3; }},
      {"en passant 65", [](TRAINING_RECORD& r) { r.m_bytes[24] = 65; }},
      {"en passant on the mover's side", [](TRAINING_RECORD& r) { r.m_bytes[24] = 19; }},
      {"en passant square occupied", [](TRAINING_RECORD& r) { r.m_bytes[24] = 47; }},
      {"no black king", [](TRAINING_RECORD& r) { r.m_bytes[11] = 0xB; }},
      {"two white kings", [](TRAINING_RECORD& r) { r.m_bytes[9] = static_cast<std::uint8_t>((r.m_bytes[9] & 0x0F) | 0x50); }},
      {"castling rook off its first rank", [](TRAINING_RECORD& r) { r.m_bytes[9] = static_cast<std::uint8_t>((r.m_bytes[9] & 0x0F) | 0x60); }},
      {"33 pieces", [](TRAINING_RECORD& r) { std::memset(r.m_bytes, 0xFF, 8); }},
  };
  for (const CASE& c : cases) {
    // A fresh copy each time, so that a refusal comes from one mutation alone.
    TRAINING_RECORD r = good;
    c.mutate(r);
    EXPECT_FALSE(zk_tools::record_is_valid(r)) << c.what;
    BOARD b;
    EXPECT_FALSE(zk_tools::decode_record(r, b)) << c.what;
  }
  // Encoding refuses what the fields cannot hold.
  const BOARD b = board_of("4k3/8/8/8/8/8/8/4K3 w - -");
  TRAINING_RECORD r;
  EXPECT_FALSE(zk_tools::encode_record(b, 40000, 0.5, 0, 1, 0, r));
  EXPECT_FALSE(zk_tools::encode_record(b, 0, 0.75, 0, 1, 0, r));
  EXPECT_FALSE(zk_tools::encode_record(b, 0, 0.5, 256, 1, 0, r));
  // Fullmove 0 would make the ply 2 * (0 - 1), which is negative.
  EXPECT_FALSE(zk_tools::encode_record(b, 0, 0.5, 0, 0, 0, r));
  // The half-move clock is the exception: a value too large is stored as 255 instead of being
  // refused.
  EXPECT_TRUE(zk_tools::encode_record(b, 0, 0.5, 0, 1, 1000, r));
  EXPECT_EQ(zk_tools::record_halfmove(r), 255);
}

}  // namespace
