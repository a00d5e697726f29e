// The xboard front end, driven through pipes as a GUI drives it: protocol replies on standard
// output, the transcript in the debug file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "engine_process.h"
#include "engine_session.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"

namespace {

const std::string FEATURES = "feature playother=1 colors=0 done=1 sigint=0 sigterm=0";
const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";

// An engine in xboard mode with its debug file in a scratch directory; small depths keep every
// search short.
struct XBOARD {
  SCRATCH_DIR dir;
  std::string debug_file = dir.path() + "/debug.txt";
  ENGINE_SESSION engine{{"--seed", "7", "--max_depth", "3", "--debug_file", debug_file}};

  std::vector<std::string> log() const { return split_lines(read_text_file(debug_file)); }

  // Sends the lines, then "protover 2", and expects the feature line as the next reply: the
  // engine has then handled every line and answered none of them.
  void expect_silent(const std::vector<std::string>& lines) {
    ASSERT_TRUE(engine.send_all(lines));
    ASSERT_TRUE(engine.send("protover 2"));
    std::string reply;
    ASSERT_TRUE(engine.read_line(reply));
    EXPECT_EQ(reply, FEATURES);
  }

  // Sends the lines and returns the next reply.
  std::string reply_to(const std::vector<std::string>& lines) {
    std::string reply;
    if (!engine.send_all(lines) || !engine.read_line(reply)) return "(no reply)";
    return reply;
  }
};

// Log lines that start with prefix, with the prefix removed.
std::vector<std::string> after_prefix(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : log)
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

long count_lines(const std::vector<std::string>& log, const std::string& line) {
  return std::count(log.begin(), log.end(), line);
}

BOARD start_board() {
  BOARD board;
  std::string rest;
  EXPECT_TRUE(board.read_fen(START_FEN, rest));
  return board;
}

// Plays the coordinate text on board; false when it names no legal move there.
bool play(BOARD& board, const std::string& text) {
  const MOVE_MAKER legal(board);
  const MOVE m = read_coordinate_move(board, legal, text);
  if (m.empty()) return false;
  board = legal.board(legal.index_of(m));
  return true;
}

// The text of an engine move reply, checked against (and played on) board.
void expect_engine_move(BOARD& board, const std::string& reply) {
  ASSERT_EQ(reply.compare(0, 5, "move "), 0) << reply;
  EXPECT_TRUE(play(board, reply.substr(5))) << reply << " in " << board.fen();
}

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
      {"  level 40 5 0", "***level --- 40 5 0", "UNKNOWN"},
      {"result 1-0 {White mates}", "***result --- 1-0 {White mates}", "UNKNOWN"},
      {"accepted playother", "***accepted --- playother", "UNKNOWN"},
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

TEST(Xboard, ProtoverWritesExactlyTheFeatureLine) {
  for (const std::string line : {"protover 2", "protover"}) {
    SCOPED_TRACE(line);
    XBOARD xb;
    ASSERT_TRUE(xb.engine.send(line));
    xb.engine.close_input();
    EXPECT_EQ(xb.engine.read_to_end(), std::vector<std::string>{FEATURES});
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

TEST(Xboard, MoveLimitCountsTheCurrentGameOnly) {
  const std::string shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<std::string> moves;
  for (int i = 0; i < 501; ++i) moves.push_back(shuffle[i % 4]);
  XBOARD xb;
  // A first game of 500 half-moves, then a new game: its history starts empty.
  xb.expect_silent({"new", "force"});
  xb.expect_silent(std::vector<std::string>(moves.begin(), moves.end() - 1));
  xb.expect_silent({"new", "undo"});
  // 501 saved positions are still allowed, and listed commands are still served.
  xb.expect_silent(moves);
  xb.engine.send_all({"g8f6", "protover 2"});
  EXPECT_TRUE(xb.engine.read_to_end().empty());
  EXPECT_EQ(xb.engine.wait_exit(), 0);

  const std::vector<std::string> log = xb.log();
  EXPECT_EQ(after_prefix(log, "opponent move made: ").size(), 1001u);
  EXPECT_EQ(count_lines(log, "UNDO: nothing to undo"), 1);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "***g8f6 --- ");
  EXPECT_EQ(log.back(), "too many moves");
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
