// The full engine's own use of the clock: the plan of a move's optimum and maximum for a few clocks
// and across all of them (never past the time left less the reserve, every game reaching its end
// with time left), the scaling of the soft budget after an iteration, and moves through both front
// ends that come within their budgets.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "full/time_manager.h"
#include "search/clock_budget.h"
#include "search/search_limits.h"
#include "tests/board_test_util.h"
#include "tests/uci_test_util.h"
#include "tests/xboard_test_util.h"

namespace {

using full::TIME_MANAGER;
using full::TIME_PLAN;

SEARCH_LIMITS::GAME_CLOCK clock_of(std::int64_t left, std::int64_t increment, int to_go, std::int64_t overhead = 30) {
  SEARCH_LIMITS::GAME_CLOCK clock;
  clock.m_time_left_ms = left;
  clock.m_increment_ms = increment;
  clock.m_moves_to_go = to_go;
  clock.m_overhead_ms = overhead;
  return clock;
}

TEST(FullTime, PlansOptimumAndMaximumFromTheClock) {
  struct CASE {
    std::int64_t left, increment;
    int to_go;
    std::int64_t overhead, optimum, maximum;  // 0, 0: at once
  };
  const CASE cases[] = {
      {10000, 100, 0, 30, 483, 2415},    // 10 s + 0.1 s, first move: a hard move may take five ordinary ones
      {1000, 10, 0, 30, 46, 230},        // 1 s + 0.01 s
      {300, 100, 0, 30, 95, 135},        // the increment is most of it: at most half of what is left
      {60000, 0, 40, 30, 2398, 11990},   // 40 moves in a minute: shared over 25 at most
      {10000, 0, 9, 30, 997, 4985},      // 9 to go: over 10
      {10000, 0, 1, 30, 4985, 4985},     // the last move before the control: half, never more
      {1000, 0, 0, 100, 36, 180},        // a larger reserve
      {130, 0, 0, 30, 4, 20},            // 100 ms after the reserve still searches a little
      {40, 0, 0, 30, 0, 0},              // a maximum of 5 ms would cost more than it finds
      {30, 1000, 0, 30, 0, 0},           // nothing after the reserve, whatever the increment
      {0, 0, 0, 30, 0, 0},
      {-50, 0, 0, 30, 0, 0},             // a flag already fallen
      {INT64_MAX, INT64_MAX, 0, 30, 499999999985, 499999999985},  // saturated figures: clamped, no overflow
  };
  for (const CASE& c : cases) {
    const TIME_PLAN plan = TIME_MANAGER::plan_time(clock_of(c.left, c.increment, c.to_go, c.overhead));
    const std::string what = std::to_string(c.left) + "+" + std::to_string(c.increment) + " to go " + std::to_string(c.to_go);
    EXPECT_EQ(plan.m_at_once, c.maximum == 0) << what;
    if (c.maximum == 0) continue;
    EXPECT_EQ(plan.m_optimum_ms, c.optimum) << what;
    EXPECT_EQ(plan.m_maximum_ms, c.maximum) << what;
  }
}

TEST(FullTime, NoPlanReachesPastTheTimeLeftLessTheReserve) {
  for (const std::int64_t overhead : {0, 30, 200})
    for (const std::int64_t increment : {0, 10, 100, 1000, 100000})
      for (const int to_go : {0, 1, 2, 40})
        for (std::int64_t left = 0; left <= 20000; left += left < 2000 ? 1 : 97) {
          const TIME_PLAN plan = TIME_MANAGER::plan_time(clock_of(left, increment, to_go, overhead));
          if (plan.m_at_once) {
            ASSERT_LT(left - overhead, TIME_MANAGER::EXPECTED_MOVES) << left << " " << overhead;
            continue;
          }
          ASSERT_GE(plan.m_optimum_ms, 1);
          ASSERT_LE(plan.m_optimum_ms, plan.m_maximum_ms);
          ASSERT_LE(plan.m_maximum_ms, (left - overhead) / 2) << left << "+" << increment << " " << to_go << " " << overhead;
        }
}

// Games played out on paper, every move running to its maximum and a latency beyond it, every move
// at once costing a quarter of a millisecond. A move is at once when the plan says so or when the
// shared budget does (its node budget of 1 ends the full search too): then a sudden-death game of a
// second lasts hundreds of moves.
TEST(FullTime, GamesKeepTimeEvenAtTheirMaximums) {
  constexpr double LATENCY_MS = 2.0;
  struct GAME {
    std::int64_t base, increment;
    int per_control;  // 0: sudden death
    int moves;
  };
  const GAME games[] = {{1000, 10, 0, 300}, {10000, 100, 0, 300}, {10000, 0, 40, 300},
                        {5000, 0, 1, 300},  {1000, 0, 0, 400},    {100, 0, 0, 150}};
  for (const GAME& g : games) {
    double left = static_cast<double>(g.base);
    for (int move = 0; move < g.moves; ++move) {
      const int to_go = g.per_control > 0 ? g.per_control - move % g.per_control : 0;
      const std::int64_t ms = static_cast<std::int64_t>(left);
      const TIME_PLAN plan = TIME_MANAGER::plan_time(clock_of(ms, g.increment, to_go));
      const bool at_once = plan.m_at_once || CLOCK_BUDGET::for_clock(ms, g.increment, to_go).m_at_once;
      left -= at_once ? 0.25 : static_cast<double>(plan.m_maximum_ms) + LATENCY_MS;
      ASSERT_GT(left, 0.0) << "lost on time at move " << move + 1 << " of " << g.base << "+" << g.increment;
      left += static_cast<double>(g.increment);
      if (to_go == 1) left += static_cast<double>(g.base);
    }
  }
}

TEST(FullTime, TheSoftTargetFollowsStabilityScoreAndTheBestMovesNodes) {
  SEARCH_LIMITS limits;
  CLOCK_BUDGET::for_clock(10000, 100, 0).apply(limits);
  TIME_MANAGER manager;
  manager.start(limits);
  // The clock, not the shared budgets (324 and 648 ms), is what the plan comes from.
  EXPECT_EQ(manager.hard_ms(), 2415);
  EXPECT_EQ(manager.soft_ms(), 483);
  EXPECT_TRUE(manager.timed());
  EXPECT_FALSE(manager.hard_expired());
  struct CASE {
    int stable, drop, permille;
    std::int64_t target;
  };
  const CASE cases[] = {
      {0, 0, 667, 579},     // a new best move, the usual two thirds of the nodes
      {5, 0, 667, 253},     // settled
      {5, 0, 950, 147},     // settled, and nearly all nodes on it: the least
      {5, 0, 100, 468},     // settled, yet its rivals took most nodes
      {0, 100, 100, 1608},  // changed, the score fell a pawn, the rivals took most: the most
      {2, -80, 667, 380},   // a rising score asks for nothing
  };
  for (const CASE& c : cases)
    EXPECT_EQ(manager.soft_target_ms(c.stable, c.drop, c.permille), c.target) << c.stable << " " << c.drop << " " << c.permille;

  // Without a clock the limits' budgets hold (a move time, a test's own budgets).
  SEARCH_LIMITS move_time;
  CLOCK_BUDGET::for_move_time(200).apply(move_time);
  manager.start(move_time);
  EXPECT_EQ(manager.hard_ms(), 190);
  EXPECT_EQ(manager.soft_ms(), 190);
  // A clock with nothing after the reserve: the first look at the limits ends the search.
  SEARCH_LIMITS none_left;
  CLOCK_BUDGET::for_clock(25, 1000, 0).apply(none_left);
  manager.start(none_left);
  EXPECT_TRUE(manager.timed());
  EXPECT_TRUE(manager.hard_expired());
}

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Slack beyond a maximum for the pipes, the process and an unwinding search; generous.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr long long SLACK_MS = 3000;
#else
constexpr long long SLACK_MS = 500;
#endif

TEST(FullTime, MovesFromAClockComeWithinTheirMaximumThroughBothFrontEnds) {
  const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1";
  struct TIMED {
    std::string go;
    long long maximum;  // the plan's maximum for the side to move
  };
  UCI_ENGINE uci({"uci"}, false);
  ASSERT_EQ(uci.exchange({"position fen " + fen}), std::vector<std::string>{});
  for (const TIMED& t : {TIMED{"go wtime 2000 btime 2000 winc 20 binc 20", 475}, TIMED{"go wtime 1000 btime 60000 movestogo 1", 485},
                         TIMED{"go wtime 600 btime 600 winc 600 binc 600", 285}}) {
    const long long from = now_ms();
    const std::vector<std::string> lines = uci.search(t.go);
    const long long took = now_ms() - from;
    ASSERT_FALSE(lines.empty());
    BOARD board = board_of(fen);
    const std::vector<std::string> words = words_of(lines.back());
    ASSERT_GE(words.size(), 2u) << t.go;
    EXPECT_TRUE(play(board, words[1])) << t.go << ": " << lines.back();
    EXPECT_LE(took, t.maximum + SLACK_MS) << t.go;
    EXPECT_GE(count_prefix(lines, "info depth "), 2) << t.go << ": a clock of a second searches";
  }

  // xboard's level and time give the same clock: 1 s and 0.1 s a move, a maximum of 485 ms.
  SCRATCH_DIR dir;
  ENGINE_SESSION xboard({"--engine", "full", "--debug_file", dir.path() + "/debug.txt"});
  ASSERT_TRUE(xboard.send_all({"xboard", "protover 2", "new", "force", "setboard " + fen, "level 0 0:10 0.1",
                                      "time 100", "otim 100", "ping 1"}));
  std::string line;
  while (xboard.read_line(line) && line != "pong 1") {
  }
  const long long from = now_ms();
  ASSERT_TRUE(xboard.send("go"));
  while (xboard.read_line(line) && line.compare(0, 5, "move ") != 0) {
  }
  const long long took = now_ms() - from;
  ASSERT_EQ(line.compare(0, 5, "move "), 0) << "no move";
  BOARD board = board_of(fen);
  EXPECT_TRUE(play(board, line.substr(5))) << line;
  EXPECT_LE(took, 485 + SLACK_MS);
}

}  // namespace
