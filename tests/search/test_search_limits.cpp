// The driver under limits: the stop flag, the node and time budgets, reports and their principal
// variations, and the unlimited search left exactly as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/search_positions.h"
#include "movegen/move_maker.h"
#include "search/dispatcher.h"
#include "search/search_limits.h"
#include "search/search_report.h"
#include "tests/search_test_util.h"

namespace {

using search_test::board_of;
using search_test::move_of;
using search_test::TRACED_DISPATCHER;
using CLOCK = SEARCH_LIMITS::CLOCK;

const char* const MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";
// Nf6+ gxf6 Bxf7# (the only reply to the check is gxf6).
const char* const MATE_IN_TWO = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -";

double seconds_since(CLOCK::time_point start) {
  return std::chrono::duration<double>(CLOCK::now() - start).count();
}

bool is_legal(const BOARD& b, MOVE m) {
  const MOVE_MAKER legal(b);
  return legal.index_of(m) < legal.m_count;
}

TEST(SearchLimits, StopFlagFromAnotherThreadEndsAnEndlessSearchWithALegalMove) {
  TRACED_DISPATCHER t;
  const BOARD b = board_of(MIDDLEGAME);
  std::atomic<bool> stop(false);
  SEARCH_LIMITS limits;
  limits.m_infinite = true;  // iterations up to 25 plies: hours at this branching
  limits.m_stop = &stop;
  std::vector<SEARCH_REPORT> reports;
  const SEARCH_REPORT_SINK sink = [&](const SEARCH_REPORT& r) { reports.push_back(r); };
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.store(true);
  });
  const CLOCK::time_point start = CLOCK::now();
  t.d.solve(b, limits, sink);
  const double took = seconds_since(start);
  stopper.join();
  EXPECT_TRUE(t.d.m_stopped);
  EXPECT_LT(took, 1.3);
  EXPECT_TRUE(is_legal(b, t.d.m_best_move));
  // The answer is the last completed iteration's, whose report came last among the complete ones.
  ASSERT_FALSE(reports.empty());
  const SEARCH_REPORT* last_complete = nullptr;
  for (const SEARCH_REPORT& r : reports)
    if (r.m_complete) last_complete = &r;
  ASSERT_NE(last_complete, nullptr);
  EXPECT_EQ(last_complete->m_pv[0], t.d.m_best_move);
}

TEST(SearchLimits, AStopBeforeTheSearchStillAnswersALegalMove) {
  // The flag is set before the search starts. The check comes every POLL_INTERVAL full-width nodes
  // and between iterations: a large first iteration is cut (no line, the first legal move or the
  // best root move so far answers), a small one completes and is the only one.
  struct CASE {
    const char* fen;
    std::size_t lines;
    bool stopped;  // false: the first iteration's mate score ended the search before any check
  };
  const CASE cases[] = {{MIDDLEGAME, 0, true},
                        {"k7/8/8/8/8/8/1r6/K7 w - -", 1, true},
                        {"kr6/8/8/8/2P5/8/r7/7K w - -", 1, false}};
  for (const CASE& c : cases) {
    TRACED_DISPATCHER t;
    const BOARD b = board_of(c.fen);
    std::atomic<bool> stop(true);
    SEARCH_LIMITS limits;
    limits.m_min_depth = 6;
    limits.m_stop = &stop;
    t.d.solve(b, limits, SEARCH_REPORT_SINK());
    EXPECT_TRUE(is_legal(b, t.d.m_best_move)) << c.fen;
    EXPECT_EQ(t.d.m_stopped, c.stopped) << c.fen;
    EXPECT_EQ(search_test::lines_of(t.out.str()).size(), c.lines) << c.fen;
  }
}

TEST(SearchLimits, DepthsFromOutsideAlwaysRunAnIterationOfAtLeastTwoPlies) {
  // A protocol may ask for depth 1, 0 or less, or a cap below the first iteration: the search runs
  // from at least 2 plies, at least one iteration, and answers a legal move.
  struct CASE {
    int min_depth, max_depth;
    std::vector<int> depths;  // the iterations reported
  };
  const CASE cases[] = {{2, 1, {2}}, {0, 1, {2}}, {-7, -3, {2}}, {4, 3, {4}}, {1, 3, {2, 3}}};
  for (const CASE& c : cases) {
    TRACED_DISPATCHER t;
    const BOARD b = board_of(MIDDLEGAME);
    SEARCH_LIMITS limits;
    limits.m_min_depth = c.min_depth;
    limits.m_max_depth = c.max_depth;
    std::vector<int> depths;
    t.d.solve(b, limits, [&](const SEARCH_REPORT& r) {
      if (r.m_complete) depths.push_back(r.m_depth);
    });
    EXPECT_EQ(depths, c.depths) << c.min_depth << " " << c.max_depth;
    EXPECT_TRUE(is_legal(b, t.d.m_best_move)) << c.min_depth << " " << c.max_depth;
  }
}

TEST(SearchLimits, NodeBudgetStopsTheSearchNearIt) {
  for (const std::uint64_t budget : {20000ull, 300000ull}) {
    TRACED_DISPATCHER t;
    const BOARD b = board_of(MIDDLEGAME);
    SEARCH_LIMITS limits;
    limits.m_infinite = true;
    limits.m_nodes = budget;
    t.d.solve(b, limits, SEARCH_REPORT_SINK());
    EXPECT_TRUE(t.d.m_stopped);
    EXPECT_GE(t.d.total_nodes(), budget);
    EXPECT_LT(t.d.total_nodes(), budget + budget / 2 + 60000) << budget;
    EXPECT_TRUE(is_legal(b, t.d.m_best_move));
  }
}

TEST(SearchLimits, HardBudgetEndsTheIterationAndSoftBudgetStartsNoHopelessOne) {
  struct CASE {
    std::int64_t soft_ms, hard_ms;
  };
  for (const CASE c : {CASE{0, 150}, CASE{150, 0}, CASE{100, 300}}) {
    TRACED_DISPATCHER t;
    const BOARD b = board_of(MIDDLEGAME);
    SEARCH_LIMITS limits;
    limits.m_infinite = true;
    limits.m_soft_ms = c.soft_ms;
    limits.m_hard_ms = c.hard_ms;
    const CLOCK::time_point start = CLOCK::now();
    t.d.solve(b, limits, SEARCH_REPORT_SINK());
    const double took = seconds_since(start);
    const double budget = static_cast<double>(c.hard_ms > 0 ? c.hard_ms : c.soft_ms) / 1000.0;
    // A soft budget alone may be overrun by the iteration it let start, but not by much.
    EXPECT_LT(took, c.hard_ms > 0 ? budget + 0.2 : budget * 8 + 0.2) << c.soft_ms << " " << c.hard_ms;
    EXPECT_TRUE(is_legal(b, t.d.m_best_move));
  }
}

TEST(SearchLimits, MateInTwoIsReportedWithItsLineAndDistance) {
  TRACED_DISPATCHER t;
  const BOARD b = board_of(MATE_IN_TWO);
  std::vector<SEARCH_REPORT> reports;
  SEARCH_LIMITS limits;
  limits.m_min_depth = 2;
  limits.m_max_depth = 7;
  t.d.solve(b, limits, [&](const SEARCH_REPORT& r) { reports.push_back(r); });
  ASSERT_FALSE(reports.empty());
  const SEARCH_REPORT& last = reports.back();
  EXPECT_TRUE(last.m_complete);
  EXPECT_EQ(last.m_score, SCORE::MAX);
  EXPECT_EQ(last.m_mate, 2);
  EXPECT_EQ(last.pv_text(), "d5f6 g7f6 c4f7");
  EXPECT_EQ(t.d.m_best_move, move_of("d5f6"));
  // No report of an earlier iteration, before the mate was seen, claims one.
  for (const SEARCH_REPORT& r : reports) {
    if (r.m_depth < last.m_depth) {
      EXPECT_EQ(r.m_mate, 0) << r.m_depth;
    }
  }
}

TEST(SearchLimits, MatedSideReportsANegativeDistance) {
  // Both of white's moves, Kg1 and c5, allow Rb1 mate: the first legal move answers, and its line
  // ends with the mate against the root side, one move away.
  TRACED_DISPATCHER t;
  const BOARD b = board_of("kr6/8/8/8/2P5/8/r7/7K w - -");
  std::vector<SEARCH_REPORT> reports;
  SEARCH_LIMITS limits;
  limits.m_min_depth = 4;
  limits.m_max_depth = 7;
  t.d.solve(b, limits, [&](const SEARCH_REPORT& r) { reports.push_back(r); });
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().m_score, SCORE::MIN);
  EXPECT_EQ(reports.back().m_pv[0], t.d.m_best_move);
  EXPECT_EQ(reports.back().pv_text(), "h1g1 b8b1");
  EXPECT_EQ(reports.back().m_mate, -1);
}

TEST(SearchLimits, AMateScoreAlwaysCarriesTheDistanceTheIterationAllows) {
  // The first iteration that sees a mate bounds its distance: giving mate (depth - 1) / 2 moves,
  // being mated (depth - 2) / 2. A line that ends in mate is no proof of a shorter one: in the
  // mate in 3 below the line f6a6 g8g7 a6a8 mates in 2, but black defends better than g8g7.
  struct CASE {
    const char* fen;
    int depth;
    std::int32_t score;
    int mate;
  };
  const CASE cases[] = {
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - -", 7, SCORE::MAX, 3},
      {"2k4r/ppp2ppp/8/2b2q2/3r2b1/1P4P1/PBP4P/RQ3BKR w - -", 8, SCORE::MIN, -3},  // the line is g1g2 alone
  };
  for (const CASE& c : cases) {
    TRACED_DISPATCHER t;
    std::vector<SEARCH_REPORT> reports;
    SEARCH_LIMITS limits;
    limits.m_max_depth = c.depth;
    t.d.solve(board_of(c.fen), limits, [&](const SEARCH_REPORT& r) { reports.push_back(r); });
    ASSERT_FALSE(reports.empty()) << c.fen;
    EXPECT_EQ(reports.back().m_depth, c.depth) << c.fen;
    EXPECT_EQ(reports.back().m_score, c.score) << c.fen;
    EXPECT_EQ(reports.back().m_mate, c.mate) << c.fen;
    for (const SEARCH_REPORT& r : reports) {
      EXPECT_EQ(r.m_mate != 0, r.m_score == SCORE::MAX || r.m_score == SCORE::MIN) << c.fen << " " << r.m_depth;
    }
  }
}

TEST(SearchLimits, APonderSearchIsEndlessUntilItsFlagClearsThenKeepsItsBudgetsAndCap) {
  const BOARD b = board_of(MIDDLEGAME);
  for (const bool timed : {true, false}) {
    TRACED_DISPATCHER t;
    std::atomic<bool> pondering(true);
    SEARCH_LIMITS limits;
    limits.m_ponder = &pondering;
    if (timed) {
      limits.m_soft_ms = limits.m_hard_ms = 100;
    } else {
      limits.m_max_depth = 3;  // far below what 400 ms reach
    }
    std::vector<SEARCH_REPORT> reports;
    std::thread hitter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      pondering.store(false);
    });
    const CLOCK::time_point start = CLOCK::now();
    t.d.solve(b, limits, [&](const SEARCH_REPORT& r) {
      if (r.m_complete) reports.push_back(r);
    });
    const double took = seconds_since(start);
    hitter.join();
    // Past the budget and the cap while pondering; after the hit, the budget counts from it, and
    // the cap ends the search at once.
    EXPECT_GT(took, 0.39) << timed;
    EXPECT_LT(took, timed ? 0.4 + 1.0 : 0.4 + 0.8) << timed;
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.back().m_depth, 3) << timed;
    EXPECT_EQ(reports.back().m_pv[0], t.d.m_best_move) << timed;
    // One search: the iterations never start again.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_EQ(reports[i].m_depth, reports[i - 1].m_depth + 1);
    EXPECT_TRUE(is_legal(b, t.d.m_best_move));
  }
}

TEST(SearchLimits, LimitsThatAreNeverReachedChangeNothing) {
  // The driver's lines (without their milliseconds), moves and node counts of the bench positions
  // are those of the unlimited search, with and without a sink.
  auto strip_ms = [](const std::string& text) {
    std::string out;
    for (const std::string& line : search_test::lines_of(text)) out += line.substr(line.find('\t')) + "\n";
    return out;
  };
  std::atomic<bool> stop(false);
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) {
    const BOARD b = board_of(p.fen);
    TRACED_DISPATCHER plain, limited;
    plain.d.set_task(b, SEARCH_MIN_DEPTH, 5);
    SEARCH_LIMITS limits;
    limits.m_min_depth = SEARCH_MIN_DEPTH;
    limits.m_max_depth = 5;
    limits.m_soft_ms = limits.m_hard_ms = 3600 * 1000;
    limits.m_nodes = 1ull << 60;
    limits.m_stop = &stop;
    int reports = 0;
    limited.d.solve(b, limits, [&](const SEARCH_REPORT&) { ++reports; });
    EXPECT_EQ(limited.d.m_best_move, plain.d.m_best_move) << p.note;
    EXPECT_EQ(limited.d.total_nodes(), plain.d.total_nodes()) << p.note;
    EXPECT_EQ(strip_ms(limited.out.str()), strip_ms(plain.out.str())) << p.note;
    EXPECT_GT(reports, 0) << p.note;
  }
}

TEST(SearchReport, OnlyMovesPiecesReallyMakeAreKept) {
  // White: Ra1, Ke1, pawn e2; black: Ke8. A rook move carrying a promotion field (as a killer from
  // another node may) is the rook's move; a pawn's field off the last rank changes what make_move
  // does, so the line ends there, as it does at a move that is not legal.
  const BOARD b = board_of("4k3/8/8/8/8/8/4P3/R3K3 w - -");
  const auto with_field = [](const char* text) {
    const MOVE m = move_of(text);
    return MOVE(m.from(), m.to(), 1);
  };
  EXPECT_EQ(real_move(b, with_field("a1a8")), move_of("a1a8"));
  EXPECT_EQ(real_move(b, move_of("a1a8")), move_of("a1a8"));
  EXPECT_EQ(real_move(b, with_field("e2e3")), MOVE());
  EXPECT_EQ(real_move(b, move_of("e1e3")), MOVE());

  SEARCH_REPORT report;
  // Black's Ke8-e7 is e1e2 in its own frame; a1a2 is no move of black's.
  const MOVE line[] = {with_field("a1a8"), move_of("e1e2"), move_of("e2e4"), move_of("a1a2")};
  report.m_pv_length = 4;
  for (int i = 0; i < 4; ++i) report.m_pv[i] = line[i];
  report.keep_real_moves(b);
  EXPECT_EQ(report.pv_text(), "a1a8 e8e7 e2e4");
  report.m_pv[2] = with_field("e2e4");
  report.keep_real_moves(b);
  EXPECT_EQ(report.pv_text(), "a1a8 e8e7");
}

TEST(SearchReport, CentipawnsRoundTowardZero) {
  struct CASE {
    std::int32_t score;
    int cp;
  };
  const CASE cases[] = {{0, 0},     {128, 100},   {-128, -100}, {1, 0},         {-1, 0},
                        {127, 99},  {-127, -99},  {64, 50},     {SCORE::MAX, 12799}, {SCORE::MIN, -12799},
                        {INT32_MAX, 1677721599}, {INT32_MIN, -1677721600}};
  for (const CASE& c : cases) EXPECT_EQ(centipawns(c.score), c.cp) << c.score;
}

}  // namespace
