/*
 * Feeds chess game text to PGN_READER and checks the games, results and moves that come out, where
 * each low-level operation leaves the stream, and what is reported on standard error. Most tests
 * go through read_all, which drives one reader to the end of its input and condenses the run into
 * a READ_ALL to compare with an expected value. Inputs are table rows, collection files on disk,
 * and the same texts delivered in small refills by PIPE_BUF. Since corrupted and overlong games
 * are counted from captured standard error, the reader's message wording is part of what is
 * tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "book/pgn_reader.h"

namespace {

// One expected or actual game in a form that compares and prints easily. For example {"e2e4 e7e5",
// 1} is one move by each side in a game tagged "1-0".
struct GAME {
  std::string moves;  // real coordinates, separated by blanks
  // 1 for a "1-0" tag, -1 for "0-1", and 0 for a draw, a missing Result tag or any other value.
  int result;
  // EXPECT_EQ on vectors of GAME needs this; both the moves and the result have to agree.
  bool operator==(const GAME& o) const { return moves == o.moves && result == o.result; }
};

// Lets a failed EXPECT_EQ print games as text instead of raw bytes. It has to stay in the
// namespace of GAME, where googletest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const GAME& g) { return os << "{\"" << g.moves << "\", " << g.result << "}"; }

// What one complete run over an input produced. The counters start at zero and `ended` at false,
// so a run cut off by the guard is told apart from one that finished.
struct READ_ALL {
  std::vector<GAME> games;
  unsigned corrupted = 0;  // "corrupted MOVEs" lines on standard error
  unsigned stretches = 0;  // skipped stretches
  unsigned overlong = 0;   // games refused for a text longer than the bound
  bool ended = false;      // the loop stopped by itself
};

// The callers' loop: read_one_game, else skip_corrupted_game, until both fail.
READ_ALL read_all(std::istream& in) {
  READ_ALL res;
  PGN_READER reader(in);
  // Capturing has to be paired with GetCapturedStderr below, and googletest allows one capture at
  // a time, so no return may be placed between the two.
  testing::internal::CaptureStderr();
  // The guard turns a reader that stops making progress into a failed `ended` check instead of a
  // hang. It has to exceed the games plus skipped stretches of the largest input; the biggest
  // collection here has 2234 games.
  for (unsigned guard = 0; guard < 10000; ++guard) {
    if (reader.read_one_game()) {
      // Result and moves are copied out now because the next read_one_game call works on the same
      // reader.
      GAME g{"", reader.result()};
      for (unsigned i = 0; i < reader.n_moves(); ++i) {
        if (i) g.moves += ' ';
        // Index 0 is White's first move, so odd indexes are Black's and pass true. Without the
        // flag, the second move of "1. e4 e5" could not be told to be Black's and given as e7e5.
        g.moves += reader.move(i).coordinate_notation(i % 2 == 1);
      }
      res.games.push_back(g);
    } else if (reader.skip_corrupted_game()) {
      ++res.stretches;
    } else {
      // Neither call could advance, which is the only way `ended` becomes true.
      res.ended = true;
      break;
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // Each search restarts one past the last hit, so every occurrence counts once. The text includes
  // the newline, so the words have to end a line.
  for (std::size_t p = err.find("corrupted MOVEs\n"); p != std::string::npos; p = err.find("corrupted MOVEs\n", p + 1))
    ++res.corrupted;
  for (std::size_t p = err.find("bytes: game skipped\n"); p != std::string::npos; p = err.find("bytes: game skipped\n", p + 1))
    ++res.overlong;
  return res;
}

// The named stream is an lvalue, so this call picks the istream overload and does not recurse.
READ_ALL read_all(const std::string& text) {
  std::istringstream in(text);
  return read_all(in);
}

struct READER_CASE {
  const char* name;
  std::string pgn;
  // Expected games in input order; an empty list means that the input yields none.
  std::vector<GAME> games;
  unsigned corrupted;
};

const char* const TAGS_1_0 = "[Event \"e\"]\n[Result \"1-0\"]\n\n";
const char* const TAGS_0_1 = "[Event \"e\"]\n[Result \"0-1\"]\n\n";
const char* const TAGS_DRAW = "[Event \"e\"]\n[Result \"1/2-1/2\"]\n\n";

// In this table a game with at least one readable move is kept up to the first text that does not
// fit, and what remains adds neither a game nor a "corrupted MOVEs" line. With "1. e4 e5 3. Nf3",
// the number 3 arrives where 2 is due, so "e2e4 e7e5" is the whole game. If tags are read but no
// first move follows, the game counts as corrupted instead.
TEST(PgnReader, ReadsTheCommonExportFormAndStopsAtAnythingElse) {
  // Appended to many rows to show that reading recovers: whatever the case left behind, this game
  // still has to come out whole, with its own result -1.
  const std::string next = std::string(TAGS_0_1) + "1. d4 d5 0-1\n";  // a clean game after the case
  const GAME next_game{"d2d4 d7d5", -1};
  // A comment ends at the first closing brace or parenthesis, whichever opened it. In "1. e4 {a)
  // b} e5" it ends after "a)", so " b} e5" stands where Black's move should be and only e2e4 is
  // kept. A Result value has to match exactly once backslashes are resolved: "1\-0" gives 1, while
  // "1-0 " with a trailing blank gives 0.
  const READER_CASE cases[] = {
      {"plain game", std::string(TAGS_1_0) + "1. e4 e5 2. Nf3 Nc6 1-0\n", {{"e2e4 e7e5 g1f3 b8c6", 1}}, 0},
      {"comments, annotations and a variation between moves",
       std::string(TAGS_DRAW) + "1. e4 {best by test} e5 $1 2. Nf3 $2 Nc6 (2... d6 3. d4) 3. Bb5 {x}a6 1/2-1/2\n" + next,
       {{"e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", 0}, next_game}, 0},
      {"annotation then comment after White's move: the comment is Black's move text",
       std::string(TAGS_1_0) + "1. e4 $1 {comment} e5 2. Nf3 Nc6 1-0\n" + next, {{"e2e4", 1}, next_game}, 0},
      {"a nested comment ends at its first closing brace",
       std::string(TAGS_1_0) + "1. e4 {outer {inner} rest} e5 2. Nf3 1-0\n" + next, {{"e2e4", 1}, next_game}, 0},
      {"comment closed by a parenthesis", std::string(TAGS_1_0) + "1. e4 {a) b} e5 1-0\n" + next,
       {{"e2e4", 1}, next_game}, 0},
      {"wrong pair number", std::string(TAGS_1_0) + "1. e4 e5 3. Nf3 Nc6 1-0\n" + next, {{"e2e4 e7e5", 1}, next_game}, 0},
      {"black move with its own number and dots",
       std::string(TAGS_1_0) + "1. e4 {c} 1... e5 2. Nf3 1-0\n" + next, {{"e2e4", 1}, next_game}, 0},
      {"comment before the first move number", std::string(TAGS_1_0) + "{intro} 1. e4 e5 1-0\n" + next, {next_game}, 1},
      {"escaped quotes and backslash in tag values",
       "[Event \"say \\\"hi\\\" \\\\\"]\n[Result \"1\\-0\"]\n\n1. e4 e5 1-0\n", {{"e2e4 e7e5", 1}}, 0},
      {"blank before the closing bracket ends the tags",
       "[Event \"e\"]\n[Result \"1-0\" ]\n\n1. e4 e5 1-0\n" + next, {next_game}, 1},
      {"FEN game replayed from the start position: first move fails",
       "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n[Result \"1-0\"]\n\n1. Rh8+ Kd7 1-0\n" + next, {next_game},
       1},
      {"FEN game replayed from the start position: moves legal there are taken",
       "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 *\n", {{"e2e4", 0}}, 0},
      {"move number 10 after Black's move stays for the next pair",
       std::string(TAGS_DRAW) +
           "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. Nf3 Nf6 8. Ng1 Ng8 9. Nf3 Nf6\n"
           "10. Ng1 Ng8 11. e4 1/2-1/2\n",
       {{"g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4", 0}},
       0},
      {"result after White's move", std::string(TAGS_1_0) + "1. e4 e5 2. Qh5 1-0\n" + next,
       {{"e2e4 e7e5 d1h5", 1}, next_game}, 0},
      {"result * after Black's move", std::string(TAGS_1_0) + "1. e4 e5 *\n" + next, {{"e2e4 e7e5", 1}, next_game}, 0},
      {"a game without Result tag has result 0, not the previous one",
       std::string(TAGS_1_0) + "1. e4 e5 1-0\n\n[Event \"e\"]\n\n1. d4 d5 *\n", {{"e2e4 e7e5", 1}, {"d2d4 d7d5", 0}}, 0},
      {"only a tag named exactly Result sets the result",
       "[Resultx \"1-0\"]\n1. e4 *\n[ResultResultResultResult \"0-1\"]\n1. e4 *\n[Resul \"1-0\"]\n1. e4 *\n",
       {{"e2e4", 0}, {"e2e4", 0}, {"e2e4", 0}}, 0},
      {"a move with text appended is unreadable, however long",
       std::string(TAGS_1_0) + "1. e4 e5 2. Nf3+x Nc6 1-0\n" + TAGS_1_0 + "1. e4 e5 2. Nf3+" + std::string(40, 'x') +
           " Nc6 1-0\n" + next,
       {{"e2e4 e7e5", 1}, {"e2e4 e7e5", 1}, next_game}, 0},
      {"other result values give 0", "[Result \"*\"]\n1. e4 *\n[Result \"1-0 \"]\n1. e4 *\n", {{"e2e4", 0}, {"e2e4", 0}},
       0},
      {"corrupted game skipped to the next tag",
       std::string(TAGS_1_0) + "1. e9 e5 2. Nf3 1-0\n\n" + next + "\n" + TAGS_1_0 + "1. Xx *\n" + next,
       {next_game, next_game}, 2},
      {"tags without move text at the end of input", std::string(TAGS_1_0), {}, 1},
      {"no space after the number, two before the result",
       std::string(TAGS_1_0) + "1.e4 e5 2.Nf3  1-0\n", {{"e2e4 e7e5 g1f3", 1}}, 0},
      {"number at the end of a line", std::string(TAGS_1_0) + "1. e4 e5 2.\nNf3 Nc6 1-0\n", {{"e2e4 e7e5 g1f3 b8c6", 1}}, 0},
      {"CRLF line ends", "[Event \"e\"]\r\n[Result \"0-1\"]\r\n\r\n1. e4 e5\r\n2. Nf3 0-1\r\n\r\n" + next,
       {{"e2e4 e7e5 g1f3", -1}, next_game}, 0},
      {"Latin-1 and no-break bytes in tags and comments",
       "[White \"Polg\xe1r\"]\n[Black \"\xc2\xa0\"]\n[Result \"1-0\"]\n\n1. e4 {caf\xe9\xa0} e5 1-0\n",
       {{"e2e4 e7e5", 1}}, 0},
      {"huge annotation number", std::string(TAGS_1_0) + "1. e4 $99999999999999999999999 e5 2. Nf3 1-0\n" + next,
       {{"e2e4 e7e5 g1f3", 1}, next_game}, 0},
      {"huge pair number ends the move text, the next game is still read",
       std::string(TAGS_1_0) + "1. e4 e5 99999999999999999999999. Nf3 1-0\n" + next, {{"e2e4 e7e5", 1}, next_game},
       0},
      {"annotation sign and spaces", std::string(TAGS_1_0) + "1. e4 $ -3 e5 $x 1-0\n", {{"e2e4 e7e5", 1}}, 0},
      {"no final newline", std::string(TAGS_1_0) + "1. e4 e5", {{"e2e4 e7e5", 1}}, 0},
      {"input ends after White's move", std::string(TAGS_1_0) + "1. e4", {{"e2e4", 1}}, 0},
      {"input ends in a result-like digit", std::string(TAGS_1_0) + "1. e4 e5 1", {{"e2e4 e7e5", 1}}, 0},
      {"input ends in a comment", std::string(TAGS_1_0) + "1. e4 {never closed", {{"e2e4", 1}}, 0},
      {"input ends in a tag value", "[Event \"never closed", {}, 0},
      {"input ends after a backslash", "[Event \"x\\", {}, 0},
      {"input ends after the tag name", "[Event", {}, 0},
      {"only junk", "junk {not a game} ) ] \" $ 1. e4", {}, 0},
      {"empty input", "", {}, 0},
  };
  for (const READER_CASE& c : cases) {
    const READ_ALL r = read_all(c.pgn);
    // The case name is streamed into each check because all rows share these lines.
    EXPECT_TRUE(r.ended) << c.name;
    EXPECT_EQ(r.games, c.games) << c.name;
    EXPECT_EQ(r.corrupted, c.corrupted) << c.name;
  }
}

// Where each operation leaves the stream.
TEST(PgnReader, OperationsConsumeExactlyTheirText) {
  struct OP_CASE {
    const char* input;
    int op;  // 0 skip_ws, 1 skip_comment, 2 skip_dollar, 3 read_tag
    // Only read_tag returns a value that is checked; rows for the other operations hold true.
    bool result;
    const char* rest;
  };
  // A failed read_tag does not rewind: it stops at the first character that does not fit. For
  // `[Event "x" ] rest` the name and value are consumed and " ] rest" remains. In the byte row,
  // the blank after \x1c also ends the escape, which would otherwise take the following "e4" as
  // hexadecimal digits.
  const OP_CASE cases[] = {
      {" \t\r\n\v\f e4", 0, true, "e4"},
      {"\xa0\x85\x1c e4", 0, true, "\xa0\x85\x1c e4"},  // no-break, next-line, separator bytes stay
      {" {c} e4", 1, true, " {c} e4"},  // no white space skipped first
      {"{a (b) c} e4", 1, true, " c} e4"},
      {"(a} b) e4", 1, true, " b) e4"},
      {"e4 {c}", 1, true, "e4 {c}"},
      {"  $12 {c}", 2, true, " {c}"},
      {"  {c} $1", 2, true, "{c} $1"},
      {"[Event \"x\"] rest", 3, true, " rest"},
      {"[Event \"x\" ] rest", 3, false, " ] rest"},
      {"[Event x] rest", 3, false, "x] rest"},
      {"  Event \"x\"]", 3, false, "Event \"x\"]"},
  };
  for (const OP_CASE& c : cases) {
    std::istringstream in(c.input);
    PGN_READER reader(in);
    // Stays true for the operations without a checked return value, matching their rows.
    bool result = true;
    switch (c.op) {
      case 0: reader.skip_ws(); break;
      case 1: reader.skip_comment(); break;
      case 2: reader.skip_dollar(); break;
      default: result = reader.read_tag(); break;
    }
    // Stream buffer iterators take the raw remaining bytes. Formatted extraction would drop
    // leading blanks, which are exactly what several rows check.
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(result, c.result) << c.input;
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

// A new reader has to give defined values before anything was read.
TEST(PgnReader, ResultIsZeroBeforeAnyTag) {
  std::istringstream in("");
  PGN_READER reader(in);
  EXPECT_EQ(reader.result(), 0);
  EXPECT_EQ(reader.n_moves(), 0u);
}

// The real collections, read as files. Every game of them comes out either as a game or as one
// "corrupted MOVEs": twic0920 has 11 forfeits without moves, world_matches has games whose move text
// starts with a comment and set-up games, and in mate_in_2 (all set-ups, one Latin-1 byte) only two
// first moves happen to be legal in the start position.
TEST(PgnReader, ReadsTheRealCollections) {
  struct FILE_CASE {
    const char* file;
    // Exact counts tied to the data files: changing a collection means changing its row.
    unsigned games;
    unsigned corrupted;
  };
  const FILE_CASE cases[] = {
      {"twic0920.pgn", 2234, 11},  // LF
      {"Carlsen.pgn", 1782, 0},  // CRLF, "1.d4" without a space
      {"world_matches.pgn", 436, 144},  // CRLF, comments, annotations, variations
      {"mate_in_2.pgn", 2, 164},
  };
  for (const FILE_CASE& c : cases) {
    // Binary mode keeps the CR bytes of CRLF files on platforms that would translate them, so the
    // reader meets them everywhere.
    std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/" + c.file, std::ios::binary);
    // A missing file stops the test here, rather than showing up as a confusing count of zero
    // games.
    ASSERT_TRUE(in.is_open()) << c.file;
    const READ_ALL r = read_all(in);
    EXPECT_TRUE(r.ended) << c.file;
    EXPECT_EQ(r.games.size(), c.games) << c.file;
    EXPECT_EQ(r.corrupted, c.corrupted) << c.file;
  }
}

// A text longer than the bound makes its game corrupted wherever it is, even after moves were read;
// the next game is read as usual. A text of exactly the bound is no fault of its own.
TEST(PgnReader, TextsLongerThanTheBoundCorruptTheirGame) {
  // Parentheses matter: with braces the string would be built from a list of two characters
  // instead of MAX_TEXT copies of 'x'.
  const std::string at_bound(PGN_READER::MAX_TEXT, 'x');
  const std::string beyond = at_bound + "x";
  const std::string next = std::string(TAGS_0_1) + "1. d4 d5 0-1\n";
  const GAME next_game{"d2d4 d7d5", -1};
  struct LONG_CASE {
    const char* name;
    std::string pgn;
    std::vector<GAME> games;
    // An overlong text is reported by its own message, so its game counts in `overlong` and not in
    // `corrupted`.
    unsigned corrupted, overlong;
  };
  // The overlong move token drops the game even though e4 and e5 were read, whereas a shorter
  // unreadable token would leave those two moves as a game. A token of exactly the bound is merely
  // unreadable; as it stands where the first move should be, its row expects one corrupted game
  // and no overlong one.
  const LONG_CASE cases[] = {
      {"tag value", "[Event \"" + beyond + "\"]\n1. e4 e5 *\n" + next, {next_game}, 0, 1},
      {"tag value after another tag", "[Event \"e\"]\n[Site \"" + beyond + "\"]\n1. e4 e5 *\n" + next, {next_game}, 0, 1},
      {"tag name", "[" + beyond + " \"v\"]\n1. e4 e5 *\n" + next, {next_game}, 0, 1},
      {"move token", std::string(TAGS_1_0) + "1. e4 e5 2. " + beyond + " *\n" + next, {next_game}, 0, 1},
      {"comment", std::string(TAGS_1_0) + "1. e4 {" + beyond + "} e5 *\n" + next, {next_game}, 0, 1},
      {"tag value at the bound", "[Event \"" + at_bound + "\"]\n1. e4 e5 *\n" + next, {{"e2e4 e7e5", 0}, next_game}, 0, 0},
      {"comment at the bound", std::string(TAGS_1_0) + "1. e4 {" + at_bound + "} e5 *\n" + next,
       {{"e2e4 e7e5", 1}, next_game}, 0, 0},
      {"move token at the bound", std::string(TAGS_1_0) + at_bound + " *\n" + next, {next_game}, 1, 0},
  };
  for (const LONG_CASE& c : cases) {
    const READ_ALL r = read_all(c.pgn);
    EXPECT_TRUE(r.ended) << c.name;
    EXPECT_EQ(r.games, c.games) << c.name;
    EXPECT_EQ(r.corrupted, c.corrupted) << c.name;
    EXPECT_EQ(r.overlong, c.overlong) << c.name;
  }
}

// A stream buffer that behaves as a pipe: each refill brings at most `chunk` bytes, and a byte
// before the current refill can neither be put back nor reached by seeking.
class PIPE_BUF : public std::streambuf {
 public:
  // `chunk` has to be from 1 up to the size of m_window: a larger value would let a refill write
  // past the window, and 0 would never advance.
  PIPE_BUF(std::string text, std::size_t chunk) : m_text(std::move(text)), m_chunk(chunk) {}

 protected:
  // Called by the stream when the current window is used up. With 10 bytes of text and a chunk of
  // 4, the refills bring 4, 4 and 2 bytes, and the next call reports the end.
  int_type underflow() override {
    if (m_at == m_text.size()) return traits_type::eof();
    const std::size_t n = std::min(m_chunk, m_text.size() - m_at);
    std::copy(m_text.begin() + static_cast<std::ptrdiff_t>(m_at), m_text.begin() + static_cast<std::ptrdiff_t>(m_at + n), m_window);
    m_at += n;
    // The window's start is also the start of the get area, so after a refill there is no earlier
    // byte to step back to. The previous bytes are overwritten.
    setg(m_window, m_window, m_window + n);
    // to_int_type keeps a byte such as 0xff distinct from the end-of-file value, which a plain
    // conversion from a signed char would not.
    return traits_type::to_int_type(m_window[0]);
  }

 private:
  std::string m_text;
  std::size_t m_chunk;
  // Number of bytes of m_text already handed out; it only grows.
  std::size_t m_at = 0;
  char m_window[8192];
};

READ_ALL read_through_pipe(const std::string& text, std::size_t chunk) {
  // The stream only points to the buffer, so `buf` is declared first and outlives it.
  PIPE_BUF buf(text, chunk);
  std::istream in(&buf);
  return read_all(in);
}

// Compares a pipe run with a string run of the same text. Stretches are compared too, so skipping
// has to split the input in the same places, not just yield equal games.
void expect_same(const READ_ALL& got, const READ_ALL& want, const std::string& what) {
  EXPECT_TRUE(got.ended) << what;
  EXPECT_EQ(got.games, want.games) << what;
  EXPECT_EQ(got.corrupted, want.corrupted) << what;
  EXPECT_EQ(got.stretches, want.stretches) << what;
}

// Whatever the refills' sizes, a pipe gives the games a string gives. The small collection is read
// with every refill size up to its length, so each of its bytes, the "1" of "10." after a move and
// the digits of results among them, comes once as the last byte of a refill; a real collection is
// read with the refill size of a file stream.
TEST(PgnReader, ReadsAPipeAsItReadsAString) {
  // The second game has "10." where "2." is due, so it ends after d4 d5. The third ends without a
  // newline, so its result is the last thing in the input.
  const std::string small = std::string(TAGS_DRAW) +
                            "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. Nf3 Nf6 8. Ng1 "
                            "Ng8 9. Nf3 Nf6 10. Ng1 Ng8 11. e4 {c} e5 $1 12. d4 1/2-1/2\n" +
                            TAGS_0_1 + "1. d4 d5 10. e4 0-1\n" + TAGS_1_0 + "1. e4 e5 1-0";
  const READ_ALL want = read_all(small);
  // Guards the reference itself: equal but wrong runs would otherwise pass every comparison below.
  ASSERT_EQ(want.games.size(), 3u);
  for (std::size_t chunk = 1; chunk <= small.size(); ++chunk)
    expect_same(read_through_pipe(small, chunk), want, "refills of " + std::to_string(chunk));

  std::ifstream file(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/world_matches.pgn", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string collection((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // An unopened file would give an empty string, and two empty runs would compare equal.
  ASSERT_FALSE(collection.empty());
  expect_same(read_through_pipe(collection, 8191), read_all(collection), "world_matches.pgn");
}

}  // namespace
