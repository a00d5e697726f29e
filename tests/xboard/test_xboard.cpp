// The xboard front end, driven through pipes as a GUI drives it: protocol replies on standard
// output, the transcript in the debug file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xboard/xboard_front_end.h"
#include "core/board.h"
#include "core/score.h"
#include "tests/engine_process.h"
#include "tests/engine_session.h"
#include "movegen/move_maker.h"
#include "search/search_report.h"
#include "tests/xboard_test_util.h"

namespace {

// White's pawn reaches e7 with e8 empty; White to move.
const std::vector<std::string> PAWN_ON_E7 = {"d2d4", "e7e5", "d4e5", "e8e7", "g1f3", "e7e6",
                                             "b1c3", "e6f5", "e5e6", "a7a6", "e6e7", "a6a5"};

TEST(Xboard, AnswersTheOpponentsMoveWithOneLegalMove) {
  XBOARD xb;
  const std::string reply = xb.reply_to({"xboard", "new", "e2e4"});
  BOARD board = start_board();
  ASSERT_TRUE(play(board, "e2e4"));
  const std::string after_e2e4 = board.fen();
  expect_engine_move(board, reply);
  xb.expect_silent({});  // exactly one reply

  const std::vector<std::string> log = xb.log();
  EXPECT_EQ(log.at(0), "xboard");
  EXPECT_EQ(log.at(1), "seed = 7");
  EXPECT_EQ(count_lines(log, "opponent move made: e2e4"), 1);
  EXPECT_EQ(count_lines(log, "CLI::tell_move() "), 1);
  EXPECT_EQ(after_prefix(log, "My move: "), std::vector<std::string>{reply.substr(5)});
  EXPECT_EQ(after_prefix(log, "rpt: "),
            (std::vector<std::string>{"1 " + after_e2e4, "2 " + board.fen()}));
}

// The test's move for the side to move of board, played on it: the last legal move, often a
// far-reaching piece move.
std::string pick_and_play(BOARD& board) {
  const MOVE_MAKER legal(board);
  EXPECT_GT(legal.m_count, 0u);
  if (legal.m_count == 0) return "(none)";
  const std::string text = legal.move(legal.m_count - 1).coordinate_notation(board.m_color == D);
  board = legal.board(legal.m_count - 1);
  return text;
}

TEST(Xboard, PlaysLegalMovesForBothColoursThroughAGame) {
  XBOARD xb;
  BOARD board = start_board();
  std::string reply = xb.reply_to({"new", "go"});  // the engine starts with White
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    expect_engine_move(board, reply);
    if (round == 3) {
      // The engine changes sides: two moves of the test's own, then "go" for Black.
      const std::string black = pick_and_play(board);
      const std::string white = pick_and_play(board);
      reply = xb.reply_to({"force", black, white, "go"});
    } else {
      reply = xb.reply_to({pick_and_play(board)});
    }
  }
  expect_engine_move(board, reply);
  xb.expect_silent({});
  const std::vector<std::string> rpt = after_prefix(xb.log(), "rpt: ");
  ASSERT_EQ(rpt.size(), 18u);
  EXPECT_EQ(rpt.back().substr(rpt.back().find(' ') + 1), board.fen());
}

TEST(Xboard, ForceModeRecordsMovesAndGoMovesForTheSideToMove) {
  XBOARD xb;
  xb.expect_silent({"new", "force", "e2e4", "e7e5"});
  BOARD board = start_board();
  ASSERT_TRUE(play(board, "e2e4"));
  ASSERT_TRUE(play(board, "e7e5"));
  expect_engine_move(board, xb.reply_to({"go"}));
  xb.expect_silent({});

  const std::vector<std::string> log = xb.log();
  // Black's e7e5 is the move from row 2 to row 4 of the side to move.
  EXPECT_EQ(count_lines(log, "opponent move made: e2e4"), 2);
  const std::vector<std::string> rpt = after_prefix(log, "rpt: ");
  ASSERT_EQ(rpt.size(), 3u);
  EXPECT_EQ(rpt[1], "2 rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 ");
  EXPECT_EQ(after_prefix(log, "My move: ").size(), 1u);
}

TEST(Xboard, RefusesMovesOfTheRightFormThatAreNotLegal) {
  struct CASE {
    std::vector<std::string> moves;
    std::string word;
    std::string legal_word;  // accepted afterwards: the position did not change
  };
  const CASE cases[] = {
      {{}, "e2e4q", "e2e4"},
      {{}, "e1g1", "g1f3"},
      {{}, "e7e5", "e2e4"},          // Black's move with White to move
      {{"e2e4"}, "e2e4", "e7e5"},    // White's move with Black to move
      {PAWN_ON_E7, "e7e8", "e7e8q"},  // only the promotions are legal
      {PAWN_ON_E7, "e7d8", "e7d8n"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.word);
    XBOARD xb;
    xb.expect_silent({"new", "force"});
    xb.expect_silent(c.moves);
    EXPECT_EQ(xb.reply_to({c.word}), "Illegal move: " + c.word);
    xb.expect_silent({c.legal_word});

    BOARD board = start_board();
    for (const std::string& m : c.moves) ASSERT_TRUE(play(board, m));
    const std::string before = board.fen();
    ASSERT_TRUE(play(board, c.legal_word));
    const std::vector<std::string> log = xb.log();
    EXPECT_EQ(count_lines(log, "rejected move  " + c.word), 1);
    // The rejection is followed by the diagram of the unchanged position.
    const auto rejected = std::find(log.begin(), log.end(), "rejected move  " + c.word);
    ASSERT_NE(rejected, log.end());
    ASSERT_NE(rejected + 1, log.end());
    EXPECT_EQ(*(rejected + 1), before);
    EXPECT_EQ(after_prefix(log, "rpt: ").back(),
              std::to_string(c.moves.size() + 1) + " " + board.fen());
  }
}

TEST(Xboard, LinesThatAreNoMoveOrCommandOnlyGetALogLine) {
  // Each line, and the log line that follows its "***" line ("***" itself: nothing follows).
  struct CASE {
    std::string line;
    std::string logged;
    std::string next;
  };
  const CASE cases[] = {
      {"E2E4", "***E2E4 --- ", "UNKNOWN"},
      {"e2e4x", "***e2e4x --- ", "UNKNOWN"},
      {"e9e4", "***e9e4 --- ", "UNKNOWN"},
      {"i2i4", "***i2i4 --- ", "UNKNOWN"},
      {"e2e", "***e2e --- ", "UNKNOWN"},
      {"e2e4qq", "***e2e4qq --- ", "UNKNOWN"},
      {"e7e8Q", "***e7e8Q --- ", "UNKNOWN"},
      {"", "*** --- ", "UNKNOWN"},
      {"   ", "*** --- ", "UNKNOWN"},
      {"  edit 40 5 0", "***edit --- 40 5 0", "UNKNOWN"},
      {"white {to move}", "***white --- {to move}", "UNKNOWN"},
      {"black playother", "***black --- playother", "UNKNOWN"},
      {"Quit", "***Quit --- ", "UNKNOWN"},
      {"variant fischerandom", "***variant --- fischerandom", "Not supported: variant"},
      {"time 6000", "***time --- 6000", "***"},
      {"otim 6000", "***otim --- 6000", "***"},
      {"xboard", "***xboard --- ", "***"},
  };
  XBOARD xb;
  xb.expect_silent({"new"});  // not in force mode: a line taken for a move would be answered
  for (const CASE& c : cases) xb.expect_silent({c.line});
  // The position is still the start: White's e2e4 is legal and answered.
  EXPECT_EQ(xb.reply_to({"e2e4"}).compare(0, 5, "move "), 0);

  const std::vector<std::string> log = xb.log();
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.line);
    const auto at = std::find(log.begin(), log.end(), c.logged);
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ((at + 1)->substr(0, c.next.size()), c.next);
  }
  EXPECT_TRUE(after_prefix(log, "rejected move ").empty());
  EXPECT_EQ(after_prefix(log, "opponent move made: "), std::vector<std::string>{"e2e4"});
}

TEST(Xboard, ProtoverWritesExactlyTheFeatureLines) {
  for (const std::string line : {"protover 2", "protover"}) {
    SCOPED_TRACE(line);
    XBOARD xb;
    ASSERT_TRUE(xb.engine.send(line));
    xb.engine.close_input();
    EXPECT_EQ(xb.engine.read_to_end(), (std::vector<std::string>{FEATURES_FIRST, FEATURES}));
    EXPECT_EQ(xb.engine.wait_exit(), 0);
  }
}

TEST(Xboard, GameEndsAreReportedForTheColourOnMove) {
  struct CASE {
    const char* name;
    std::vector<std::string> moves;
    std::string result;
    std::string logged;
  };
  const CASE cases[] = {
      {"white mated", {"f2f3", "e7e5", "g2g4", "d8h4"}, "RESULT 0-1", "I lost"},
      {"black mated",
       {"e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"},
       "RESULT 1-0",
       "I lost"},
      {"black stalemated",
       {"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4", "a6h6", "a5c7", "f7f6",
        "c7d7", "e8f7", "d7b7", "d8d3", "b7b8", "d3h7", "b8c8", "f7g6", "c8e6"},
       "RESULT 1/2-1/2",
       "I have no legal moves"},
      {"white stalemated",
       {"a2a4", "e7e6", "a1a3", "d8h4", "a3b3", "h4a4", "h2h4", "h7h5", "b3h3", "a4c2",
        "f2f3", "c2d2", "e1f2", "d2b2", "d1d6", "b2b1", "d6h2", "b1c1", "f2g3", "c1e3"},
       "RESULT 1/2-1/2",
       "I have no legal moves"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    XBOARD xb;
    xb.expect_silent({"new", "force"});
    xb.expect_silent(c.moves);
    EXPECT_EQ(xb.reply_to({"go"}), c.result);
    EXPECT_EQ(xb.reply_to({"go"}), c.result);  // nothing changed: the same answer again
    xb.expect_silent({});
    const std::vector<std::string> log = xb.log();
    EXPECT_EQ(count_lines(log, c.logged), 2);
    EXPECT_TRUE(after_prefix(log, "My move: ").empty());
    EXPECT_TRUE(after_prefix(log, "rejected move ").empty());
  }
}

TEST(Xboard, ARepeatedPositionKeepsTheRepetitionCount) {
  XBOARD xb;
  xb.expect_silent({"new", "force", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"});
  xb.expect_silent({"undo", "undo", "g1f3"});  // undo keeps the counts
  std::vector<std::string> counts;
  std::vector<std::string> fens;
  for (const std::string& line : after_prefix(xb.log(), "rpt: ")) {
    counts.push_back(line.substr(0, line.find(' ')));
    fens.push_back(line.substr(line.find(' ') + 1));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "2", "3", "4", "4", "4", "4"}));
  EXPECT_EQ(fens.at(3), START);  // the start position is recorded once a move leads back to it
  EXPECT_EQ(fens.at(4), fens.at(0));
  EXPECT_EQ(fens.at(6), fens.at(4));
}

TEST(Xboard, UndoTakesBackOneHalfMoveAtATime) {
  XBOARD xb;
  xb.expect_silent({"new", "undo", "force", "e2e4", "e7e5", "undo"});
  xb.expect_silent({"e7e5", "undo", "undo", "undo"});
  xb.expect_silent({"e2e4"});  // the start position again
  const std::vector<std::string> undo = after_prefix(xb.log(), "UNDO: ");
  EXPECT_EQ(undo, (std::vector<std::string>{
                      "nothing to undo",
                      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 ",
                      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 ",
                      START,
                      "nothing to undo",
                  }));
  EXPECT_EQ(after_prefix(xb.log(), "opponent move made: ").size(), 4u);
}

TEST(Xboard, QuitCommandsEndTheProcessAtOnceWithStatusZero) {
  for (const std::string word : {"quit", "q", "exit"}) {
    SCOPED_TRACE(word);
    XBOARD xb;
    xb.expect_silent({"new"});
    xb.engine.send_all({word, "e2e4", "protover 2"});  // the engine may be gone for the later lines
    EXPECT_TRUE(xb.engine.read_to_end().empty());
    EXPECT_EQ(xb.engine.wait_exit(), 0);
    const std::vector<std::string> log = xb.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "***" + word + " --- ");
  }
}

// A line too long to be a command is skipped whole, with a note in the log, and reading goes on:
// the next lines are served, the last one included.
TEST(Xboard, AnOverlongLineIsSkippedAndReadingGoesOn) {
  XBOARD xb;
  xb.expect_silent({"new", "force"});
  const std::string fits(1022, 'x');
  xb.expect_silent({std::string(1023, 'y'), std::string(100000, 'z') + " e2e4", fits, "e2e4"});
  const std::vector<std::string> log = xb.log();
  EXPECT_EQ(count_lines(log, "skipped a line longer than 1022 characters"), 2);
  EXPECT_EQ(count_lines(log, "***" + fits + " --- "), 1);
  EXPECT_EQ(count_lines(log, "opponent move made: e2e4"), 1);
  xb.engine.send_all({"quit"});
  EXPECT_TRUE(xb.engine.read_to_end().empty());
  EXPECT_EQ(xb.engine.wait_exit(), 0);
}

// A game is as long as the interface plays it: far past 500 positions the engine still takes the
// moves, answers, and takes them back.
TEST(Xboard, AGameHasNoLimitOnItsLength) {
  const std::string shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<std::string> moves;
  for (int i = 0; i < 1200; ++i) moves.push_back(shuffle[i % 4]);
  XBOARD xb;
  xb.expect_silent({"new", "force"});
  xb.expect_silent(moves);
  BOARD board = start_board();  // 1200 half-moves of the shuffle lead back to the start
  expect_engine_move(board, xb.reply_to({"go"}));
  xb.expect_silent({"force", "undo", "undo", "f6g8"});
  const std::vector<std::string> log = xb.log();
  EXPECT_EQ(after_prefix(log, "opponent move made: ").size(), 1201u);
  EXPECT_EQ(after_prefix(log, "My move: ").size(), 1u);
  EXPECT_EQ(count_lines(log, "UNDO: nothing to undo"), 0);
  xb.engine.close_input();
  EXPECT_EQ(xb.engine.wait_exit(), 0);
}

TEST(Xboard, PlayotherLeavesForceModeWithoutAReply) {
  XBOARD xb;
  xb.expect_silent({"new", "force", "e2e4", "playother"});
  BOARD board = start_board();
  ASSERT_TRUE(play(board, "e2e4"));
  ASSERT_TRUE(play(board, "e7e5"));
  expect_engine_move(board, xb.reply_to({"e7e5"}));
  xb.expect_silent({});
  EXPECT_EQ(count_lines(xb.log(), "UNKNOWN"), 0);

  // The opponent mates the engine, which then answers with the result.
  XBOARD mated;
  mated.expect_silent({"new", "force", "f2f3", "e7e5", "g2g4", "playother"});
  EXPECT_EQ(mated.reply_to({"d8h4"}), "RESULT 0-1");
}

TEST(Xboard, MovesGoAndUndoBeforeTheFirstNewAreRefused) {
  XBOARD xb;
  EXPECT_EQ(xb.reply_to({"e2e4"}), "Illegal move (no position): e2e4");
  EXPECT_EQ(xb.reply_to({"go"}), "Error (no position): go");
  EXPECT_EQ(xb.reply_to({"undo"}), "Error (no position): undo");
  EXPECT_EQ(xb.reply_to({"a1h8q"}), "Illegal move (no position): a1h8q");
  xb.expect_silent({"E2E4", "playother"});
  BOARD board = start_board();
  ASSERT_TRUE(play(board, "e2e4"));
  expect_engine_move(board, xb.reply_to({"new", "e2e4"}));
  xb.expect_silent({});

  const std::vector<std::string> log = xb.log();
  EXPECT_EQ(count_lines(log, "UNKNOWN"), 1);
  EXPECT_EQ(count_lines(log, "CLI::tell_move() "), 1);
  EXPECT_EQ(after_prefix(log, "rpt: ").size(), 2u);
}

TEST(Xboard, TranscriptGoesToTheDebugFileOrElseStandardError) {
  SCRATCH_DIR dir;
  const std::string file = dir.path() + "/debug.txt";
  {
    std::ofstream old(file);
    old << "an older transcript\n";
  }
  const std::string head = "xboard\nseed = 7\n***new --- \nnew: \n" + START + "\n";
  ENGINE_RUN_OPTIONS options;
  options.input = "new\n";

  const ENGINE_RUN to_file = run_engine({"--seed", "7", "--debug_file", file}, options);
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(to_file.err, "");
  EXPECT_EQ(read_text_file(file).compare(0, head.size(), head), 0) << read_text_file(file);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--seed", "7"},
        std::vector<std::string>{"--seed", "7", "--debug_file", dir.path() + "/no/such/dir"}}) {
    const ENGINE_RUN to_err = run_engine(args, options);
    EXPECT_EQ(to_err.status, 0);
    EXPECT_EQ(to_err.out, "");
    EXPECT_EQ(to_err.err.compare(0, head.size(), head), 0) << to_err.err;
  }
}

}  // namespace

namespace {

TEST(Xboard, InformationalAndClockCommandsGetNoReplyAndOnlyTheirLogLine) {
  const std::vector<std::string> lines = {
      "hard", "easy", "random", "computer", "name fairymax 5.0b", "rating 2100 1900", "ics -",
      "accepted setboard", "rejected usermove", "level 40 5 0", "level 0 0:30 0.3", "st 5", "sd 4",
      "time 6000", "otim 5000", "post", "nopost", ".", "?"};
  XBOARD xb;
  xb.expect_silent({"new"});  // not in force mode: a line taken for a move would be answered
  for (const std::string& line : lines) xb.expect_silent({line});
  EXPECT_EQ(xb.reply_to({"e2e4"}).compare(0, 5, "move "), 0);

  const std::vector<std::string> log = xb.log();
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const std::size_t blank = line.find(' ');
    const std::string logged = blank == std::string::npos
                                   ? "***" + line + " --- "
                                   : "***" + line.substr(0, blank) + " --- " + line.substr(blank + 1);
    const auto at = std::find(log.begin(), log.end(), logged);
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ((at + 1)->substr(0, 3), "***");
  }
  EXPECT_EQ(count_lines(log, "UNKNOWN"), 0);
}

TEST(Xboard, MalformedClockCommandsAreRefusedAndChangeNothing) {
  XBOARD xb;
  for (const std::string line : {"level 40 5", "level 40 x 0", "st", "st -1", "sd", "sd two"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(xb.reply_to({line}), "Error (bad arguments): " + line.substr(0, line.find(' ')));
  }
  // time and otim never had a reply, and a malformed one still has none.
  xb.expect_silent({"time 1.5", "otim", "time", "otim -x"});
  // No clock was set: the engine still searches to its full depth.
  BOARD board = start_board();
  expect_engine_move(board, xb.reply_to({"new", "go"}));
  xb.expect_silent({});
  const std::vector<std::string> log = xb.log();
  EXPECT_EQ(after_prefix(log, "rpt: ").size(), 1u);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("\tdep 3\t") != std::string::npos; }),
            1);
}

TEST(Xboard, PingIsAnsweredWhenEveryEarlierLineIsDone) {
  XBOARD xb;
  EXPECT_EQ(xb.reply_to({"ping 12"}), "pong 12");  // before any game too
  // The engine's move comes first: the ping arrived while that move was still owed.
  BOARD board = start_board();
  ASSERT_TRUE(play(board, "e2e4"));
  expect_engine_move(board, xb.reply_to({"new", "e2e4", "ping 5"}));
  EXPECT_EQ(xb.reply_to({}), "pong 5");
  EXPECT_EQ(xb.reply_to({"force", "d2d4", "ping 6"}), "pong 6");
}

TEST(Xboard, SetboardStartsAGameFromThePosition) {
  struct CASE {
    std::string fen;
    std::string own_move;  // legal only in the position of fen
  };
  const CASE cases[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", "e8d7"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 12 40", "e1c1"},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", "d4e3"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.fen);
    XBOARD xb;
    // Before the first "new" too, and after a game that left a history behind.
    xb.expect_silent({"force", "setboard " + c.fen, c.own_move, "undo", "undo"});
    xb.expect_silent({"new", "e2e4", "setboard " + c.fen});
    BOARD board;
    std::string rest;
    ASSERT_TRUE(board.read_fen(c.fen, rest));
    expect_engine_move(board, xb.reply_to({"go"}));
    xb.expect_silent({});

    const std::vector<std::string> log = xb.log();
    const std::vector<std::string> set = after_prefix(log, "setboard: ");
    EXPECT_EQ(set, (std::vector<std::string>{"", ""}));
    const auto at = std::find(log.begin(), log.end(), "setboard: ");
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(c.fen.compare(0, (at + 1)->size(), *(at + 1)), 0) << *(at + 1);
    // The history starts at the set-up position: the second undo finds nothing.
    EXPECT_EQ(count_lines(log, "UNDO: nothing to undo"), 1);
    // The table of reached positions starts again with each set-up.
    const std::vector<std::string> rpt = after_prefix(log, "rpt: ");
    ASSERT_FALSE(rpt.empty());
    EXPECT_EQ(rpt.back().substr(0, 2), "1 ");
  }
}

TEST(Xboard, ABadSetboardIsRefusedAndChangesNothing) {
  const std::string bad[] = {
      "",
      "garbage",
      "8/8/8/8/8/8/8/8 w - - 0 1",                                   // no kings
      "4k3/8/8/8/8/8/8/K3K3 w - - 0 1",                              // two white kings
      "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                             // the side not to move in check
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",   // no side to move
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // nine rows
  };
  for (const std::string& fen : bad) {
    SCOPED_TRACE(fen);
    XBOARD xb;
    EXPECT_EQ(xb.reply_to({"setboard " + fen}), "tellusererror Illegal position");
    EXPECT_EQ(xb.reply_to({"e2e4"}), "Illegal move (no position): e2e4");  // still no position
    xb.expect_silent({"new", "force", "e2e4"});
    EXPECT_EQ(xb.reply_to({"setboard " + fen}), "tellusererror Illegal position");
    // Black is still to move after e2e4, and the history still holds the start position.
    xb.expect_silent({"e7e5", "undo", "undo", "undo"});
    const std::vector<std::string> log = xb.log();
    EXPECT_EQ(count_lines(log, "setboard: illegal position"), 2);
    EXPECT_EQ(after_prefix(log, "UNDO: ").back(), "nothing to undo");
    EXPECT_EQ(after_prefix(log, "UNDO: ").at(1), START);
    EXPECT_EQ(after_prefix(log, "opponent move made: ").size(), 2u);
  }
}

TEST(Xboard, RemoveTakesBackTwoHalfMoves) {
  XBOARD xb;
  EXPECT_EQ(xb.reply_to({"remove"}), "Error (no position): remove");
  xb.expect_silent({"new", "force", "e2e4", "e7e5", "g1f3", "remove"});
  // One half-move left: remove takes it and finds nothing more.
  xb.expect_silent({"remove"});
  EXPECT_EQ(after_prefix(xb.log(), "UNDO: "),
            (std::vector<std::string>{"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 ",
                                      "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 ", START,
                                      "nothing to undo"}));
  // After the engine's answer, remove gives the opponent the same move again.
  BOARD board = start_board();
  ASSERT_TRUE(play(board, "d2d4"));
  const std::string first = xb.reply_to({"playother", "d2d4"});
  expect_engine_move(board, first);
  EXPECT_EQ(xb.reply_to({"remove", "d2d4"}), first);
}

TEST(Xboard, ResultEndsTheGameInForceMode) {
  XBOARD xb;
  xb.expect_silent({"new", "result 1-0 {White resigns}", "e2e4", "e7e5"});
  BOARD board = start_board();
  ASSERT_TRUE(play(board, "e2e4"));
  ASSERT_TRUE(play(board, "e7e5"));
  expect_engine_move(board, xb.reply_to({"go"}));
  xb.expect_silent({});
  EXPECT_EQ(count_lines(xb.log(), "UNKNOWN"), 0);
}

TEST(Xboard, ThinkingLinesGiveCentipawnsCentisecondsAndMateDistances) {
  struct CASE {
    std::int32_t score;
    int mate;
    std::string expected;
  };
  const CASE cases[] = {
      {128, 0, "5 100 12 3456 e2e4 e7e5"},
      {-64, 0, "5 -50 12 3456 e2e4 e7e5"},
      {-1, 0, "5 0 12 3456 e2e4 e7e5"},
      {SCORE::MAX, 3, "5 100003 12 3456 e2e4 e7e5"},
      {SCORE::MIN, -2, "5 -100002 12 3456 e2e4 e7e5"},
      // A mate is shown as one whatever the score says.
      {-16383, -3, "5 -100003 12 3456 e2e4 e7e5"},
      {250, 1, "5 100001 12 3456 e2e4 e7e5"},
  };
  BOARD board = start_board();
  const MOVE_MAKER legal(board);
  SEARCH_REPORT report;
  report.m_depth = 5;
  report.m_nodes = 3456;
  report.m_elapsed_ms = 129;
  report.m_pv_length = 2;
  report.m_pv[0] = read_coordinate_move(board, legal, "e2e4");
  ASSERT_TRUE(play(board, "e2e4"));
  report.m_pv[1] = read_coordinate_move(board, MOVE_MAKER(board), "e7e5");
  for (const CASE& c : cases) {
    report.m_score = c.score;
    report.m_mate = c.mate;
    EXPECT_EQ(CLI::thinking_line(report), c.expected);
  }
  // A score in an engine's own scale is shown in centipawns.
  report.m_units_per_pawn = 100;
  report.m_score = 250;
  report.m_mate = 0;
  EXPECT_EQ(CLI::thinking_line(report), "5 250 12 3456 e2e4 e7e5");
}

}  // namespace

namespace {

// The replies up to and including the next "move " line (or the end of output); empty when
// no move arrives within timeout_ms.
std::vector<std::string> replies_through_move(XBOARD& xb, int timeout_ms = 60000) {
  std::vector<std::string> replies;
  std::string line;
  while (xb.engine.read_line(line, timeout_ms)) {
    replies.push_back(line);
    if (line.compare(0, 5, "move ") == 0) return replies;
  }
  return {};
}

// Replies up to and including `last`, which must arrive; the others must be thinking lines.
std::vector<std::string> thinking_through(XBOARD& xb, const std::string& last) {
  std::vector<std::string> thinking;
  std::string line;
  while (xb.engine.read_line(line)) {
    if (line == last) return thinking;
    thinking.push_back(line);
  }
  ADD_FAILURE() << "no " << last;
  return thinking;
}

// Checks a thinking line "PLY SCORE TIME NODES PV" whose PV is legal from board; returns its ply.
int check_thinking_line(const BOARD& board, const std::string& line) {
  std::istringstream in(line);
  long ply = -1, score = 0, time = -1, nodes = -1;
  in >> ply >> score >> time >> nodes;
  EXPECT_TRUE(in && ply >= 2 && time >= 0 && nodes >= 0) << line;
  BOARD b = board;
  std::string move;
  int moves = 0;
  while (in >> move) {
    EXPECT_TRUE(play(b, move)) << move << " of " << line;
    ++moves;
  }
  EXPECT_GT(moves, 0) << line;
  return static_cast<int>(ply);
}

// The moves of a thinking line.
std::vector<std::string> pv_of(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  for (int i = 0; i < 4; ++i) in >> word;
  std::vector<std::string> moves;
  while (in >> word) moves.push_back(word);
  return moves;
}

// The deepest "dep N" line of the transcript.
int deepest_iteration(const std::vector<std::string>& log) {
  int deepest = 0;
  for (const std::string& line : log) {
    const std::size_t at = line.find("\tdep ");
    if (at != std::string::npos) deepest = std::max(deepest, std::atoi(line.c_str() + at + 5));
  }
  return deepest;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first engine move of a depth-20 search from the start position, made after a line sent at
// `sent` cut it short: a legal move, in a time that only allows for a loaded machine, and the
// search far from its cap.
void expect_cut_short_first_move(XBOARD& xb, std::chrono::steady_clock::time_point sent) {
  const std::vector<std::string> replies = replies_through_move(xb, 20000);
  ASSERT_FALSE(replies.empty());
  EXPECT_LT(seconds_since(sent), 10.0);
  BOARD board = start_board();
  expect_engine_move(board, replies.back());
  xb.expect_silent({});
  EXPECT_LT(deepest_iteration(xb.log()), 20);
}

TEST(Xboard, PostShowsEachIterationBeforeTheMoveAndNopostEndsIt) {
  XBOARD xb;
  BOARD board = start_board();
  ASSERT_TRUE(xb.engine.send_all({"new", "post", "go"}));
  std::vector<std::string> replies = replies_through_move(xb);
  ASSERT_GE(replies.size(), 2u);
  const std::string move = replies.back();
  replies.pop_back();
  int last_ply = 0;
  for (const std::string& line : replies) {
    const int ply = check_thinking_line(board, line);
    EXPECT_EQ(ply, last_ply == 0 ? ply : last_ply + 1) << line;  // one line per completed iteration
    last_ply = ply;
  }
  // The last line is the completed deepest iteration, and its line starts with the move played.
  EXPECT_EQ(last_ply, 3);
  EXPECT_EQ(pv_of(replies.back()).at(0), move.substr(5));
  expect_engine_move(board, move);

  // nopost: the answer to the next move is the move line alone.
  const std::string answer_to = pick_and_play(board);
  expect_engine_move(board, xb.reply_to({"nopost", answer_to}));
  xb.expect_silent({});
}

TEST(Xboard, MoveNowResultAndQuitAreHeardWhileTheEngineThinks) {
  // Depth 20 from the start position takes far longer than any bound below.
  {
    XBOARD xb("20");
    ASSERT_TRUE(xb.engine.send_all({"new", "post", "go"}));
    std::string first;
    ASSERT_TRUE(xb.engine.read_line(first));  // the search is under way
    const auto sent = std::chrono::steady_clock::now();
    // Lines that need no wait for the move do not keep "?" waiting either.
    ASSERT_TRUE(xb.engine.send_all({"nopost", "easy", "?"}));
    expect_cut_short_first_move(xb, sent);
  }
  {
    // result: the engine stops without a move and stays in force mode.
    XBOARD xb("20");
    ASSERT_TRUE(xb.engine.send_all({"new", "go"}));
    xb.expect_silent({"post", "result 1/2-1/2 {Draw agreed}", "e2e4"});
    EXPECT_EQ(after_prefix(xb.log(), "My move: ").size(), 0u);
    EXPECT_EQ(after_prefix(xb.log(), "opponent move made: "), std::vector<std::string>{"e2e4"});
  }
  for (const std::string word : {"quit", "exit"}) {
    SCOPED_TRACE(word);
    XBOARD xb("20");
    ASSERT_TRUE(xb.engine.send_all({"new", "go", word}));
    EXPECT_TRUE(xb.engine.read_to_end(20000).empty());
    EXPECT_EQ(xb.engine.wait_exit(20000), 0);
  }
}

TEST(Xboard, TheClockBoundsTheSearchAndAGenerousOneChangesNoMove) {
  {
    // Two seconds for the game: the first move takes a small share of them (the level replaces the
    // time per move of an earlier st).
    XBOARD xb("20");
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(xb.engine.send_all({"new", "st 30", "level 0 0:02 0", "time 200", "otim 200", "go"}));
    expect_cut_short_first_move(xb, sent);
  }
  {
    // st: at most a second a move.
    XBOARD xb("20");
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(xb.engine.send_all({"new", "st 1", "go"}));
    expect_cut_short_first_move(xb, sent);
  }
  {
    // sd lowers the depth cap until the next "new".
    XBOARD xb;
    ASSERT_TRUE(xb.engine.send_all({"new", "sd 2", "go"}));
    ASSERT_FALSE(replies_through_move(xb).empty());
    xb.expect_silent({});
    EXPECT_EQ(deepest_iteration(xb.log()), 2);
    ASSERT_TRUE(xb.engine.send_all({"new", "go"}));
    ASSERT_FALSE(replies_through_move(xb).empty());
    xb.expect_silent({});
    EXPECT_EQ(deepest_iteration(xb.log()), 3);
  }
  // An hour for the game: the engine plays the moves it plays without a clock.
  std::vector<std::string> games[2];
  for (int clock = 0; clock < 2; ++clock) {
    XBOARD xb;
    BOARD board = start_board();
    if (clock == 1) xb.expect_silent({"level 40 60 0", "new", "time 360000", "otim 360000"});
    std::string reply = clock == 1 ? xb.reply_to({"go"}) : xb.reply_to({"new", "go"});
    for (int round = 0; round < 6 && reply.compare(0, 5, "move ") == 0; ++round) {
      games[clock].push_back(reply);
      expect_engine_move(board, reply);
      const std::string answer = pick_and_play(board);
      if (clock == 1) {
        ASSERT_TRUE(xb.engine.send_all({"time 350000", "otim 350000"}));
      }
      reply = xb.reply_to({answer});
    }
  }
  EXPECT_EQ(games[0].size(), 6u);
  EXPECT_EQ(games[0], games[1]);
}

TEST(Xboard, AnalysisFollowsThePositionUntilExit) {
  XBOARD xb;
  BOARD board = start_board();
  ASSERT_TRUE(xb.engine.send_all({"new", "analyze", "ping 1"}));
  thinking_through(xb, "pong 1");
  // A thinking line of the start position arrives although the depth cap is 3: analysis has none.
  std::string line;
  ASSERT_TRUE(xb.engine.read_line(line));
  check_thinking_line(board, line);
  // After a move (and ".") the lines think on the new position; the pong marks where they start.
  ASSERT_TRUE(play(board, "e2e4"));
  ASSERT_TRUE(xb.engine.send_all({"e2e4", ".", "ping 2"}));
  thinking_through(xb, "pong 2");
  ASSERT_TRUE(xb.engine.read_line(line));
  check_thinking_line(board, line);
  // undo and new go back to the start position.
  for (const std::string back : {"undo", "new"}) {
    SCOPED_TRACE(back);
    if (back == "new") {
      ASSERT_TRUE(xb.engine.send_all({"d2d4", "ping 3"}));
      thinking_through(xb, "pong 3");
    }
    ASSERT_TRUE(xb.engine.send_all({back, "ping 4"}));
    thinking_through(xb, "pong 4");
    ASSERT_TRUE(xb.engine.read_line(line));
    check_thinking_line(start_board(), line);
  }
  // exit ends the analysis without a move; the engine is back in the game, where it is not on move.
  ASSERT_TRUE(xb.engine.send_all({"exit", "ping 5"}));
  for (const std::string& l : thinking_through(xb, "pong 5")) EXPECT_NE(l.compare(0, 5, "move "), 0) << l;
  xb.expect_silent({});
  EXPECT_TRUE(after_prefix(xb.log(), "My move: ").empty());

  XBOARD none;
  EXPECT_EQ(none.reply_to({"analyze"}), "Error (no position): analyze");
  // A mated position has nothing to analyse: no thinking, and exit still ends the analysis.
  none.expect_silent({"setboard 4k3/8/8/8/8/8/5PPP/3r2K1 w - - 0 1", "analyze", "exit"});
}

// A mate the variation does not reach is still shown as one: White is mated at depth 8 here, and
// the line of that iteration is a single move.
TEST(Xboard, AMateScoreIsShownAsAMateWhateverTheVariation) {
  XBOARD xb("25");
  ASSERT_TRUE(xb.engine.send_all(
      {"new", "force", "setboard 2k4r/ppp2ppp/8/2b2q2/3r2b1/1P4P1/PBP4P/RQ3BKR w - - 0 18", "post", "sd 8", "go"}));
  const std::vector<std::string> replies = replies_through_move(xb);
  ASSERT_GE(replies.size(), 2u);
  std::istringstream last(replies[replies.size() - 2]);
  long ply = 0, score = 0;
  last >> ply >> score;
  EXPECT_EQ(ply, 8) << replies[replies.size() - 2];
  EXPECT_LE(score, -100001) << replies[replies.size() - 2];
}

// A search that cannot end by itself within any bound below: 30 s a move, depth 25, no book.
struct THINKING {
  XBOARD xb{"25"};
  BOARD board = start_board();
  // The engine thinks on its answer to e2e4 (or on White's first move with go).
  explicit THINKING(const std::string& start = "e2e4") {
    EXPECT_TRUE(xb.engine.send_all({"new", "st 30", start}));
    if (start == "e2e4") {
      EXPECT_TRUE(play(board, "e2e4"));
    }
  }
  // The next reply, which must come within a bound that only allows for a loaded machine.
  std::string next_reply() {
    std::string line;
    if (!xb.engine.read_line(line, 15000)) return "(no reply)";
    return line;
  }
};

// A line that takes the game elsewhere drops the engine's search without a move, and then acts on
// the game as it was before the search: no stale move comes later.
TEST(Xboard, ForceNewSetboardUndoAndRemoveDropTheSearch) {
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
  struct CASE {
    std::vector<std::string> lines;
    std::string last_opponent_move;  // "": none after e2e4
    std::string undone;              // the last "UNDO: " position, "" for none
  };
  const CASE cases[] = {
      {{"force", "undo", "d2d4"}, "d2d4", START},
      {{"force"}, "", ""},
      {{"new", "force", "d2d4"}, "d2d4", ""},
      {{"setboard " + fen, "force", "e2e4"}, "e2e4", ""},
      {{"undo", "force"}, "", START},
      {{"remove", "force", "d2d4"}, "d2d4", START},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.lines.front());
    THINKING t;
    std::vector<std::string> lines = c.lines;
    lines.push_back("ping 9");
    ASSERT_TRUE(t.xb.engine.send_all(lines));
    EXPECT_EQ(t.next_reply(), "pong 9");
    t.xb.engine.close_input();
    EXPECT_TRUE(t.xb.engine.read_to_end(15000).empty());
    EXPECT_EQ(t.xb.engine.wait_exit(15000), 0);
    const std::vector<std::string> log = t.xb.log();
    EXPECT_TRUE(after_prefix(log, "My move: ").empty());
    EXPECT_EQ(after_prefix(log, "search dropped for: "), std::vector<std::string>{c.lines.front()});
    const std::vector<std::string> opponent = after_prefix(log, "opponent move made: ");
    ASSERT_FALSE(opponent.empty());
    EXPECT_EQ(opponent.back(), c.last_opponent_move.empty() ? "e2e4" : c.last_opponent_move);
    const std::vector<std::string> undone = after_prefix(log, "UNDO: ");
    EXPECT_EQ(undone.empty() ? "" : undone.front(), c.undone);
  }
  {
    // remove and the same move again: one answer, to the new search.
    THINKING t;
    ASSERT_TRUE(t.xb.engine.send_all({"remove", "e2e4", "?"}));
    expect_engine_move(t.board, t.next_reply());
    t.xb.expect_silent({});
    EXPECT_EQ(after_prefix(t.xb.log(), "My move: ").size(), 1u);
  }
  {
    // Behind a line that waits for the move, force waits too: the move, the pong, then force mode.
    THINKING t;
    ASSERT_TRUE(t.xb.engine.send_all({"ping 1", "force", "?"}));
    expect_engine_move(t.board, t.next_reply());
    EXPECT_EQ(t.next_reply(), "pong 1");
    t.xb.expect_silent({pick_and_play(t.board)});
    EXPECT_TRUE(after_prefix(t.xb.log(), "search dropped for: ").empty());
  }
}

// "?", "result" and the quit commands act at once behind lines that wait for the move.
TEST(Xboard, MoveNowResultAndQuitActBehindWaitingLines) {
  {
    THINKING t;
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.xb.engine.send_all({"ping 7", "time 1000", "?"}));
    expect_engine_move(t.board, t.next_reply());
    EXPECT_EQ(t.next_reply(), "pong 7");
    EXPECT_LT(seconds_since(sent), 10.0);
    t.xb.expect_silent({});
  }
  {
    THINKING t;
    ASSERT_TRUE(t.xb.engine.send_all({"ping 5", "result 1-0", "ping 6"}));
    EXPECT_EQ(t.next_reply(), "pong 5");
    EXPECT_EQ(t.next_reply(), "pong 6");
    t.xb.expect_silent({"e7e5"});  // force mode after the result
    const std::vector<std::string> log = t.xb.log();
    EXPECT_TRUE(after_prefix(log, "My move: ").empty());
    EXPECT_EQ(after_prefix(log, "search dropped for: "), std::vector<std::string>{"result 1-0"});
  }
  {
    // go, then result behind a waiting line: the result still ends the search go started.
    THINKING t("go");
    ASSERT_TRUE(t.xb.engine.send_all({"ping 2", "go", "result 0-1", "ping 3"}));
    EXPECT_EQ(t.next_reply(), "pong 2");
    EXPECT_EQ(t.next_reply(), "pong 3");
    EXPECT_TRUE(after_prefix(t.xb.log(), "My move: ").empty());
  }
  for (const std::string word : {"quit", "q", "exit"}) {
    SCOPED_TRACE(word);
    THINKING t;
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.xb.engine.send_all({"ping 1", "e7e5", word}));
    for (const std::string& line : t.xb.engine.read_to_end(15000)) {
      EXPECT_NE(line.compare(0, 5, "move "), 0) << line;
    }
    EXPECT_EQ(t.xb.engine.wait_exit(15000), 0);
    EXPECT_LT(seconds_since(sent), 10.0);
  }
}

// The end of input still waits for the classic engine's move in progress (the full engine's is
// cut short: FullStop); quit after a finished search joins its thread (a thread sanitizer build
// reports a thread left unjoined).
TEST(Xboard, EndOfInputMakesTheMoveAndQuitJoinsTheSearchThread) {
  {
    // A second a move at depth 25: the search runs on well after the input has ended.
    XBOARD xb("25");
    BOARD board = start_board();
    ASSERT_TRUE(play(board, "e2e4"));
    ASSERT_TRUE(xb.engine.send_all({"new", "st 1", "e2e4", "ping 1"}));
    xb.engine.close_input();
    const std::vector<std::string> replies = xb.engine.read_to_end(15000);
    ASSERT_EQ(replies.size(), 2u);
    expect_engine_move(board, replies[0]);
    EXPECT_EQ(replies[1], "pong 1");
    EXPECT_EQ(xb.engine.wait_exit(), 0);
  }
  XBOARD xb;
  BOARD board = start_board();
  expect_engine_move(board, xb.reply_to({"new", "go"}));
  ASSERT_TRUE(xb.engine.send("quit"));
  EXPECT_TRUE(xb.engine.read_to_end().empty());
  EXPECT_EQ(xb.engine.wait_exit(), 0);
}

}  // namespace
