// Helpers of the xboard pipe tests: an engine session with its transcript, boards the tests play
// along, and searches through the transcript.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/board.h"
#include "engine_process.h"
#include "engine_session.h"
#include "movegen/move_maker.h"
#include "notation/coordinate.h"

// protover's two lines: the first holds the negotiation open, the original second one ends it.
inline const std::string FEATURES_FIRST = "feature done=0 myname=\"Zelkora\" ping=1 setboard=1 analyze=1";
inline const std::string FEATURES = "feature playother=1 colors=0 done=1 sigint=0 sigterm=0";
inline const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";

// An engine in xboard mode with its debug file in a scratch directory; the small default depth
// keeps every search short.
struct XBOARD {
  SCRATCH_DIR dir;
  std::string debug_file = dir.path() + "/debug.txt";
  ENGINE_SESSION engine;

  explicit XBOARD(const std::string& max_depth = "3")
      : engine({"--seed", "7", "--max_depth", max_depth, "--debug_file", debug_file}) {}

  std::vector<std::string> log() const { return split_lines(read_text_file(debug_file)); }

  // Sends the lines, then "protover 2", and expects the feature lines as the next replies: the
  // engine has then handled every line and answered none of them.
  void expect_silent(const std::vector<std::string>& lines) {
    ASSERT_TRUE(engine.send_all(lines));
    ASSERT_TRUE(engine.send("protover 2"));
    std::string reply;
    ASSERT_TRUE(engine.read_line(reply));
    EXPECT_EQ(reply, FEATURES_FIRST);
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
inline std::vector<std::string> after_prefix(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : log)
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

inline long count_lines(const std::vector<std::string>& log, const std::string& line) {
  return std::count(log.begin(), log.end(), line);
}

inline BOARD start_board() {
  BOARD board;
  std::string rest;
  EXPECT_TRUE(board.read_fen(START_FEN, rest));
  return board;
}

// Plays the coordinate text on board; false when it names no legal move there.
inline bool play(BOARD& board, const std::string& text) {
  const MOVE_MAKER legal(board);
  const MOVE m = read_coordinate_move(board, legal, text);
  if (m.empty()) return false;
  board = legal.board(legal.index_of(m));
  return true;
}

// The text of an engine move reply, checked against (and played on) board.
inline void expect_engine_move(BOARD& board, const std::string& reply) {
  ASSERT_EQ(reply.compare(0, 5, "move "), 0) << reply;
  EXPECT_TRUE(play(board, reply.substr(5))) << reply << " in " << board.fen();
}

