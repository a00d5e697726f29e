// The UCI front end, driven through pipes as an interface drives it. Every exchange ends with
// "isready": the engine answers it only after the lines before it, so the lines read up to
// "readyok" are exactly the replies to them (and a second bestmove would show up there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "notation/coordinate.h"
#include "tests/board_test_util.h"
#include "tests/engine_process.h"
#include "tests/engine_session.h"
#include "tests/uci_test_util.h"

namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> expected_moves(const std::string& fen) { return sorted(legal_moves(board_of(fen))); }

// The move of a "bestmove" line, which must be legal in fen.
std::string expect_legal_bestmove(const std::string& line, const std::string& fen) {
  const std::vector<std::string> words = words_of(line);
  EXPECT_GE(words.size(), 2u) << line;
  if (words.size() < 2) return "";
  EXPECT_EQ(words[0], "bestmove");
  const std::vector<std::string> legal = expected_moves(fen);
  EXPECT_NE(std::find(legal.begin(), legal.end(), words[1]), legal.end()) << line << " in " << fen;
  return words[1];
}

// The "depth" value of the last info line with one.
int last_info_depth(const std::vector<std::string>& lines) {
  int depth = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> w = words_of(line);
    if (w.size() > 2 && w[0] == "info" && w[1] == "depth") depth = std::stoi(w[2]);
  }
  return depth;
}

// Whether the coordinate moves, played one after another from fen, are each legal where played.
bool is_legal_line(const std::string& fen, const std::vector<std::string>& moves) {
  BOARD b = board_of(fen);
  for (const std::string& text : moves) {
    MOVE m = MOVE();
    if (!parse_coordinate_text(text, b.m_color == D, m)) return false;
    const MOVE_MAKER legal(b);
    const unsigned k = legal.index_of(m);
    if (k == legal.m_count) return false;
    b = legal.board(k);
  }
  return true;
}

// The words of an info line after "pv".
std::vector<std::string> pv_of(const std::string& line) {
  const std::vector<std::string> w = words_of(line);
  const auto at = std::find(w.begin(), w.end(), "pv");
  return at == w.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, w.end());
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST(Uci, HandshakeAndFirstLineHandOver) {
  const std::vector<std::string> options = {
      "option name MinDepth type spin default 3 min 2 max 25",
      "option name MaxDepth type spin default 4 min 2 max 25",
      "option name OwnBook type check default false",
      "option name BookFile type string default <empty>",
      "option name Engine type combo default full var full var classic",
      "option name Hash type spin default 64 min 1 max 65536",
      "option name Clear Hash type button",
      "option name Threads type spin default 1 min 1 max 256",
      "option name MultiPV type spin default 1 min 1 max 32",
      "option name EvalFile type string default <empty>",
      "option name Ponder type check default false",
      "option name Move Overhead type spin default 30 min 0 max 5000",
      "option name UCI_ShowWDL type check default false",
      "option name UCI_Chess960 type check default false",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 2850 min 1350 max 2850",
  };
  {
    SCRATCH_DIR dir;
    const std::string debug_file = dir.path() + "/uci.log";
    UCI_ENGINE uci({"--max_depth", "4", "--debug_file", debug_file, "uci"}, false);
    ASSERT_TRUE(uci.engine.send("uci"));
    const std::vector<std::string> lines = uci.read_until("uciok");
    ASSERT_EQ(lines.size(), options.size() + 3);
    EXPECT_EQ(lines[0], "id name Zelkora");
    EXPECT_TRUE(starts_with(lines[1], "id author ")) << lines[1];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 1), options);
    EXPECT_EQ(uci.exchange({}), std::vector<std::string>{});
    ASSERT_TRUE(uci.engine.send("quit"));
    EXPECT_EQ(uci.engine.wait_exit(), 0);
    // The debug file holds the transcript: every line read and written, in order.
    const std::vector<std::string> log = split_lines(read_text_file(debug_file));
    const std::size_t uciok = options.size() + 3;
    ASSERT_EQ(log.size(), uciok + 4);
    EXPECT_EQ(log[0], "> uci");
    EXPECT_EQ(log[1], "< id name Zelkora");
    EXPECT_EQ(log[uciok], "< uciok");
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(uciok) + 1, log.end()),
              (std::vector<std::string>{"> isready", "< readyok", "> quit"}));
  }
  // Without a command word a first line "uci" (blanks and a carriage return around it allowed)
  // starts the UCI front end; any other first line is the xboard mode's.
  for (const std::string first : {"uci", " uci \r"}) {
    UCI_ENGINE uci({"--max_depth", "4"}, false);
    ASSERT_TRUE(uci.engine.send(first));
    EXPECT_EQ(uci.read_until("uciok").size(), options.size() + 3) << first;
    EXPECT_EQ(uci.exchange({}), std::vector<std::string>{}) << first;
  }
  for (const std::string first : {"xboard", "ucinewgame", "uci x"}) {
    ENGINE_SESSION xboard({"--max_depth", "4"});
    ASSERT_TRUE(xboard.send_all({first, "protover 2"}));
    std::string reply;
    ASSERT_TRUE(xboard.read_line(reply));
    EXPECT_EQ(reply, "feature done=0 myname=\"Zelkora\" ping=1 setboard=1 analyze=1") << first;
    ASSERT_TRUE(xboard.read_line(reply));
    EXPECT_EQ(reply, "feature playother=1 colors=0 done=1 sigint=0 sigterm=0") << first;
  }
}

// Positions set by "position", checked by the engine's legal moves against those of the FEN the
// moves lead to: castling (played and lost), en passant (allowed and taken), promotions.
TEST(Uci, PositionPlaysCastlingEnPassantAndPromotion) {
  struct CASE {
    std::string position;
    std::string fen;
  };
  const CASE cases[] = {
      {"position startpos", START},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves h1h2 h8h7 h2h1 h7h8",
       "r3k2r/8/8/8/8/8/8/R3K2R w Qq - 4 3"},
      {"position startpos moves e2e4 a7a6 e4e5 d7d5", "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
      {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6", "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
      // A game that grows plays only its new moves; one that does not is set up afresh.
      {"position startpos moves e2e4 a7a6 e4e5", "rnbqkbnr/1ppppppp/p7/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"},
      {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6", "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 a7a6 e4e5",
       "rnbqkbnr/1ppppppp/p7/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"},
      {"position fen 8/P6k/8/8/8/8/6Kp/8 w - - 0 1 moves a7a8q h2h1n", "Q7/7k/8/8/8/8/6K1/7n w - - 0 2"},
      {"position fen 1n5k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7b8r", "1R5k/8/8/8/8/8/8/K7 b - - 0 1"},
      // The move counters are optional.
      {"position fen 1n5k/P7/8/8/8/8/8/K7 w - - moves a7b8b", "1B5k/8/8/8/8/8/8/K7 b - - 0 1"},
  };
  UCI_ENGINE uci;
  for (const CASE& c : cases) {
    EXPECT_EQ(uci.exchange({c.position}), std::vector<std::string>{}) << c.position;
    EXPECT_EQ(uci.legal_moves(), expected_moves(c.fen)) << c.position;
  }
}

// Each go limit ends the search by itself with one legal bestmove.
TEST(Uci, GoLimits) {
  const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4";
  UCI_ENGINE uci({"uci"});
  ASSERT_EQ(uci.exchange({"ucinewgame", "position fen " + fen}), std::vector<std::string>{});

  std::vector<std::string> lines = uci.search("go depth 3");
  EXPECT_EQ(last_info_depth(lines), 3);
  expect_legal_bestmove(lines.back(), fen);
  // Info lines: one per completed iteration, depths rising.
  for (const std::string& line : lines) {
    if (line == lines.back()) break;
    EXPECT_TRUE(starts_with(line, "info depth ")) << line;
    EXPECT_NE(line.find(" score cp "), std::string::npos) << line;
    for (const char* field : {" nodes ", " nps ", " time ", " pv "}) EXPECT_NE(line.find(field), std::string::npos) << line;
  }

  lines = uci.search("go nodes 20000");
  expect_legal_bestmove(lines.back(), fen);
  ASSERT_GE(lines.size(), 2u);
  const std::vector<std::string> info = words_of(lines[lines.size() - 2]);
  const auto nodes_at = std::find(info.begin(), info.end(), "nodes");
  ASSERT_NE(nodes_at, info.end());
  EXPECT_LE(std::stoll(*(nodes_at + 1)), 20000);

  // Black to move has at most `bound` milliseconds in each: the move comes inside them.
  struct TIMED {
    std::string go;
    long bound;
  };
  for (const TIMED& t : {TIMED{"go movetime 200", 1000}, TIMED{"go wtime 2000 btime 2000 winc 20 binc 20", 2000},
                         TIMED{"go wtime 60000 btime 900 movestogo 2", 900}, TIMED{"go btime 1000 wtime 1000", 1000}}) {
    const auto started = std::chrono::steady_clock::now();
    lines = uci.search(t.go);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    expect_legal_bestmove(lines.back(), fen);
    EXPECT_LT(ms, t.bound) << t.go;
  }
  // Without --max_depth a timed search is not capped at the command line's default depth (7): in
  // a rook ending a second reaches deeper even under the sanitizers.
  ASSERT_EQ(uci.exchange({"position fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1"}), std::vector<std::string>{});
  EXPECT_GT(last_info_depth(uci.search("go movetime 1000")), 7);
  // Nor once MaxDepth is set to its default, as a client that sends every option at its default does.
  ASSERT_EQ(uci.exchange({"setoption name MaxDepth value 7"}), std::vector<std::string>{});
  EXPECT_GT(last_info_depth(uci.search("go movetime 1000")), 7);

  // go mate: a mate in two found and announced.
  const std::string mate_in_2 = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
  ASSERT_EQ(uci.exchange({"position fen " + mate_in_2}), std::vector<std::string>{});
  lines = uci.search("go mate 2");
  expect_legal_bestmove(lines.back(), mate_in_2);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find(" score mate 2 "), std::string::npos) << lines[lines.size() - 2];

  // searchmoves: only the given moves are searched and answered, even past a mate in one; none
  // legal means all.
  const std::string mate_in_1 = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
  ASSERT_EQ(uci.exchange({"position fen " + mate_in_1}), std::vector<std::string>{});
  lines = uci.search("go depth 3 searchmoves g1f1 h2h4");
  const std::string only = expect_legal_bestmove(lines.back(), mate_in_1);
  EXPECT_TRUE(only == "g1f1" || only == "h2h4") << lines.back();
  for (const std::string& line : lines) {
    if (starts_with(line, "info depth")) {
      EXPECT_NE(line.find(" pv " + only), std::string::npos) << line;
    }
  }
  EXPECT_EQ(uci.search("go depth 3 searchmoves g1f1").back().substr(0, 13), "bestmove g1f1");
  lines = uci.search("go depth 3 searchmoves d1d9 e2e4");
  EXPECT_EQ(lines[0], "info string searchmoves: d1d9 is no legal move; ignored");
  EXPECT_EQ(lines.back().substr(0, 13), "bestmove d1d8");

  // No legal move: bestmove 0000.
  ASSERT_EQ(uci.exchange({"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}), std::vector<std::string>{});
  EXPECT_EQ(uci.search("go depth 3").back(), "bestmove 0000");
  ASSERT_EQ(uci.exchange({"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}), std::vector<std::string>{});
  EXPECT_EQ(uci.search("go wtime 1000 btime 1000").back(), "bestmove 0000");
}

// go infinite and go ponder answer only when allowed; isready is answered while they think.
TEST(Uci, InfinitePonderStopAndPonderhit) {
  UCI_ENGINE uci;
  ASSERT_TRUE(uci.engine.send_all({"position startpos moves e2e4", "go infinite"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // isready is answered during the search, and no bestmove comes before stop.
  std::vector<std::string> lines = uci.exchange({});
  EXPECT_EQ(count_prefix(lines, "bestmove"), 0);
  std::vector<std::string> more = uci.exchange({});
  EXPECT_EQ(count_prefix(more, "bestmove"), 0);
  lines.insert(lines.end(), more.begin(), more.end());
  ASSERT_TRUE(uci.engine.send("stop"));
  more = uci.read_until("bestmove");
  lines.insert(lines.end(), more.begin(), more.end());
  EXPECT_GT(last_info_depth(lines), 4);  // past the command line's depth
  const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  expect_legal_bestmove(lines.back(), after_e4);
  EXPECT_EQ(count_prefix(uci.exchange({"stop"}), "bestmove"), 0);  // one bestmove only

  // Even a search that ends by itself (a mate found) waits for stop.
  ASSERT_TRUE(uci.engine.send_all({"position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "go infinite"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(count_prefix(uci.exchange({}), "bestmove"), 0);
  ASSERT_TRUE(uci.engine.send("stop"));
  EXPECT_EQ(uci.read_until("bestmove").back().substr(0, 13), "bestmove f1f8");

  // go ponder then ponderhit: the timed search of the same go line answers.
  ASSERT_TRUE(uci.engine.send_all({"position startpos moves e2e4 e7e5", "go ponder wtime 1000 btime 1000"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(count_prefix(uci.exchange({}), "bestmove"), 0);
  ASSERT_TRUE(uci.engine.send("ponderhit"));
  lines = uci.read_until("bestmove");
  expect_legal_bestmove(lines.back(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
  EXPECT_EQ(count_prefix(uci.exchange({"ponderhit", "stop"}), "bestmove"), 0);

  // go ponder then stop (the opponent played another move): one bestmove, then the next search.
  ASSERT_TRUE(uci.engine.send_all({"go ponder wtime 1000 btime 1000", "stop"}));
  uci.read_until("bestmove");
  EXPECT_EQ(count_prefix(uci.exchange({}), "bestmove"), 0);
  // A go while a search runs: the running one answers first, then the new one.
  ASSERT_TRUE(uci.engine.send_all({"go infinite", "go depth 2"}));
  uci.read_until("bestmove");
  uci.read_until("bestmove");
  EXPECT_EQ(count_prefix(uci.exchange({}), "bestmove"), 0);
}

// Bad input is reported and leaves the position as the table says; the engine stays in step.
TEST(Uci, BadInputIsReportedAndIgnored) {
  struct CASE {
    std::vector<std::string> lines;
    std::string report;  // a reply line contains it ("" for no reply at all)
    std::string fen;     // the position afterwards
  };
  const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  const std::string after_e4_e5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
  const CASE cases[] = {
      {{"frobnicate 1 2"}, "info string ignored: frobnicate 1 2", START},
      {{"position startpos moves e2e4", "position fen 8/8/8/8 w - - 0 1"}, "invalid FEN", after_e4},
      {{"position fen 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"}, "invalid FEN", after_e4},  // side not to move in check
      {{"position fen 8/8/8/8/8/8/8/8 w - - 0 1"}, "invalid FEN", after_e4},
      {{"position fen"}, "invalid FEN", after_e4},
      {{"position"}, "position needs startpos or fen", after_e4},
      {{"position startpos moves e2e4 e7e5 e1e3 g1f3"}, "illegal move e1e3", after_e4_e5},
      {{"position startpos moves e2e4 e7e5 e2"}, "illegal move e2", after_e4_e5},
      {{"position startpos moves e2e4 e7e5 e1g1"}, "illegal move e1g1", after_e4_e5},
      {{"position startpos moves e2e4 e7e5 g1f3x"}, "illegal move g1f3x", after_e4_e5},
      {{"position startpos moves e2e4 e7e5 d2d4 e5d4 e2e4"}, "illegal move e2e4", "rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR w KQkq - 0 3"},
      {{"xyzzy ucinewgame"}, "info string ignored: xyzzy", START},
      {{"setoption name Hashes value 16"}, "no option Hashes", START},
      {{"setoption name MaxDepth value deep"}, "must be a number", START},
      {{"setoption name OwnBook value maybe"}, "must be true or false", START},
      {{"setoption name UCI_LimitStrength value 1"}, "must be true or false", START},
      {{"setoption name UCI_Elo value strong"}, "must be a number", START},
      {{"setoption name uci_elo value 1000"}, "1000 is outside 1350..2850; 1350 is used", START},
      {{"setoption name UCI_Elo value 99999999999999999999"}, "is outside 1350..2850; 2850 is used", START},
      {{"setoption name EvalFile value /no/such/dir/net.nnue"}, "no such file; keeping ", START},
      {{"setoption name EvalFile value " + std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/nnue/crelu_16.nnue"},
       "the network 768->16x2->1 CReLU", START},
      {{"setoption name EvalFile value <empty>"}, "EvalFile: ", START},
      {{"setoption"}, "without a name", START},
      {{"stop", "ponderhit", "debug on", "register later"}, "", START},
      {{"ucinewgame"}, "", START},
  };
  UCI_ENGINE uci;
  for (const CASE& c : cases) {
    const std::vector<std::string> replies = uci.exchange(c.lines);
    if (c.report.empty()) {
      EXPECT_EQ(replies, std::vector<std::string>{}) << c.lines[0];
    } else {
      ASSERT_EQ(replies.size(), 1u) << c.lines.back();
      EXPECT_TRUE(starts_with(replies[0], "info string ")) << replies[0];
      EXPECT_NE(replies[0].find(c.report), std::string::npos) << replies[0];
    }
    EXPECT_EQ(uci.legal_moves(), expected_moves(c.fen)) << c.lines.back();
  }
  // Unknown words inside a go line are reported; the search runs.
  std::vector<std::string> lines = uci.search("go fast depth 2 depth");
  EXPECT_TRUE(starts_with(lines[0], "info string ignored: fast depth")) << lines[0];
  expect_legal_bestmove(lines.back(), START);

  // Times past any clock: the budgets stay far from overflowing, and the search ends at its depth
  // (--max_depth 4).
  expect_legal_bestmove(uci.search("go movetime 99999999999999999999").back(), START);
  lines = uci.search("go wtime 99999999999999999999 btime 99999999999999999999 winc 99999999999999999999");
  expect_legal_bestmove(lines.back(), START);

  // A long game's move line (1000 moves, about 5000 characters) is read whole.
  std::string moves = "position startpos moves";
  for (int i = 0; i < 250; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
  moves += " e2e4";
  EXPECT_EQ(uci.exchange({moves}), std::vector<std::string>{});
  EXPECT_EQ(uci.legal_moves(), expected_moves(after_e4));
}

TEST(Uci, GoBeforePositionAndEndOfInput) {
  {
    // go before any position searches the start position; the end of input ends the process with
    // status 0 after the bestmove.
    UCI_ENGINE uci;
    ASSERT_TRUE(uci.engine.send("go depth 3"));
    uci.engine.close_input();
    const std::vector<std::string> out = uci.engine.read_to_end();
    EXPECT_EQ(count_prefix(out, "bestmove"), 1);
    ASSERT_FALSE(out.empty());
    expect_legal_bestmove(out.back(), START);
    EXPECT_EQ(uci.engine.wait_exit(), 0);
  }
  // The end of input stops a running search as stop does, however long it would run: nobody is
  // left to read it.
  for (const std::string go : {"go infinite", "go ponder wtime 500 btime 500", "go wtime 500 btime 500", "go depth 25",
                               "go wtime 2147483647 btime 2147483647", "go ponder depth 25"}) {
    UCI_ENGINE uci({"uci"});
    ASSERT_TRUE(uci.engine.send_all({"position startpos moves e2e4", go}));
    uci.engine.close_input();
    const std::vector<std::string> out = uci.engine.read_to_end(20000);
    EXPECT_EQ(count_prefix(out, "bestmove"), 1) << go;
    EXPECT_EQ(uci.engine.wait_exit(), 0) << go;
  }
}

// As in the xboard mode, an interface that has gone away ends the process quietly by SIGPIPE, even
// when the engine was started with SIGPIPE ignored; in the default mode too, after the hand-over.
TEST(Uci, AVanishedInterfaceEndsTheProcessQuietly) {
  for (const bool default_mode : {false, true}) {
    for (const bool ignored : {false, true}) {
      ENGINE_RUN_OPTIONS options;
      options.input = "uci\nisready\nquit\n";
      options.output_reader_gone = true;
      options.sigpipe_ignored = ignored;
      const ENGINE_RUN r = run_engine(default_mode ? std::vector<std::string>{} : std::vector<std::string>{"uci"}, options);
      EXPECT_EQ(r.signal, SIGPIPE) << default_mode << ignored;
      EXPECT_EQ(r.err, "") << default_mode << ignored;
    }
  }
}

TEST(Uci, DepthAndBookOptions) {
  UCI_ENGINE uci({"uci"});
  ASSERT_EQ(uci.exchange({"setoption name MaxDepth value 3", "position startpos"}), std::vector<std::string>{});
  EXPECT_EQ(last_info_depth(uci.search("go")), 3);
  // A set MaxDepth caps timed searches too; MinDepth past it moves it along.
  EXPECT_EQ(last_info_depth(uci.search("go wtime 60000 btime 60000")), 3);
  ASSERT_EQ(uci.exchange({"setoption name mindepth value 5"}), std::vector<std::string>{});
  const std::vector<std::string> lines = uci.search("go");
  EXPECT_TRUE(starts_with(lines[0], "info depth 5 ")) << lines[0];
  EXPECT_EQ(last_info_depth(lines), 5);

  // A book built from ten games that all open 1.e4: OwnBook answers from it at once.
  SCRATCH_DIR dir;
  std::ofstream(dir.path() + "/games.pgn") << [] {
    std::string games;
    for (int i = 0; i < 10; ++i) games += "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n";
    return games;
  }();
  const std::string book = dir.path() + "/book.ogdb";
  ASSERT_EQ(run_engine({"gen_ogdb", dir.path() + "/games.pgn", book}).status, 0);

  UCI_ENGINE with_book({"--ogdb", book, "uci"});
  ASSERT_TRUE(with_book.engine.send("uci"));
  const std::vector<std::string> options = with_book.read_until("uciok");
  EXPECT_NE(std::find(options.begin(), options.end(), "option name OwnBook type check default true"), options.end());
  EXPECT_NE(std::find(options.begin(), options.end(), "option name BookFile type string default " + book), options.end());
  ASSERT_EQ(with_book.exchange({"position startpos"}), std::vector<std::string>{});
  EXPECT_EQ(with_book.search("go wtime 1000 btime 1000"),
            (std::vector<std::string>{"info string book move e2e4", "bestmove e2e4"}));
  // Off, the engine searches.
  ASSERT_EQ(with_book.exchange({"setoption name OwnBook value false"}), std::vector<std::string>{});
  EXPECT_TRUE(starts_with(with_book.search("go depth 2")[0], "info depth 2 "));

  // BookFile loads a book later, its name as it stands (a run of blanks in it too); a missing file
  // loads none.
  const std::string spaced = dir.path() + "/my  book.ogdb";
  std::filesystem::copy_file(book, spaced);
  ASSERT_EQ(uci.exchange({"setoption name BookFile value " + spaced + " ", "setoption name OwnBook value true"}),
            std::vector<std::string>{"info string book " + spaced + ": 4 positions"});
  EXPECT_EQ(uci.search("go depth 5").back(), "bestmove e2e4");
  const std::vector<std::string> missing = uci.exchange({"setoption name BookFile value " + dir.path() + "/none.ogdb"});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].find("nothing loaded"), std::string::npos) << missing[0];
  EXPECT_TRUE(starts_with(uci.search("go depth 2")[0], "info depth 2 "));
}

// A book option naming a FIFO (or a directory) is refused at once; it never blocks in open.
TEST(Uci, ABookThatIsNoRegularFileIsRefusedAtOnce) {
  SCRATCH_DIR dir;
  const std::string fifo = dir.path() + "/book.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  UCI_ENGINE uci;
  for (const std::string& file : {fifo, dir.path()}) {
    const std::vector<std::string> replies = uci.exchange({"setoption name BookFile value " + file});
    ASSERT_EQ(replies.size(), 1u) << file;
    EXPECT_EQ(replies[0], "info string book " + file + ": not a regular file; nothing loaded");
  }
  expect_legal_bestmove(uci.search("go depth 2").back(), START);
  // On the command line it counts as a missing file: the engine starts and searches.
  UCI_ENGINE fifo_book({"--max_depth", "3", "--ogdb", fifo, "uci"});
  EXPECT_EQ(fifo_book.exchange({"position startpos"}), std::vector<std::string>{});
  expect_legal_bestmove(fifo_book.search("go").back(), START);
}

// ponderhit goes on with the search it hits, in the position it pondered; stop ends a ponder
// search for good, whatever comes in the same write.
TEST(Uci, PonderhitGoesOnAndStopEndsThePonderSearchForGood) {
  using std::chrono::steady_clock;
  const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  UCI_ENGINE uci({"uci"});
  // Ten minutes on the clock: a timed search started afresh would think for seconds.
  for (const std::string both : {"stop\nponderhit", "ponderhit\nstop"}) {
    ASSERT_TRUE(uci.engine.send_all({"position startpos moves e2e4", "go ponder wtime 600000 btime 600000"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const steady_clock::time_point sent = steady_clock::now();
    ASSERT_TRUE(uci.engine.send(both));
    expect_legal_bestmove(uci.read_until("bestmove").back(), after_e4);
    EXPECT_LT(ms_since(sent), 1500.0) << both;
    EXPECT_EQ(count_prefix(uci.exchange({"ponderhit"}), "bestmove"), 0) << both;
  }
  // A position sent during the ponder search is the next search's; the hit answers the pondered one.
  ASSERT_TRUE(uci.engine.send_all({"position startpos moves e2e4", "go ponder wtime 2000 btime 2000"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(uci.engine.send_all({"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "ponderhit"}));
  expect_legal_bestmove(uci.read_until("bestmove").back(), after_e4);
  EXPECT_EQ(uci.legal_moves(), expected_moves("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"));
  // The hit search is the pondering one: its iterations go on past the go line's depth and never
  // start over.
  ASSERT_TRUE(uci.engine.send_all({"position startpos moves e2e4", "go ponder depth 3"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(uci.engine.send("ponderhit"));
  std::vector<std::string> lines = uci.read_until("bestmove");
  expect_legal_bestmove(lines.back(), after_e4);
  EXPECT_GT(last_info_depth(lines), 3);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(words_of(lines[i])[2], std::to_string(std::stoi(words_of(lines[i - 1])[2]) + 1)) << lines[i];
  }
  // A ponder search that has ended by itself (a mate) answers at the hit, at once.
  ASSERT_TRUE(uci.engine.send_all({"position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "go ponder wtime 600000 btime 600000"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(count_prefix(uci.exchange({}), "bestmove"), 0);
  const steady_clock::time_point hit = steady_clock::now();
  ASSERT_TRUE(uci.engine.send("ponderhit"));
  EXPECT_EQ(uci.read_until("bestmove").back().substr(0, 13), "bestmove f1f8");
  EXPECT_LT(ms_since(hit), 1500.0);
}

// Junk comes back short and printable: a 10 MB line, control bytes, bytes past ASCII.
TEST(Uci, IgnoredInputIsQuotedShortAndPrintable) {
  UCI_ENGINE uci;
  std::string binary = "\x01\x02\x1b[31m\x7f\x80\xff";
  const std::vector<std::string> replies = uci.exchange({std::string(10 * 1000 * 1000, 'x'), binary + " ucinewgame",
                                                          "position fen " + std::string(5000, 'k')});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], "info string ignored: " + std::string(100, 'x') + "...");
  EXPECT_EQ(replies[1], "info string ignored: \\x01\\x02\\x1b[31m\\x7f\\x80\\xff");
  EXPECT_EQ(replies[2], "info string invalid FEN " + std::string(100, 'k') + "...; position unchanged");
  for (const std::string& line : replies) {
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) << line;
  }
}

// Every score of ±16383 is a mate with the distance the iteration allows, for both sides; every
// PV and ponder move is one a piece really makes (a killer's promotion field is no part of a rook's
// move).
TEST(Uci, MatesAreReportedAsMatesAndLinesHoldOnlyRealMoves) {
  struct CASE {
    const char* fen;
    int depth;
    const char* score;  // of the last info line
  };
  const CASE cases[] = {
      {"2k4r/ppp2ppp/8/2b2q2/3r2b1/1P4P1/PBP4P/RQ3BKR w - - 0 18", 8, "score mate -3"},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 7, "score mate 3"},
      {"2k5/1p2pp2/p5p1/4p3/2p3b1/2P1K1p1/PP1P2Nr/R1B5 w - - 10 34", 7, "score cp -300"},
  };
  UCI_ENGINE uci({"uci"});
  for (const CASE& c : cases) {
    ASSERT_EQ(uci.exchange({std::string("position fen ") + c.fen}), std::vector<std::string>{});
    const std::vector<std::string> lines = uci.search("go depth " + std::to_string(c.depth));
    ASSERT_GE(lines.size(), 2u);
    const std::string& last = lines[lines.size() - 2];
    EXPECT_NE(last.find(std::string(" ") + c.score + " "), std::string::npos) << last;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("score cp -12799"), std::string::npos) << line;
      EXPECT_EQ(line.find("score cp 12799"), std::string::npos) << line;
      if (starts_with(line, "info depth")) {
        EXPECT_TRUE(is_legal_line(c.fen, pv_of(line))) << line;
      }
    }
    std::vector<std::string> answer = words_of(lines.back());
    ASSERT_GE(answer.size(), 2u);
    answer.erase(std::remove(answer.begin(), answer.end(), "ponder"), answer.end());
    answer.erase(answer.begin());
    EXPECT_TRUE(is_legal_line(c.fen, answer)) << lines.back();
  }
}

// With almost nothing on the clock the engine answers its first iteration's move at once; a move
// time keeps a reserve; the options behind it are listed.
TEST(Uci, AClockWithAlmostNothingLeftAnswersAtOnce) {
  UCI_ENGINE uci({"uci"});
  ASSERT_TRUE(uci.engine.send("uci"));
  const std::vector<std::string> options = uci.read_until("uciok");
  for (const std::string option : {"option name Ponder type check default false",
                                   "option name Move Overhead type spin default 30 min 0 max 5000"}) {
    EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;
  }
  const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
  ASSERT_EQ(uci.exchange({"position fen " + fen}), std::vector<std::string>{});
  for (const std::string go : {"go wtime 0 btime 0", "go wtime 3 btime 3", "go wtime 60 btime 60", "go movetime 1",
                               "go wtime 3 btime 3 nodes 100000000"}) {
    const std::vector<std::string> lines = uci.search(go);
    expect_legal_bestmove(lines.back(), fen);
    EXPECT_EQ(count_prefix(lines, "info depth "), 1) << go;
  }
  EXPECT_EQ(uci.exchange({"setoption name Move Overhead value 100", "setoption name Ponder value true"}),
            std::vector<std::string>{});
  // 150 ms less 100 ms: too little for a search of its own.
  EXPECT_EQ(count_prefix(uci.search("go wtime 150 btime 150"), "info depth "), 1);
  const std::vector<std::string> bad = uci.exchange({"setoption name Move Overhead value soon"});
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_NE(bad[0].find("must be a number"), std::string::npos) << bad[0];
}

}  // namespace
