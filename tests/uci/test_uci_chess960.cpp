// The UCI front end's perft and Chess960: "go perft" on the search thread, the UCI_Chess960
// option's castling notation and FEN forms as the tournament runners send them, and both engines
// playing Chess960 positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movegen/move_maker.h"
#include "notation/coordinate.h"
#include "tests/uci_test_util.h"

namespace {

// The legal moves of a Chess960 FEN as the engine writes them with UCI_Chess960 on, sorted.
std::vector<std::string> legal_960(const std::string& fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest, true)) << fen;
  const MOVE_MAKER legal(b);
  std::vector<std::string> out;
  for (unsigned i = 0; i < legal.m_count; ++i) out.push_back(coordinate_text(b, legal.m_moves[i], true));
  return sorted(out);
}

// The lines of a go perft line up to its total (isready is answered at once: it counts on the
// search thread).
std::vector<std::string> perft(UCI_ENGINE& uci, const std::vector<std::string>& lines) {
  EXPECT_TRUE(uci.engine.send_all(lines));
  return uci.read_until("Nodes searched");
}

TEST(Uci, PerftOneLineARootMoveThenTheTotal) {
  UCI_ENGINE uci;
  const std::vector<std::string> lines = perft(uci, {"position startpos moves e2e4", "go perft 2"});
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "b8a6: 30");
  EXPECT_EQ(lines[12], "e7e6: 30");
  EXPECT_EQ(lines[20], "");
  EXPECT_EQ(lines[21], "Nodes searched: 600");
  // Chess960 castling at the root, as the king taking its rook; published count (depth 3).
  const std::vector<std::string> c960 = perft(uci,
      {"setoption name UCI_Chess960 value true",
       "position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "go perft 3"});
  ASSERT_FALSE(c960.empty());
  EXPECT_EQ(c960.back(), "Nodes searched: 12189");
  const std::vector<std::string> castled = perft(uci, {"position fen 4k3/8/8/8/8/8/8/RK5R w HA - 0 1", "go perft 1"});
  EXPECT_NE(std::find(castled.begin(), castled.end(), "b1a1: 1"), castled.end());
  EXPECT_NE(std::find(castled.begin(), castled.end(), "b1h1: 1"), castled.end());
  // A depth out of range counts nothing.
  const std::vector<std::string> bad = uci.exchange({"go perft 0", "go perft x"});
  ASSERT_EQ(bad.size(), 2u);
  EXPECT_TRUE(starts_with(bad[0], "info string go perft needs a depth")) << bad[0];
}

TEST(Uci, PerftRunsOnTheSearchThreadAndStopEndsItWithoutATotal) {
  for (const char* end : {"stop", "quit", ""}) {
    UCI_ENGINE uci;
    ASSERT_TRUE(uci.engine.send("go perft 9"));
    // Answered while counting.
    EXPECT_EQ(uci.exchange({}).size(), 0u) << "nothing counted yet at depth 9";
    std::vector<std::string> rest;
    if (std::string(end) == "stop") {
      rest = uci.exchange({"stop"});
      ASSERT_TRUE(uci.engine.send("quit"));
      EXPECT_EQ(uci.engine.wait_exit(), 0);
    } else {
      if (*end) ASSERT_TRUE(uci.engine.send(end));
      else uci.engine.close_input();
      rest = uci.engine.read_to_end();
      EXPECT_EQ(uci.engine.wait_exit(), 0) << end;
    }
    EXPECT_EQ(count_prefix(rest, "Nodes searched"), 0) << end;
    EXPECT_EQ(count_prefix(rest, "bestmove"), 0) << end;
  }
}

TEST(Uci, Chess960CastlingNotationFollowsTheOption) {
  const std::string italian = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";
  UCI_ENGINE uci;
  {
    const std::vector<std::string> handshake = (uci.engine.send("uci"), uci.read_until("uciok"));
    EXPECT_NE(std::find(handshake.begin(), handshake.end(), "option name UCI_Chess960 type check default false"),
              handshake.end());
  }
  // Off: e1g1 as always; the king taking its rook is no move.
  EXPECT_EQ(uci.exchange({italian + " e1g1"}), std::vector<std::string>{});
  EXPECT_EQ(uci.exchange({italian + " e1h1"}).size(), 1u);
  std::vector<std::string> moves = uci.exchange({italian, "legalmoves"});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NE(moves[0].find(" e1g1"), std::string::npos);
  // On: only the king taking its rook, from the standard start too.
  EXPECT_EQ(uci.exchange({"setoption name UCI_Chess960 value true", italian + " e1h1"}), std::vector<std::string>{});
  const std::vector<std::string> refused = uci.exchange({italian + " e1g1"});
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_TRUE(starts_with(refused[0], "info string illegal move e1g1")) << refused[0];
  moves = uci.exchange({italian, "legalmoves"});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NE(moves[0].find(" e1h1"), std::string::npos);
  EXPECT_EQ(moves[0].find(" e1g1"), std::string::npos);
  // The strings the runners send: Shredder-FEN, HAha even for the standard arrangement.
  EXPECT_EQ(uci.exchange({"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1 moves e2e4"}),
            std::vector<std::string>{});
  const std::string frc = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1";
  EXPECT_EQ(uci.exchange({"position fen " + frc}), std::vector<std::string>{});
  EXPECT_EQ(uci.legal_moves(), legal_960(frc));
  // Off again: rights standard chess cannot hold make the FEN invalid; HAha still reads.
  const std::vector<std::string> off = uci.exchange({"setoption name UCI_Chess960 value false", "position fen " + frc});
  ASSERT_EQ(off.size(), 1u);
  EXPECT_TRUE(starts_with(off[0], "info string invalid FEN")) << off[0];
  EXPECT_EQ(uci.exchange({"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1 moves e2e4"}),
            std::vector<std::string>{});
  EXPECT_EQ(uci.exchange({"setoption name UCI_Chess960 value maybe"}).size(), 1u);
}

TEST(Uci, Chess960BothEnginesPlayIt) {
  // Castling is legal for both sides (the king on b1 with rooks on a1 and c1 among others).
  const std::string fen = "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBQNN w CAca - 0 1";
  const std::string castling = "position fen r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
  for (const bool classic : {true, false}) {
    UCI_ENGINE uci({"--max_depth", "4", "uci"}, classic);
    uci.exchange({"setoption name UCI_Chess960 value true", "position fen " + fen});
    const std::vector<std::string> lines = uci.search(classic ? "go depth 3" : "go nodes 20000");
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> best = words_of(lines.back());
    ASSERT_GE(best.size(), 2u);
    const std::vector<std::string> legal = legal_960(fen);
    EXPECT_NE(std::find(legal.begin(), legal.end(), best[1]), legal.end()) << lines.back();
    // A line that castles at once: written as the king taking its rook.
    uci.exchange({castling});
    const std::vector<std::string> pv = uci.search("go searchmoves e1h1 " + std::string(classic ? "depth 3" : "nodes 5000"));
    ASSERT_FALSE(pv.empty());
    EXPECT_TRUE(starts_with(pv.back(), "bestmove e1h1")) << pv.back();
  }
}

}  // namespace
