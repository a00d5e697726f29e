#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "io/line_input.h"

namespace {

TEST(LineInput, ReadLineStopsAtTheEndOfInput) {
  std::istringstream in("first\n\nlast");
  EXPECT_EQ(read_line(in), "first");
  EXPECT_EQ(read_line(in), "");
  EXPECT_TRUE(in.good());
  EXPECT_EQ(read_line(in), "last");
  EXPECT_FALSE(in.good());
  EXPECT_EQ(read_line(in), "");

  // A NUL byte is part of the line, not its end.
  std::istringstream nul(std::string("e2\0e4\nnext", 10));
  EXPECT_EQ(read_line(nul), std::string("e2\0e4", 5));
  EXPECT_EQ(read_line(nul), "next");

  std::istringstream empty("");
  EXPECT_EQ(read_line(empty), "");
  EXPECT_FALSE(empty.good());
}

TEST(LineInput, LinesAreLimitedTo1022Characters) {
  std::istringstream fits(std::string(1022, 'a') + "\nnext\n");
  EXPECT_EQ(read_line(fits), std::string(1022, 'a'));
  EXPECT_TRUE(fits.good());
  EXPECT_EQ(read_line(fits), "next");

  std::istringstream too_long(std::string(1023, 'b') + "\nnext\n");
  EXPECT_EQ(read_line(too_long), std::string(1022, 'b'));
  EXPECT_TRUE(too_long.fail());
  EXPECT_EQ(read_line(too_long), "");
}

TEST(LineInput, ReadStringVectorAppendsNonEmptyLines) {
  std::vector<std::string> lines{"kept"};
  std::istringstream in("a\n\nb\n\n\nc");
  read_string_vector(lines, in);
  EXPECT_EQ(lines, (std::vector<std::string>{"kept", "a", "b", "c"}));

  // An overlong line ends the reading after its first 1022 characters.
  std::vector<std::string> cut;
  std::istringstream long_line("x\n" + std::string(1030, 'y') + "\nz\n");
  read_string_vector(cut, long_line);
  EXPECT_EQ(cut, (std::vector<std::string>{"x", std::string(1022, 'y')}));
}

// The command reader skips each overlong line whole, with one note per line, and reads on; the
// stream only fails at its end, an overlong last line without a newline included.
TEST(LineInput, CommandLinesSkipOverlongLinesAndGoOn) {
  struct COMMAND_CASE {
    std::string input;
    std::vector<std::string> lines;  // read_command_line until the stream is no longer good
    unsigned skipped;
  };
  const std::string fits(1022, 'a');
  const COMMAND_CASE cases[] = {
      {"new\n" + std::string(1023, 'b') + "\nquit\n", {"new", "quit", ""}, 1},
      {std::string(5000, 'c') + "\n" + std::string(1024, 'd') + "\n" + fits + "\ngo", {fits, "go"}, 2},
      {"new\n" + std::string(3000, 'e'), {"new", ""}, 1},
      {fits + "\n", {fits, ""}, 0},
  };
  for (const COMMAND_CASE& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream log;
    std::vector<std::string> lines;
    while (in.good()) lines.push_back(read_command_line(in, log));
    EXPECT_EQ(lines, c.lines) << c.input.substr(0, 40);
    std::string expected_log;
    for (unsigned i = 0; i < c.skipped; ++i) expected_log += "skipped a line longer than 1022 characters\n";
    EXPECT_EQ(log.str(), expected_log) << c.input.substr(0, 40);
  }
}

}  // namespace
