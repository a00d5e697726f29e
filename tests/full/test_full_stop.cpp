// The full engine's limits act at once, through both front ends, in positions that crowd the board
// with pieces that can take each other: there the first iteration alone, and its capture search,
// once ran for minutes. Each case times the answer from the moment the limit applies and checks
// that the move (and the ponder move, when there is one) is legal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/board_test_util.h"
#include "tests/uci_test_util.h"
#include "tests/xboard_test_util.h"

namespace {

const char* const CROWDED[] = {
    "bbbbkbbb/qqqqqqqq/8/8/8/8/QQQQQQQQ/BBBBKBBB w - - 0 1",             // queens before bishops
    "rrrrkrrr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RRRRKRRR b - - 0 1",             // queens before rooks
    "qqqqkqqq/rrrrrrrr/8/8/8/8/RRRRRRRR/QQQQKQQQ w - - 0 1",             // rooks before queens
    "rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1",             // queens for pawns
    "4k3/8/8/nbrqnbrq/NBRQNBRQ/8/8/4K3 w - - 0 1",                       // everything en prise
    "b2r3k/3rnb2/1npqpn2/3p4/1NP1PN2/2NQ4/B2R2B1/3R2K1 w - - 0 1",       // ten captures on d5
};

// Generous: a stopped search answers within milliseconds in a release build. The sanitizers slow
// the capture search of a whole first iteration several times over.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr long long BOUND_MS = 6000;
#else
constexpr long long BOUND_MS = 1000;
#endif

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct LIMIT {
  const char* name;
  bool xboard;
  const char* go;    // the command that starts the search
  const char* stop;  // sent 50 ms later, when not null; the time counts from it
};

const LIMIT LIMITS[] = {
    {"stop", false, "go infinite", "stop"},
    {"movetime 1", false, "go movetime 1", nullptr},
    {"a 1 ms clock", false, "go wtime 1 btime 1", nullptr},
    {"depth 1", false, "go depth 1", nullptr},
    {"xboard ?", true, "go", "?"},
};

// The search's answer (the line after prefix) within BOUND_MS of the limit, with its move and
// ponder move checked on fen.
void expect_prompt_legal_answer(ENGINE_SESSION& engine, const std::string& fen, const LIMIT& limit,
                                const std::string& what) {
  ASSERT_TRUE(engine.send(limit.go)) << what;
  long long from = now_ms();
  if (limit.stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    from = now_ms();
    ASSERT_TRUE(engine.send(limit.stop)) << what;
  }
  const std::string prefix = limit.xboard ? "move " : "bestmove ";
  std::string line;
  while (engine.read_line(line, 30000) && line.compare(0, prefix.size(), prefix) != 0) {
  }
  const long long took = now_ms() - from;
  ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << what << ": no answer";
  EXPECT_LE(took, BOUND_MS) << what;
  const std::vector<std::string> words = words_of(line);
  BOARD board = board_of(fen);
  ASSERT_GE(words.size(), 2u) << what;
  EXPECT_TRUE(play(board, words[1])) << what << ": " << line;
  if (words.size() >= 4 && words[2] == "ponder") {
    EXPECT_TRUE(play(board, words[3])) << what << ": " << line;
  }
}

TEST(FullStop, EveryLimitAnswersALegalMoveAtOnceInCrowdedPositions) {
  struct CONFIG {
    int threads;
    int multipv;
  };
  for (const CONFIG config : {CONFIG{1, 1}, CONFIG{4, 3}}) {
    const std::string threads = std::to_string(config.threads);
    ENGINE_SESSION uci({"uci"});
    ASSERT_TRUE(uci.send_all({"setoption name Threads value " + threads,
                              "setoption name MultiPV value " + std::to_string(config.multipv)}));
    SCRATCH_DIR dir;
    ENGINE_SESSION xboard({"--engine", "full", "--debug_file", dir.path() + "/debug.txt"});
    ASSERT_TRUE(xboard.send_all({"xboard", "protover 2", "cores " + threads, "level 0 100 0"}));
    for (const char* fen : CROWDED)
      for (const LIMIT& limit : LIMITS) {
        const std::string what = std::string(limit.name) + ", " + threads + " threads, MultiPV " +
                                 std::to_string(config.multipv) + ": " + fen;
        std::string line;
        if (limit.xboard) {
          // The ping answers once the position is set: the search starts from a quiet engine.
          ASSERT_TRUE(xboard.send_all({"new", "force", std::string("setboard ") + fen, "ping 1"}));
          while (xboard.read_line(line) && line != "pong 1") {
          }
          expect_prompt_legal_answer(xboard, fen, limit, what);
        } else {
          ASSERT_TRUE(uci.send_all({"ucinewgame", std::string("position fen ") + fen, "isready"}));
          while (uci.read_line(line) && line != "readyok") {
          }
          expect_prompt_legal_answer(uci, fen, limit, what);
        }
      }
  }
}

TEST(FullStop, QuitAndTheEndOfInputEndASearchAtOnce) {
  for (const bool xboard : {false, true})
    for (const bool quit : {true, false}) {
      const std::string what = std::string(xboard ? "xboard" : "UCI") + (quit ? ", quit" : ", end of input");
      SCRATCH_DIR dir;
      ENGINE_SESSION engine(xboard ? std::vector<std::string>{"--engine", "full", "--debug_file", dir.path() + "/d.txt"}
                                   : std::vector<std::string>{"uci"});
      ASSERT_TRUE(xboard ? engine.send_all({"xboard", "protover 2", "cores 4", "level 0 100 0", "new", "force",
                                            std::string("setboard ") + CROWDED[0], "go"})
                         : engine.send_all({"setoption name Threads value 4", std::string("position fen ") + CROWDED[0],
                                            "go infinite"}));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const long long from = now_ms();
      if (quit) {
        ASSERT_TRUE(engine.send("quit")) << what;
      } else {
        engine.close_input();
      }
      EXPECT_EQ(engine.wait_exit(30000), 0) << what;
      EXPECT_LE(now_ms() - from, BOUND_MS) << what;
    }
}

}  // namespace
