// End-to-end checks of the epd mode: the engine runs small suites at depth 2 and its whole output is
// compared with the expected text, the timing fields (milliseconds and speeds) masked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine_process.h"
#include "movegen/move_maker.h"
#include "tests/ogdb_test_util.h"

namespace {

const std::string FIXTURES = std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/epd/";
const std::string SUITES = std::string(ZELKORA_TEST_DATA_DIR) + "/epd/";

ENGINE_RUN run_epd_file(const std::string& path) {
  return run_engine({"--min_depth", "2", "--max_depth", "2", "epd", path});
}

// Milliseconds and speeds vary from run to run; everything else is fixed.
std::string mask_timing(const std::string& text) {
  static const std::regex iteration_ms("(^|\n)[0-9]+\tdep ");
  static const std::regex verdict_ms("(^|\n)(PASSED|FAILED) [0-9]+\t");
  static const std::regex speed("ratio: [^\t]*\t");
  static const std::regex timer("TIMER: main_timer: [0-9]+ [0-9]+\n");
  std::string s = std::regex_replace(text, iteration_ms, "$1<ms>\tdep ");
  s = std::regex_replace(s, verdict_ms, "$1$2 <ms>\t");
  s = std::regex_replace(s, speed, "ratio: <speed>\t");
  return std::regex_replace(s, timer, "TIMER: main_timer: <ms> <s>\n");
}

// The progress text on standard error: one entry per searched line, holding the pass count after
// it and the number of lines done so far; then the final line feed.
std::string progress(const std::vector<std::pair<int, int>>& passed_at_line) {
  std::string s;
  for (const auto& p : passed_at_line)
    s += std::string(78, ' ') + "\r" + std::to_string(p.first) + "/" + std::to_string(p.second) +
         "\tratio: <speed>\tsearch: 0 avg_cut: 0\r";
  return s + "\n";
}

const char* const HANGING_QUEEN = "4k3/8/8/3q4/4P3/8/8/4K3 w - -";
const char* const CAPTURE_REPORT = "<ms>\tdep 2\tsc 128\tmv e4d5\t\n";

TEST(EpdRunner, VerdictsForBestMovesAvoidedMovesAndUnparsedLines) {
  const ENGINE_RUN run = run_epd_file(FIXTURES + "verdicts.epd");
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  const std::string q = HANGING_QUEEN;
  std::string want;
  auto test = [&](const std::string& best, const std::string& operand, const std::string& verdict,
                  const std::string& line) {
    want += best == "d5e6" ? "<ms>\tdep 2\tsc 128\tmv d5e6\t\n" : CAPTURE_REPORT;
    want += "Best move: " + best + "   ---   expected " + operand + "\n";
    if (!verdict.empty()) want += verdict + " <ms>\t" + line + "\n";
  };
  test("e4d5", "Kd2 exd5", "PASSED", q + " bm Kd2 exd5; id \"two moves, the second found\";");
  test("e4d5", "Kd2 Kf2", "FAILED", q + " bm Kd2 Kf2; id \"two moves, neither found\";");
  test("e4d5", "exd5", "FAILED", q + " wm exd5; id \"avoid the move found\";");
  test("e4d5", "Kd2 e5", "PASSED", q + " wm Kd2 e5; id \"avoid other moves\";");
  test("e4d5", "exd5", "PASSED", q + " wm exd5; bm exd5; id \"both, bm stands second\";");
  test("e4d5", "exd5", "PASSED", q + " bm exd5; wm Kf1 exd5; id \"both, bm stands first\";");
  // Black's move is printed in the side-relative frame of the driver's move word.
  test("d5e6", "dxe3", "PASSED", "4k3/8/8/8/3p4/4Q3/8/4K3 b - - bm dxe3; id \"black to move\";");
  test("e4d5", "id \"neither\"", "", "");
  test("e4d5", "exd5 Kd2", "PASSED", q + " exd5 Kd2; id \"neither, moves before the first semicolon\";");
  test("e4d5", "Qd5 Kd1 e4e5 exd6", "", "");
  test("e4d5", " exd5", "PASSED", q + " bm  exd5");
  want += "failed to parse: 8/8/8/3q4/4P3/8/8/4K3 w - - bm exd5; id \"no black king\";\n";
  want += "PASS RATE: 7/12\tNO PARSED: 2\tratio: <speed>\tTIMER: main_timer: <ms> <s>\n";
  EXPECT_EQ(mask_timing(run.out), want);
  EXPECT_EQ(mask_timing(run.err), progress({{1, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {5, 8},
                                            {6, 9}, {6, 10}, {7, 11}}));
}

TEST(EpdRunner, LinesThatAllFailToParse) {
  // A bad side, no black king, no position, the side not to move in check; the empty line does not
  // count. No node was searched, so the speed is exactly 0.
  const ENGINE_RUN run = run_epd_file(FIXTURES + "all_fail.epd");
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(mask_timing(run.out),
            "failed to parse: 4k3/8/8/3q4/4P3/8/8/4K3 x - - bm exd5; id \"no side to move\";\n"
            "failed to parse: 8/8/8/3q4/4P3/8/8/4K3 w - - bm exd5; id \"no black king\";\n"
            "failed to parse: not a position at all\n"
            "failed to parse: 4k3/8/8/8/8/8/4Q3/4K3 w - - bm Qe7; id \"the side not to move is in check\";\n"
            "PASS RATE: 0/4\tratio: <speed>\tTIMER: main_timer: <ms> <s>\n");
  EXPECT_NE(run.out.find("PASS RATE: 0/4\tratio: 0\tTIMER: "), std::string::npos) << run.out;
  // Only the position reader's own diagnostics and the final line feed; no progress text.
  EXPECT_EQ(run.err.find("ratio"), std::string::npos) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.back(), '\n');
}

TEST(EpdRunner, UnopenableFileEndsWithStatusOne) {
  for (const std::string& name : {FIXTURES + "no_such_file.epd", std::string()}) {
    const ENGINE_RUN run = run_epd_file(name);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err, "can't open epd file \n") << name;
  }
}

// A directory opens as a stream but fails at its first read: that is no overlong line, so no
// warning claims one.
TEST(EpdRunner, AReadErrorIsNotReportedAsAnOverlongLine) {
  SCRATCH_DIR dir;
  const ENGINE_RUN run = run_epd_file(dir.path());
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.err.find("longer than"), std::string::npos) << run.err;
}

// Files written here rather than kept as fixtures: CRLF line ends and a line of a chosen length.
TEST(EpdRunner, CarriageReturnsAreDroppedAndAnOverlongLineStopsTheReadingWithAWarning) {
  const std::string test_line = std::string(HANGING_QUEEN) + " bm exd5; id \"";
  auto padded = [&](std::size_t length) {
    return test_line + std::string(length - test_line.size() - 2, 'x') + "\";";
  };
  struct CASE {
    std::string long_line;
    std::size_t tests_read;
    std::string warning;
  };
  const CASE cases[] = {
      {padded(1022), 3, ""},
      {padded(1023), 2, "warning: line 4 of the epd file is longer than 1022 characters; reading stopped there\n"},
  };
  for (const CASE& c : cases) {
    SCRATCH_DIR dir;
    const std::string path = dir.path() + "/suite.epd";
    {
      std::ofstream f(path, std::ios::binary);
      f << test_line << "crlf\";\r\n\r\n\n" << c.long_line << "\n" << test_line << "after\";\n";
    }
    const ENGINE_RUN run = run_epd_file(path);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 0);
    std::string want = std::string(CAPTURE_REPORT) + "Best move: e4d5   ---   expected exd5\n" + "PASSED <ms>\t" +
                       test_line + "crlf\";\n";
    const std::string kept = c.long_line.substr(0, 1022);
    want += std::string(CAPTURE_REPORT) + "Best move: e4d5   ---   expected exd5\n" + "PASSED <ms>\t" + kept + "\n";
    if (c.tests_read == 3)
      want += std::string(CAPTURE_REPORT) + "Best move: e4d5   ---   expected exd5\n" + "PASSED <ms>\t" + test_line +
              "after\";\n";
    want += "PASS RATE: " + std::to_string(c.tests_read) + "/" + std::to_string(c.tests_read) +
            "\tratio: <speed>\tTIMER: main_timer: <ms> <s>\n";
    EXPECT_EQ(mask_timing(run.out), want);
    std::vector<std::pair<int, int>> passed;
    for (int i = 1; i <= static_cast<int>(c.tests_read); ++i) passed.push_back({i, i});
    EXPECT_EQ(mask_timing(run.err), c.warning + progress(passed));
  }
}

// Several positions at once print what one at a time prints, line for line, on both streams;
// only times and speeds differ. The book suite puts book positions between searched ones: the
// draws must happen in file order (the OGDB lines are foretold from the seed), a refused draw
// makes the writer search, and a line that does not read keeps its diagnostic in place. A trace
// keeps the positions one at a time, with a warning.
TEST(EpdRunner, SeveralPositionsAtOnceGiveTheOneAtATimeOutput) {
  SCRATCH_DIR dir;
  struct BOOK_POSITION {
    std::string fen;
    std::vector<unsigned> slots;
  };
  // Slot 4 of the start position names index 20 of its 20 legal moves: that draw searches.
  const BOOK_POSITION book_positions[] = {
      {START_FEN, {0, 1, 2, 3, 20, 5, 6, 7}},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", {7, 6, 5, 4, 3, 2, 1, 0}},
  };
  const std::string book = dir.path() + "/book.ogdb";
  ogdb_test::BYTES bytes;
  for (const BOOK_POSITION& p : book_positions)
    bytes = ogdb_test::operator+(bytes, ogdb_test::record(ogdb_test::key_of(p.fen), ogdb_test::entry_of(p.slots)));
  ogdb_test::write_file(book, bytes);

  const int seed = 4242;
  const std::string book_suite = dir.path() + "/book.epd";
  std::vector<std::string> book_moves;  // the OGDB lines the seed's draws give, in file order
  {
    std::ifstream in(SUITES + "bratko_kopec_test.epd");
    std::ofstream out(book_suite);
    std::srand(seed);
    std::size_t i = 0;
    for (std::string searched; std::getline(in, searched); ++i) {
      const BOOK_POSITION& p = book_positions[i % 2];
      out << p.fen << " bm e4; id \"book " << i << "\";\n" << searched << "\n";
      if (i == 5) out << "4k3/8/8/3q4/4P3/8/8/4K3 x - - bm exd5; id \"no side to move\";\n";
      const unsigned index = p.slots[static_cast<unsigned>(std::rand()) & 7u];
      const MOVE_MAKER legal(search_test::board_of(p.fen));
      if (index < legal.m_count) {
        std::ostringstream move;
        move << legal.move(index);
        book_moves.push_back("OGDB: " + move.str());
      }
    }
    ASSERT_GT(book_moves.size(), 8u);
    ASSERT_LT(book_moves.size(), i) << "some draw must search";
  }

  struct CASE {
    std::vector<std::string> args;
    std::string warning;  // what -j 8 writes to standard error before the rest
  };
  const std::string verdicts = FIXTURES + "verdicts.epd";
  const CASE cases[] = {
      {{"--min_depth", "2", "--max_depth", "2", "epd", verdicts}, ""},
      {{"--min_depth", "2", "--max_depth", "5", "epd", SUITES + "bratko_kopec_test.epd"}, ""},
      {{"--max_depth", "4", "epd", SUITES + "wacnew.epd"}, ""},
      {{"--seed", std::to_string(seed), "--ogdb", book, "--max_depth", "4", "epd", book_suite}, ""},
      {{"--trace", "1", "--min_depth", "2", "--max_depth", "3", "epd", verdicts},
       "warning: -j 8: trace lines go straight to standard output; searching one position at a time\n"},
  };
  ENGINE_RUN booked;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ENGINE_RUN plain = run_engine(c.args);
    std::vector<std::string> parallel_args = {"-j", "8"};
    parallel_args.insert(parallel_args.end(), c.args.begin(), c.args.end());
    const ENGINE_RUN parallel = run_engine(parallel_args);
    ASSERT_FALSE(plain.timed_out || parallel.timed_out);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(parallel.status, 0);
    EXPECT_NE(plain.out.find("PASS RATE: "), std::string::npos) << plain.out;
    EXPECT_EQ(mask_timing(parallel.out), mask_timing(plain.out));
    EXPECT_EQ(mask_timing(parallel.err), c.warning + mask_timing(plain.err));
    if (c.args.back() == book_suite) booked = parallel;
  }

  std::vector<std::string> ogdb_lines;
  for (const std::string& line : search_test::lines_of(booked.out))
    if (line.rfind("OGDB: ", 0) == 0) ogdb_lines.push_back(line);
  EXPECT_EQ(ogdb_lines, book_moves);
  // The unreadable line is line 13: its diagnostic stands between the progress of lines 12 and 14.
  const std::size_t diagnostic = booked.err.find(" - - bm exd5; id \"no side to move\";");
  ASSERT_NE(diagnostic, std::string::npos) << booked.err;
  EXPECT_LT(booked.err.find("/12\t"), diagnostic) << booked.err;
  EXPECT_GT(booked.err.find("/14\t"), diagnostic) << booked.err;
}

}  // namespace
