#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/engine_process.h"

namespace {

// Enough games for the generator to select the start position.
std::string games() {
  std::string pgn;
  for (int i = 0; i < 20; ++i) pgn += "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 *\n\n[Result \"0-1\"]\n\n1. d4 d5 *\n\n";
  return pgn;
}

// Started with some of its standard streams closed, the engine gives none of their numbers to a
// file it opens: the database gets exactly the bytes of a normal run (not the log), the collection
// stays as it was, and a debug file gets the log and not the protocol replies.
TEST(StandardStreams, ClosedStreamsGiveNoFileTheirNumbers) {
  SCRATCH_DIR dir;
  const std::string pgn = dir.path() + "/games.pgn";
  const std::string collection = games();
  write_file(pgn, collection);
  const ENGINE_RUN normal = run_engine({"gen_ogdb", pgn, dir.path() + "/normal.ogdb"});
  ASSERT_EQ(normal.status, 0) << normal.err;
  const std::string expected = slurp(dir.path() + "/normal.ogdb");
  ASSERT_FALSE(expected.empty());

  const std::vector<std::vector<int>> closed_sets = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closed_sets) {
    std::string what;
    for (int fd : closed) what += std::to_string(fd) + " ";
    ENGINE_RUN_OPTIONS options;
    options.closed_descriptors = closed;
    const std::string db = dir.path() + "/closed.ogdb";
    const ENGINE_RUN r = run_engine({"gen_ogdb", pgn, db}, options);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_TRUE(slurp(db) == expected) << what;
    EXPECT_EQ(slurp(pgn), collection) << what;

    const std::string log = dir.path() + "/debug.log";
    options.input = "protover 2\nquit\n";
    const ENGINE_RUN xb = run_engine({"--debug_file", log, "xboard"}, options);
    EXPECT_EQ(xb.status, 0) << what;
    const std::string text = slurp(log);
    EXPECT_EQ(text.find("feature"), std::string::npos) << what << ": " << text;
    // With standard input closed, the engine reads an empty input and never sees the commands.
    const bool input_closed = closed.front() == 0;
    EXPECT_EQ(text.find("***protover --- 2\n") != std::string::npos, !input_closed) << what << ": " << text;
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"closed.ogdb", "debug.log", "games.pgn", "normal.ogdb"}));
}

// Output that cannot be written (a full disk) is reported on standard error with status 1, in every
// mode that writes to standard output.
TEST(StandardStreams, AFailedWriteToStandardOutputEndsWithStatusOne) {
  SCRATCH_DIR dir;
  write_file(dir.path() + "/two.epd",
             "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";\n"
             "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - bm Rxb2; id \"WAC.002\";\n");
  struct FULL_CASE {
    std::vector<std::string> args;
    std::string input;
  };
  const FULL_CASE cases[] = {
      {{"--help"}, ""},
      {{"--seed", "3", "self"}, ""},
      {{"--max_depth", "3", "epd", dir.path() + "/two.epd"}, ""},
      {{"--debug_file", dir.path() + "/xboard.log", "xboard"}, "protover 2\nnew\nquit\n"},
      {{"--debug_file", dir.path() + "/xboard.log", "xboard"}, "protover 2\n"},
  };
  for (const FULL_CASE& c : cases) {
    ENGINE_RUN_OPTIONS options;
    options.input = c.input;
    options.output_file = "/dev/full";
    const ENGINE_RUN r = run_engine(c.args, options);
    EXPECT_EQ(r.status, 1) << c.args.back() << " " << c.input;
    EXPECT_NE(r.err.find("error writing standard output"), std::string::npos) << c.args.back() << ": " << r.err;
  }
}

// An interface that has gone away ends the xboard mode at its next reply, quietly, by SIGPIPE, even
// when the engine was started with SIGPIPE ignored.
TEST(StandardStreams, AVanishedInterfaceEndsTheXboardModeQuietly) {
  SCRATCH_DIR dir;
  for (bool ignored : {false, true}) {
    ENGINE_RUN_OPTIONS options;
    options.input = "protover 2\nnew\nquit\n";
    options.output_reader_gone = true;
    options.sigpipe_ignored = ignored;
    const ENGINE_RUN r = run_engine({"--debug_file", dir.path() + "/xboard.log", "xboard"}, options);
    EXPECT_EQ(r.signal, SIGPIPE) << ignored;
    EXPECT_EQ(r.err, "") << ignored;
  }
}

}  // namespace
