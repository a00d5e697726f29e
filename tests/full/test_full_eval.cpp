// The full evaluation: the traced path and the engine's agree weight for weight, the pawn cache
// changes nothing, the score is antisymmetric between the two sides, and a few positions score the
// way any chess player expects.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/board.h"
#include "full/eval_weights.h"
#include "full/evaluate.h"
#include "book/pgn_reader.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"

namespace {

BOARD board_of(const std::string& fen) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest) && b.is_valid()) << fen;
  return b;
}

// The EPD suites' positions, each followed by up to seven random legal plies (fixed seed), and every
// position of the first 60 games of a master-game collection.
std::vector<BOARD> sample_positions() {
  std::vector<BOARD> out;
  {
    std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/Carlsen.pgn", std::ios::binary);
    EXPECT_TRUE(in.good());
    PGN_READER reader(in);
    for (int game = 0; game < 60; ++game) {
      if (!reader.read_one_game()) {
        if (!reader.skip_corrupted_game()) break;
        continue;
      }
      BOARD b;
      std::string rest;
      b.read_fen(START_FEN, rest);
      for (unsigned i = 0; i < reader.n_moves(); ++i) {
        BOARD after;
        b.make_move(after, reader.move(i));
        after.reflect_in_place();
        b = after;
        out.push_back(b);
      }
    }
    EXPECT_GT(out.size(), 3000u);
  }
  std::mt19937 rng(20261225u);
  for (const char* name : {"wacnew.epd", "bratko_kopec_test.epd", "ECM.epd", "ERET.epd", "eet.epd"}) {
    std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/epd/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::string line, rest;
    while (std::getline(in, line)) {
      BOARD b;
      if (!b.read_fen(line, rest) || !b.is_valid()) continue;
      out.push_back(b);
      for (int ply = 0; ply < 7; ++ply) {
        const MOVE_MAKER moves(b);
        if (moves.m_count == 0) break;
        b = moves.board(rng() % moves.m_count);
        out.push_back(b);
      }
    }
  }
  return out;
}

// taper of the coefficients times a weight table.
int score_of_trace(const full::EVAL_TRACE& t, const full::EVAL_WEIGHTS& w) {
  int mg = 0, eg = 0;
  for (std::size_t i = 0; i < full::N_WEIGHTS; ++i) {
    mg += t.m_coef[i] * full::flat(w)[i].mg;
    eg += t.m_coef[i] * full::flat(w)[i].eg;
  }
  return full::taper(mg, eg, t.m_phase);
}

TEST(FullEval, TraceTimesWeightsIsTheScoreAndTheCacheChangesNothing) {
  const std::vector<BOARD> boards = sample_positions();
  ASSERT_GE(boards.size(), 14000u);
  static full::PAWN_CACHE cache;  // 256 KB: off the stack
  cache.clear();
  static full::EVAL_TRACE trace;
  for (const BOARD& b : boards) {
    const int traced = full::evaluate_traced(b, trace);
    const int plain = full::evaluate(b, cache);
    ASSERT_EQ(plain, traced) << b.fen();
    ASSERT_EQ(score_of_trace(trace, full::WEIGHTS), plain) << b.fen();
    ASSERT_EQ(full::evaluate(b, cache), plain) << b.fen();  // now from the cache
    ASSERT_LT(plain, full::EVAL_LIMIT);
    ASSERT_GT(plain, -full::EVAL_LIMIT);
  }
  // A table other than the compiled-in one: the coefficients do not depend on the weights' values.
  full::EVAL_WEIGHTS doubled = full::WEIGHTS;
  for (std::size_t i = 0; i < full::N_WEIGHTS; ++i) full::flat(doubled)[i] = {2 * full::flat(full::WEIGHTS)[i].mg, 2 * full::flat(full::WEIGHTS)[i].eg};
  const int base = full::evaluate_traced(boards[0], trace);
  EXPECT_NEAR(score_of_trace(trace, doubled), 2 * base, 1);
}

// The colour-flipped twin scores the same; the same pieces with the other side to move (the board
// mirrored, a "null move") get the opposite coefficients, but for the tempo.
TEST(FullEval, SidesAreScoredAlike) {
  const std::vector<BOARD> boards = sample_positions();
  static full::EVAL_TRACE a, b;
  static full::PAWN_CACHE cache;
  cache.clear();
  const std::size_t tempo = full::weight_index(full::WEIGHTS, full::WEIGHTS.tempo[0]);
  for (const BOARD& board : boards) {
    BOARD twin = board;
    twin.m_color ^= 1u;  // the same side-relative pieces, colours exchanged
    ASSERT_EQ(board_of(twin.fen()), twin);
    ASSERT_EQ(full::evaluate(twin, cache), full::evaluate(board, cache)) << board.fen();

    BOARD other = board;
    other.reflect_in_place();
    full::evaluate_traced(board, a);
    full::evaluate_traced(other, b);
    ASSERT_EQ(a.m_phase, b.m_phase);
    for (std::size_t i = 0; i < full::N_WEIGHTS; ++i)
      ASSERT_EQ(a.m_coef[i] + b.m_coef[i], i == tempo ? 2 : 0) << board.fen() << " weight " << i;
  }
}

TEST(FullEval, ScoresPointTheRightWay) {
  static full::PAWN_CACHE cache;
  cache.clear();
  auto eval = [&](const char* fen) { return full::evaluate(board_of(fen), cache); };
  // The start position: the tempo and nothing else.
  EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"),
            full::taper(full::WEIGHTS.tempo[0].mg, full::WEIGHTS.tempo[0].eg, full::PHASE_MAX));
  struct CASE {
    const char* better;
    const char* worse;
  };
  const CASE cases[] = {
      // a queen up, either side to move
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR b KQkq -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"},
      // a passed pawn on the seventh rank against one on the third
      {"8/4P1k1/8/8/8/8/6K1/8 w - -", "8/6k1/8/8/8/4P3/6K1/8 w - -"},
      // a centralised knight against one in the corner
      {"4k3/pppppppp/8/8/3N4/8/PPPPPPPP/4K3 w - -", "4k3/pppppppp/8/8/8/8/PPPPPPPP/N3K3 w - -"},
      // united pawns against doubled isolated ones
      {"4k3/8/8/8/8/3PP3/8/4K3 w - -", "4k3/8/8/8/4P3/4P3/8/4K3 w - -"},
      // the bishop pair against bishop and knight
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - -", "4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KN2 w - -"},
      // a castled king behind its pawns against one that walked out
      {"r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - -",
       "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1NK1/PPP2PPP/R1BQ1R2 w - -"},
  };
  for (const CASE& c : cases) EXPECT_GT(eval(c.better), eval(c.worse)) << c.better << " vs " << c.worse;
}

}  // namespace
