// End-to-end checks of the annotate mode on a small file: the games read back with the same moves
// and an evaluation after every move, marks that agree with the summary, well-formed graphs, a
// bad game skipped and counted, the same file at any number of jobs, and no file left by an
// interrupted run.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "book/pgn_game_reader.h"
#include "tests/engine_process.h"

namespace {

const std::string FIXTURE = std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/pgn/annotate.pgn";

// Reads until END and keeps only the results marked GAME. Any other status adds one to bad when
// the caller passes a counter, and reading goes on; the counter is not reset here, so it must
// start at zero.
std::vector<PGN_GAME> games_of(const std::string& text, unsigned* bad = nullptr) {
  std::istringstream in(text);
  PGN_GAME_READER reader(in);
  std::vector<PGN_GAME> games;
  PGN_GAME g;
  for (PGN_GAME_READER::STATUS s; (s = reader.next(g)) != PGN_GAME_READER::END;) {
    if (s == PGN_GAME_READER::GAME) games.push_back(g);
    else if (bad) ++*bad;
  }
  return games;
}

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
unsigned count_of(const std::string& text, const std::string& word) {
  unsigned n = 0;
  for (std::size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) ++n;
  return n;
}

// Counts whole words between white space, so "$2" is not found inside "$21", as count_of would
// find it.
unsigned tokens_of(const std::string& text, const std::string& token) {
  std::istringstream in(text);
  unsigned n = 0;
  for (std::string word; in >> word;) n += word == token;
  return n;
}

// python3's XML parser on a file: "" when it is well formed, else its complaint.
std::string xml_problem(const std::string& path) {
  // The script exits with 3 when the root element is not svg in the SVG namespace, and 2>&1 brings
  // a parser error into the text read below. The path stands in single quotes, so it must not
  // contain one itself.
  const std::string command = "python3 -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                              "sys.exit(0 if r.tag == \"{http://www.w3.org/2000/svg}svg\" else 3)' '" + path + "' 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return "cannot run python3";
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // pclose returns a wait status and not the plain exit code: on Linux, exit code 3 is reported as
  // 768.
  const int status = pclose(p);
  return status == 0 ? "" : "status " + std::to_string(status) + ": " + out;
}

// Runs the fixture once and compares four views of that run with each other: the summary on
// standard error, the annotated PGN, the table by player and the graphs. With --out given,
// standard output must stay empty.
TEST(Annotate, AFileOfGamesAnnotatedReadsBackWithAnEvaluationAfterEveryMove) {
  SCRATCH_DIR dir;
  const std::string out = dir.path() + "/out.pgn";
  const ENGINE_RUN run =
      run_engine({"annotate", FIXTURE, "--nodes", "3000", "--out", out, "--svg", dir.path() + "/svg", "--players"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // The bad game is named with its number and lines; the summary counts it.
  EXPECT_NE(run.err.find("annotate: game 2 (line 12) skipped: \"Ke6\" is no legal move in its position (line 18)"),
            std::string::npos) << run.err;
  std::smatch summary;
  ASSERT_TRUE(std::regex_search(run.err, summary,
                                std::regex("annotate: 3 games, 34 moves annotated, 1 skipped; \\?! ([0-9]+), \\? ([0-9]+), \\?\\? ([0-9]+);")))
      << run.err;

  // The bad game is dropped here without being counted, so indices 0, 1 and 2 are games 1, 3 and 4
  // of the file and line up with the output, where that game is absent.
  const std::vector<PGN_GAME> input = games_of(slurp(FIXTURE));
  const std::string text = slurp(out);
  unsigned bad = 0;
  const std::vector<PGN_GAME> output = games_of(text, &bad);
  EXPECT_EQ(bad, 0u);
  ASSERT_EQ(input.size(), 3u);
  ASSERT_EQ(output.size(), 3u);
  // Accepts a score with exactly two decimals, such as -0.35, or a mate count such as #-3.
  // regex_match must cover the whole comment, so any extra text in it fails.
  const std::regex eval("\\[%eval (-?[0-9]+\\.[0-9][0-9]|#-?[0-9]+)\\]");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(output[i].m_moves, input[i].m_moves) << i;
    EXPECT_TRUE(output[i].m_start == input[i].m_start) << i;
    EXPECT_EQ(output[i].m_result, input[i].m_result) << i;
    EXPECT_EQ(output[i].tag("White"), input[i].tag("White")) << i;
    EXPECT_EQ(output[i].tag("Annotator"), "Zelkora annotate, full engine, 3000 nodes a position") << i;
    // This must stop the test on a mismatch, because the checks after the loop index into the
    // comments and call back() on them.
    ASSERT_EQ(output[i].m_comments.size(), input[i].m_moves.size());
    for (const std::string& c : output[i].m_comments) EXPECT_TRUE(std::regex_match(c, eval)) << i << ": " << c;
  }
  // Both mates on the board, and the mate the engine sees coming.
  EXPECT_EQ(output[1].m_comments.back(), "[%eval #0]");
  EXPECT_EQ(output[2].m_comments.back(), "[%eval #0]");
  // Index 5 is the comment after the sixth half-move, 3... Nf6, where mate in one is on the board;
  // the mating move that follows gets #0.
  EXPECT_EQ(output[2].m_comments[5], "[%eval #1]");
  // The marks agree with the summary; each ? and ?? is followed by a variation.
  EXPECT_EQ(tokens_of(text, "$6"), std::stoul(summary[1]));
  EXPECT_EQ(tokens_of(text, "$2"), std::stoul(summary[2]));
  EXPECT_EQ(tokens_of(text, "$4"), std::stoul(summary[3]));
  EXPECT_GE(std::stoul(summary[3]), 1u) << "3... Nf6 allows mate in one";
  // Every opening parenthesis in the file is counted, so one in a fixture tag would break the
  // equality. ?! marks are left out of the sum because they bring no variation.
  EXPECT_EQ(count_of(text, "("), std::stoul(summary[2]) + std::stoul(summary[3]));

  // The table by player: every move of the annotated games once, each ?? on its player's line.
  unsigned moves = 0, blunders = 0;
  const std::regex player_line("\n *([0-9]+) +([0-9]+) +[0-9.]+ +([0-9.]+) +([0-9.]+) +([0-9.]+) +([^\n]+)");
  for (std::sregex_iterator it(run.err.begin(), run.err.end(), player_line), end; it != end; ++it) {
    const unsigned n = std::stoul((*it)[2]);
    moves += n;
    // Turns the printed percentage back into a count, and rounding absorbs the digits lost in
    // print: 5.9 percent of 17 moves is 1.003, hence 1.
    blunders += static_cast<unsigned>(std::lround(std::stod((*it)[5]) * n / 100));
  }
  EXPECT_EQ(moves, 34u) << run.err;
  EXPECT_EQ(blunders, std::stoul(summary[3])) << run.err;
  EXPECT_NE(run.err.find(" Carlsen,Magnus\n"), std::string::npos) << run.err;

  // One graph a game annotated, named by its number in the input, each well formed.
  EXPECT_EQ(names_in(dir.path() + "/svg"), (std::vector<std::string>{"game-1.svg", "game-3.svg", "game-4.svg"}));
  // GTEST_SKIP leaves the test at once, so the check of the escaped names at the end does not run
  // either. Failures recorded above still count.
  if (std::system("python3 -c 'import xml' 2>/dev/null") != 0) GTEST_SKIP() << "no python3 to parse the graphs";
  for (const char* name : {"game-1.svg", "game-3.svg", "game-4.svg"}) {
    EXPECT_EQ(xml_problem(dir.path() + "/svg/" + name), "") << name;
  }
  // Apostrophes and quotation marks in names must be written as XML entities, while the three
  // UTF-8 bytes of the dash pass through unchanged.
  EXPECT_NE(slurp(dir.path() + "/svg/game-4.svg").find("O&apos;Hara \xe2\x80\x93 &quot;Fischer&quot;"), std::string::npos);
}

// Three copies of the fixture hold nine good games and three bad ones, which gives the counts
// below. Comparing the whole output also covers the order of the games, whichever job finishes
// first. A node limit is used because a time limit would let results vary between runs.
TEST(Annotate, TheSameFileAtAnyNumberOfJobs) {
  SCRATCH_DIR dir;
  std::string big;
  const std::string fixture = slurp(FIXTURE);
  for (int i = 0; i < 3; ++i) big += fixture + "\n";
  write_file(dir.path() + "/in.pgn", big);
  const ENGINE_RUN one = run_engine({"annotate", dir.path() + "/in.pgn", "--nodes", "2000", "--jobs", "1"});
  const ENGINE_RUN three = run_engine({"annotate", dir.path() + "/in.pgn", "--nodes", "2000", "--jobs", "3"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(count_of(one.out, "[Annotator "), 9u);
  EXPECT_EQ(one.out, three.out);
  EXPECT_EQ(count_of(three.err, " skipped: "), 3u);
}

TEST(Annotate, AnInterruptedRunLeavesNoFile) {
  SCRATCH_DIR dir;
  std::string big;
  const std::string fixture = slurp(FIXTURE);
  // Twenty copies hold 680 moves to annotate, at up to 300000 nodes a position, so the run should
  // still be busy when the signal arrives.
  for (int i = 0; i < 20; ++i) big += fixture + "\n";
  write_file(dir.path() + "/in.pgn", big);
  for (const int sig : {SIGINT, SIGTERM}) {
    ENGINE_CHILD child({"annotate", dir.path() + "/in.pgn", "--nodes", "300000", "--out", dir.path() + "/out.pgn"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(kill(child.pid(), sig), 0);
    const ENGINE_RUN run = child.wait();
    // The child must die from the signal itself; exiting with a status after catching it would
    // fail here.
    EXPECT_EQ(run.signal, sig) << run.status << ' ' << run.err;
    // The list must hold the input alone, so a partial or temporary file fails as much as out.pgn
    // would. Both signals share the directory, so the second round also starts without leftovers.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"in.pgn"});
  }
}

// Each wrong call must end with status 1, name its problem on standard error and print nothing on
// standard output, where annotated games would otherwise go. Messages are matched as substrings,
// so text around them may change. Asking for help is no error: status 0, with the usage on
// standard output.
TEST(Annotate, WrongArgumentsAndFiles) {
  struct CASE {
    std::vector<std::string> args;
    const char* message;
  };
  const CASE cases[] = {
      {{"annotate"}, "no PGN file given"},
      {{"annotate", FIXTURE, "--nodes", "10", "--depth", "3"}, "at most one of"},
      {{"annotate", FIXTURE, "--jobs", "0"}, "--jobs 0: a number from 1 to 64"},
      {{"annotate", FIXTURE, "--depth"}, "--depth needs a value"},
      {{"annotate", FIXTURE, "--colour"}, "unknown option --colour"},
      {{"annotate", "/nonexistent/games.pgn"}, "cannot open /nonexistent/games.pgn"},
      {{"annotate", FIXTURE, "--out", "/nonexistent/dir/out.pgn"}, "cannot write /nonexistent/dir/out.pgn"},
  };
  for (const CASE& c : cases) {
    const ENGINE_RUN run = run_engine(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  const ENGINE_RUN help = run_engine({"annotate", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: zelkora annotate GAMES.pgn"), std::string::npos) << help.out;
}

}  // namespace
