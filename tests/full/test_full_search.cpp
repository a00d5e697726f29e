// The full engine's search: mates by distance (also through the table), draws by repetition, the
// fifty-move rule and material, determinism, limits, options and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "full/bench.h"
#include "tests/full/full_test_util.h"

using namespace full_test;

TEST(FullSearch, MateInNIsReportedWithItsExactDistance) {
  struct CASE {
    const char* fen;
    int mate;
  };
  // Distances confirmed by an independent engine.
  const CASE cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},
      {"8/8/8/k7/8/8/8/K6Q w - - 0 1", 4},
      {"8/8/8/8/8/1k6/8/K6Q w - - 0 1", 5},
      {"1k6/8/1K6/8/8/8/8/3R4 b - - 0 1", -2},
  };
  for (const CASE& c : cases) {
    full::FULL_ENGINE engine;
    const BOARD root = board_of(c.fen);
    const OUTCOME o = search_depth(engine, root, 24);
    EXPECT_EQ(o.last.m_mate, c.mate) << c.fen;
    EXPECT_TRUE(is_legal_root_move(root, o.result.m_move)) << c.fen;
  }
}

TEST(FullSearch, MateKeepsItsDistanceWhenTheTableAlreadyHoldsIt) {
  // The mate in 5 is searched first; the positions two and four plies down its line are then found
  // in the table, whose mate scores must be read relative to the new root.
  full::FULL_ENGINE engine;
  BOARD root = board_of("8/8/8/8/8/1k6/8/K6Q w - - 0 1");
  OUTCOME o = search_depth(engine, root, 24);
  ASSERT_EQ(o.last.m_mate, 5);
  ASSERT_GE(o.last.m_pv_length, 4);
  const SEARCH_REPORT line = o.last;
  for (int plies = 2; plies <= 4; plies += 2) {
    BOARD b = root;
    for (int i = 0; i < plies; ++i) b = after(b, line.m_pv[i]);
    o = search_depth(engine, b, 24);
    EXPECT_EQ(o.last.m_mate, 5 - plies / 2) << "after " << plies << " plies";
  }
}

TEST(FullSearch, PerpetualCheckIsTheOnlyEscapeAndScoresZero) {
  // White is a queen and two rooks down and mated soon unless it checks for ever: Qf7+ Kh8 Qf8+ Kh7.
  full::FULL_ENGINE engine;
  const BOARD root = board_of("8/7k/6pp/q7/8/5Q2/rr4PP/7K w - - 0 1");
  const OUTCOME o = search_depth(engine, root, 10);
  EXPECT_EQ(o.result.m_move, move_of(root, "f3f7"));
  EXPECT_EQ(o.last.m_score, 0);
  EXPECT_EQ(o.last.m_mate, 0);
}

TEST(FullSearch, RepetitionOfAGamePositionCountsAsADraw) {
  // The game went Qf7+ Kh8 Qf8+ Kh7; Qf7+ now repeats a position of the game. Without the game
  // White is lost; with it the repetition is found at once.
  const BOARD start = board_of("8/7k/6pp/q7/8/5Q2/rr4PP/7K w - - 0 1");
  std::vector<BOARD> history{start};
  BOARD b = start;
  for (const char* m : {"f3f7", "h7h8", "f7f8"}) {
    b = after(b, move_of(b, m));
    history.push_back(b);
  }
  const BOARD root = after(b, move_of(b, "h8h7"));
  full::FULL_ENGINE engine;
  EXPECT_LT(search_depth(engine, root, 1).last.m_score, -500);
  engine.new_game();
  const OUTCOME o = search_depth(engine, root, 1, 4, history);
  EXPECT_EQ(o.last.m_score, 0);
  EXPECT_EQ(o.result.m_move, move_of(root, "f8f7"));
}

TEST(FullSearch, FiftyMoveRuleDrawsUnlessTheHundredthHalfMoveMates) {
  full::FULL_ENGINE engine;
  // A queen up, but every move reaches the hundredth half-move without mate.
  EXPECT_EQ(search_depth(engine, board_of("8/8/8/8/8/1k6/8/K6Q w - - 99 1"), 6, 99).last.m_score, 0);
  engine.new_game();
  // The same clock, but the hundredth half-move mates.
  EXPECT_EQ(search_depth(engine, board_of("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 1"), 6, 99).last.m_mate, 1);
  engine.new_game();
  // Without the clock the queen wins.
  EXPECT_GT(search_depth(engine, board_of("8/8/8/8/8/1k6/8/K6Q w - - 0 1"), 6, 0).last.m_score, 500);
}

TEST(FullSearch, InsufficientMaterialIsADraw) {
  full::FULL_ENGINE engine;
  EXPECT_EQ(search_depth(engine, board_of("8/8/4k3/8/8/3NK3/8/8 w - - 0 1"), 8).last.m_score, 0);
}

TEST(FullSearch, SameSearchesAfterNewGameCountTheSameNodes) {
  const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
  full::FULL_ENGINE engine;
  for (const char* fen : fens) {
    std::uint64_t nodes[2];
    MOVE moves[2];
    for (int run = 0; run < 2; ++run) {
      engine.new_game();
      const OUTCOME o = search_depth(engine, board_of(fen), 9);
      nodes[run] = engine.last_nodes();
      moves[run] = o.result.m_move;
    }
    EXPECT_EQ(nodes[0], nodes[1]) << fen;
    EXPECT_EQ(moves[0], moves[1]) << fen;
  }
  // A node budget stops at the same node every time too, a little past the budget.
  std::uint64_t budget_nodes[2];
  for (int run = 0; run < 2; ++run) {
    engine.new_game();
    SEARCH_TASK task{board_of(fens[0]), {}, 0};
    SEARCH_LIMITS limits;
    limits.m_nodes = 30000;
    search(engine, task, limits);
    budget_nodes[run] = engine.last_nodes();
  }
  EXPECT_EQ(budget_nodes[0], budget_nodes[1]);
  EXPECT_GE(budget_nodes[0], 30000u);
  EXPECT_LT(budget_nodes[0], 32000u);
}

TEST(FullSearch, BenchSignature) {
  // Every change of the full search changes this figure; the commit that does says `Bench: N` and
  // updates FULL_BENCH_SIGNATURE (full/bench.h).
  EXPECT_EQ(full::run_bench().m_nodes, full::FULL_BENCH_SIGNATURE);
}

TEST(FullSearch, LimitsStopTheSearchWithALegalMove) {
  full::FULL_ENGINE engine;
  const BOARD root = board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  SEARCH_TASK task{root, {}, 0};
  // A stop flag already set ends the search at its first look at the limits, with a legal move.
  std::atomic<bool> stop{true};
  SEARCH_LIMITS stopped;
  stopped.m_stop = &stop;
  OUTCOME o = search(engine, task, stopped);
  EXPECT_TRUE(is_legal_root_move(root, o.result.m_move));
  EXPECT_LE(o.last.m_depth, 2);
  // The root moves given are the only ones searched.
  SEARCH_LIMITS only;
  only.m_max_depth = 6;
  only.m_root_moves = {move_of(root, "a2a3"), move_of(root, "h1g1")};
  o = search(engine, task, only);
  EXPECT_TRUE(o.result.m_move == only.m_root_moves[0] || o.result.m_move == only.m_root_moves[1]);
  // A time budget ends the search in time.
  SEARCH_LIMITS timed;
  timed.m_soft_ms = 50;
  timed.m_hard_ms = 100;
  o = search(engine, task, timed);
  EXPECT_TRUE(is_legal_root_move(root, o.result.m_move));
  EXPECT_LT(o.last.m_elapsed_ms, 2000);
  // No legal move: the empty answer.
  EXPECT_TRUE(search_depth(engine, board_of("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), 5).result.m_move.empty());
}

TEST(FullSearch, ReportsCarryLegalLinesAndMultiPV) {
  full::FULL_ENGINE engine;
  std::string message;
  ASSERT_TRUE(engine.set_option("MultiPV", "3", message));
  const BOARD root = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  const OUTCOME o = search_depth(engine, root, 6);
  std::vector<SEARCH_REPORT> depth6;
  for (const SEARCH_REPORT& r : o.all)
    if (r.m_depth == 6) depth6.push_back(r);
  ASSERT_EQ(depth6.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const SEARCH_REPORT& r = depth6[k];
    EXPECT_EQ(r.m_multipv, k + 1);
    EXPECT_EQ(r.m_units_per_pawn, 100);
    EXPECT_TRUE(r.m_black_at_root);
    ASSERT_GE(r.m_pv_length, 1);
    EXPECT_EQ(full::legal_prefix(root, r.m_pv, r.m_pv_length), r.m_pv_length);
    if (k > 0) {
      EXPECT_LE(r.m_score, depth6[k - 1].m_score);
      EXPECT_NE(r.m_pv[0], depth6[k - 1].m_pv[0]);
    }
  }
  // The root's table entry is the best line's, not that of a line searched after it (the answer
  // of a stopped search and the ponder move come from there).
  full::TT_HIT hit;
  ASSERT_TRUE(engine.table().probe(full::key_of(root), hit));
  EXPECT_EQ(hit.m_move, o.result.m_move);
  EXPECT_EQ(hit.m_move, depth6[0].m_pv[0]);
}

TEST(FullSearch, HashThreadsAndOtherOptions) {
  full::FULL_ENGINE engine;
  std::string message;
  EXPECT_EQ(engine.hash_mb(), 64u);
  EXPECT_TRUE(engine.set_option("Hash", "1", message));
  EXPECT_EQ(engine.hash_mb(), 1u);
  EXPECT_TRUE(message.empty());
  // Larger than this machine can hold (or refused as out of range): the old table stays.
  EXPECT_TRUE(engine.set_option("Hash", "65536", message));
  if (!message.empty()) {
    EXPECT_EQ(engine.hash_mb(), 1u);
  }
  message.clear();
  EXPECT_TRUE(engine.set_option("Hash", "0", message));
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(engine.hash_mb() == 1u || engine.hash_mb() == 65536u, true);
  EXPECT_TRUE(engine.set_option("Hash", "8", message));
  EXPECT_EQ(engine.hash_mb(), 8u);
  EXPECT_TRUE(engine.set_option("Threads", "3", message));
  EXPECT_EQ(engine.threads(), 3);
  message.clear();
  EXPECT_TRUE(engine.set_option("Threads", "x", message));
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(engine.threads(), 3);
  EXPECT_TRUE(engine.set_option("Clear Hash", "", message));
  EXPECT_FALSE(engine.set_option("MinDepth", "3", message));
}
