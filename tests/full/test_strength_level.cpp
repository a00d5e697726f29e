// The full engine's strength levels: the table's parameters weaken steadily as the level falls,
// the choice never takes a line far below the best, a level's search is small, reproducible and
// loses more, against a deeper reference search, the lower the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "book/pgn_game_reader.h"
#include "full/full_engine.h"
#include "full/position_key.h"
#include "full/strength_level.h"
#include "search/bench_positions.h"
#include "search/engine_options.h"
#include "tests/full/full_test_util.h"

namespace {

using full::FULL_ENGINE;
using full::LEVEL_PARAMS;
using full::STRENGTH_LEVEL;
using full::WDL_MODEL;

void set(FULL_ENGINE& engine, const char* name, const std::string& value) {
  std::string message;
  ASSERT_TRUE(engine.set_option(name, value, message));
  ASSERT_EQ(message, "") << name << " " << value;
}

TEST(StrengthLevel, ParametersWeakenSteadilyAsTheLevelFalls) {
  LEVEL_PARAMS previous = STRENGTH_LEVEL::params(STRENGTH_LEVEL::MIN_ELO);
  for (int elo = STRENGTH_LEVEL::MIN_ELO + 10; elo < STRENGTH_LEVEL::MAX_ELO; elo += 10) {
    const LEVEL_PARAMS p = STRENGTH_LEVEL::params(elo);
    SCOPED_TRACE(elo);
    EXPECT_EQ(p.m_elo, elo);
    EXPECT_GT(p.m_nodes, previous.m_nodes);
    EXPECT_LT(p.m_nodes, 2 * previous.m_nodes);  // no jump in the budget
    EXPECT_TRUE(p.m_max_depth == 0 || p.m_max_depth >= previous.m_max_depth);
    EXPECT_TRUE(previous.m_max_depth != 0 || p.m_max_depth == 0);
    // Up to the 2400 anchor a level chooses among lines; nearer the top one line is searched.
    EXPECT_GE(p.m_candidates, elo <= 2400 ? 2 : 1);
    EXPECT_LE(p.m_candidates, previous.m_candidates);
    EXPECT_LT(p.m_noise, previous.m_noise);
    EXPECT_GT(p.m_noise, 0.0);
    EXPECT_LE(p.m_max_drop, previous.m_max_drop);
    EXPECT_GT(p.m_max_drop, 0.0);
    previous = p;
  }
  // The top level is the engine itself; levels outside the range are clamped to it.
  const LEVEL_PARAMS top = STRENGTH_LEVEL::params(STRENGTH_LEVEL::MAX_ELO);
  EXPECT_EQ(top.m_nodes, 0u);
  EXPECT_EQ(top.m_noise, 0.0);
  EXPECT_FALSE(STRENGTH_LEVEL::weakens(STRENGTH_LEVEL::MAX_ELO));
  EXPECT_TRUE(STRENGTH_LEVEL::weakens(STRENGTH_LEVEL::MAX_ELO - 1));
  EXPECT_EQ(STRENGTH_LEVEL::params(9000).m_nodes, 0u);
  EXPECT_EQ(STRENGTH_LEVEL::params(0).m_nodes, STRENGTH_LEVEL::params(STRENGTH_LEVEL::MIN_ELO).m_nodes);
  EXPECT_EQ(STRENGTH_LEVEL::params(0).m_elo, STRENGTH_LEVEL::MIN_ELO);
}

TEST(StrengthLevel, NoiseIsABellOfUnitVariance) {
  std::uint64_t state = 12345;
  double sum = 0, squares = 0, most = 0;
  constexpr int N = 200000;
  for (int i = 0; i < N; ++i) {
    const double x = STRENGTH_LEVEL::noise(state);
    sum += x;
    squares += x * x;
    most = std::max(most, std::abs(x));
  }
  EXPECT_NEAR(sum / N, 0.0, 0.01);
  EXPECT_NEAR(squares / N, 1.0, 0.01);
  EXPECT_LE(most, 3.47);
  EXPECT_GT(most, 2.5);
}

TEST(StrengthLevel, ChoiceWandersAmongCloseLinesAndNeverFarBelowTheBest) {
  const WDL_MODEL model;
  struct CASE {
    std::vector<int> scores;  // best first
  };
  const CASE cases[] = {
      {{30, 25, 20, 10, 0}},            // quiet position, five close moves
      {{400, 120, 100, 90, -200}},      // one move wins a piece
      {{31990, 600, 500, 400}},         // a mate beside won positions
      {{-100, -900, -31990, -31990}},   // everything else loses far more
      {{0, -30, -60, -90, -120}},
  };
  int low_best = 0, high_best = 0, total = 0;
  for (const CASE& c : cases) {
    const int count = static_cast<int>(c.scores.size());
    for (int elo : {1350, 1700, 2000, 2300, 2500}) {
      const LEVEL_PARAMS level = STRENGTH_LEVEL::params(elo);
      const double best = STRENGTH_LEVEL::expected(c.scores[0], 58, model);
      std::map<int, int> picks;
      for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        const int i = STRENGTH_LEVEL::choose(level, c.scores.data(), count, 58, model, seed);
        ASSERT_GE(i, 0);
        ASSERT_LT(i, count);
        EXPECT_LE(best - STRENGTH_LEVEL::expected(c.scores[i], 58, model), level.m_max_drop) << elo;
        if (c.scores[0] >= 31000) {
          EXPECT_EQ(i, 0) << "a mate found is played";
        }
        ++picks[i];
        // The same seed, the same choice.
        EXPECT_EQ(STRENGTH_LEVEL::choose(level, c.scores.data(), count, 58, model, seed), i);
      }
      if (elo == 1350) low_best += picks[0];
      if (elo == 2500) high_best += picks[0];
      if (elo == 1350) total += 400;
    }
  }
  // The lowest level plays the best line less often than the highest, which plays it nearly always.
  EXPECT_LT(low_best, high_best);
  EXPECT_GT(high_best, total * 8 / 10);
  // Without noise, and with one line, the best line.
  const int scores[] = {10, 9, 8};
  EXPECT_EQ(STRENGTH_LEVEL::choose(STRENGTH_LEVEL::params(STRENGTH_LEVEL::MAX_ELO), scores, 3, 58, model, 7), 0);
  EXPECT_EQ(STRENGTH_LEVEL::choose(STRENGTH_LEVEL::params(1350), scores, 1, 58, model, 7), 0);
}

TEST(StrengthLevel, OptionsParseAndAreRefusedOutsideTheirRange) {
  FULL_ENGINE engine;
  EXPECT_FALSE(engine.limit_strength());
  EXPECT_EQ(engine.elo(), STRENGTH_LEVEL::MAX_ELO);
  struct CASE {
    const char* name;
    const char* value;
    bool accepted;
  };
  const CASE cases[] = {
      {engine_option::LIMIT_STRENGTH, "true", true}, {engine_option::LIMIT_STRENGTH, "yes", false},
      {engine_option::ELO, "1350", true},            {engine_option::ELO, "2850", true},
      {engine_option::ELO, "1349", false},           {engine_option::ELO, "2851", false},
      {engine_option::ELO, "-1500", false},          {engine_option::ELO, "1800x", false},
      {engine_option::ELO, "1800", true},
  };
  for (const CASE& c : cases) {
    const bool limit = engine.limit_strength();
    const int elo = engine.elo();
    std::string message;
    EXPECT_TRUE(engine.set_option(c.name, c.value, message));
    EXPECT_EQ(message.empty(), c.accepted) << c.name << " " << c.value << ": " << message;
    if (!c.accepted) {
      EXPECT_EQ(engine.limit_strength(), limit);
      EXPECT_EQ(engine.elo(), elo);
    }
  }
  EXPECT_TRUE(engine.limit_strength());
  EXPECT_EQ(engine.elo(), 1800);
}

// The lowest level searches a few thousand nodes at most, in MultiPV lines it reports; its answer is
// one of them and the same after a new game; the level off, the engine searches as before.
TEST(StrengthLevel, ALevelSearchesLittleReportsItsLinesAndRepeatsItself) {
  const BOARD root = full_test::board_of("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  std::vector<std::string> answers;
  for (int run = 0; run < 2; ++run) {
    FULL_ENGINE engine;
    set(engine, "Hash", "4");
    set(engine, engine_option::LIMIT_STRENGTH, "true");
    set(engine, engine_option::ELO, "1350");
    engine.new_game();
    std::string moves;
    for (int i = 0; i < 6; ++i) {
      SEARCH_TASK task;
      task.m_root = root;
      SEARCH_LIMITS limits;
      limits.m_soft_ms = 60000;
      limits.m_hard_ms = 60000;
      const full_test::OUTCOME o = full_test::search(engine, task, limits);
      // The level's budget ends iterations, three times it any search (POLL_INTERVAL after).
      EXPECT_LE(engine.last_nodes(), std::max<std::uint64_t>(3 * STRENGTH_LEVEL::params(1350).m_nodes, 4000) + 256);
      EXPECT_LE(engine.last_depth(), STRENGTH_LEVEL::params(1350).m_max_depth);
      // The lines of the last iteration, numbered, and the answer among their first moves.
      int lines = 0;
      bool among = false;
      for (const SEARCH_REPORT& r : o.all) {
        if (r.m_depth != engine.last_depth()) continue;
        ++lines;
        EXPECT_EQ(r.m_multipv, lines);
        among = among || (r.m_pv_length > 0 && r.m_pv[0] == o.result.m_move);
      }
      EXPECT_EQ(lines, STRENGTH_LEVEL::params(1350).m_candidates);
      EXPECT_TRUE(among);
      moves += coordinate_text(root, o.result.m_move, false) + " ";
    }
    answers.push_back(moves);
  }
  EXPECT_EQ(answers[0], answers[1]);
}

// Positions from master and open games (a collection in the test data): from every STRIDE-th game
// the position before one of its moves, that move's ply spread over the game by the game's number,
// so that the set holds openings, middlegames and endgames of every kind of player, as a level
// meets them in its games. The engine's bench positions come first.
std::vector<BOARD> level_positions() {
  constexpr int STRIDE = 8;
  constexpr int FIRST_PLY = 8;
  std::vector<BOARD> out;
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) out.push_back(full_test::board_of(p.fen));
  std::ifstream in(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/twic0920.pgn", std::ios::binary);
  EXPECT_TRUE(in.good());
  PGN_GAME_READER reader(in);
  PGN_GAME game;
  int index = 0;
  for (PGN_GAME_READER::STATUS status; (status = reader.next(game)) != PGN_GAME_READER::END; ++index) {
    const int plies = static_cast<int>(game.m_moves.size());
    if (status != PGN_GAME_READER::GAME || index % STRIDE != 0 || plies <= FIRST_PLY) continue;
    const int ply = FIRST_PLY + (index / STRIDE * 37) % (plies - FIRST_PLY);
    BOARD b = game.m_start;
    for (int i = 0; i < ply; ++i) b = full_test::after(b, game.m_moves[i]);
    out.push_back(b);
  }
  return out;
}

// Mean loss against a deeper reference search: the drop in expected score (the WDL model) from
// the reference's best move to the move the level plays, judged by the reference's search of the
// position after it. The lower the level, the larger the loss. The loss flattens towards the top
// (under 1 % there), so the levels are spaced wider at the top: 1350, 1650 and 2350 lose about
// 7 %, 4 % and 1 % here. Most moves lose nothing and a few decide a level's mean (a mate one level
// misses and another finds by luck, a tactic a shallow search sees and a deeper one misjudges), so
// the positions are many and of every kind: the bench positions and some 280 from games, each
// searched once by each level, from an empty table (a table warm from the same position would
// make the search deeper than the level). The reference searches well past the top level's budget.
TEST(StrengthLevel, MeanLossAgainstADeeperSearchRisesAsTheLevelFalls) {
  constexpr int REFERENCE_DEPTH = 14;
  const WDL_MODEL model;
  FULL_ENGINE reference;
  set(reference, "Hash", "16");
  struct POSITION {
    BOARD root;
    int material;
    MOVE best;
    double expected;
    std::map<std::uint32_t, double> after;  // reference expected score after each move judged
  };
  std::vector<POSITION> positions;
  for (const BOARD& root : level_positions()) {
    POSITION pos;
    pos.root = root;
    pos.material = full::wdl_material(pos.root);
    const full_test::OUTCOME o = full_test::search_depth(reference, pos.root, REFERENCE_DEPTH);
    pos.best = o.result.m_move;
    pos.expected = STRENGTH_LEVEL::expected(o.last.m_score, pos.material, model);
    positions.push_back(pos);
  }
  ASSERT_GT(positions.size(), 200u);  // the games were read
  auto drop_of = [&](POSITION& pos, MOVE m) {
    if (m == pos.best) return 0.0;
    auto at = pos.after.find(m.m_word);
    if (at == pos.after.end()) {
      const BOARD child = full_test::after(pos.root, m);
      const full_test::OUTCOME o = full_test::search_depth(reference, child, REFERENCE_DEPTH - 1);
      // After a mate or a stalemate the search reports nothing.
      const int child_score = o.reports > 0 ? o.last.m_score : child.king_attacked() ? -31990 : 0;
      at = pos.after.emplace(m.m_word, 1.0 - STRENGTH_LEVEL::expected(child_score, full::wdl_material(child), model)).first;
    }
    return std::max(0.0, pos.expected - at->second);
  };
  // The top level's searches cost a hundred times the others' and its gap to 1650 is the wider one:
  // it plays one position in three, and 1650 is measured against it on those.
  constexpr int TOP_EVERY = 3;
  struct LEVEL {
    int elo;
    int every;  // the level plays one position in every
  };
  const LEVEL LEVELS[] = {{1350, 1}, {1650, 1}, {2350, TOP_EVERY}};
  std::vector<double> drops[3];
  for (int l = 0; l < 3; ++l) {
    FULL_ENGINE engine;
    set(engine, "Hash", "16");
    set(engine, engine_option::LIMIT_STRENGTH, "true");
    set(engine, engine_option::ELO, std::to_string(LEVELS[l].elo));
    engine.new_game();
    drops[l].assign(positions.size(), 0.0);
    for (std::size_t i = 0; i < positions.size(); i += LEVELS[l].every) {
      set(engine, engine_option::CLEAR_HASH, "");
      SEARCH_TASK task;
      task.m_root = positions[i].root;
      SEARCH_LIMITS limits;
      const SEARCH_RESULT r = engine.search(task, limits, SEARCH_REPORT_SINK());
      ASSERT_TRUE(full_test::is_legal_root_move(task.m_root, r.m_move));
      drops[l][i] = drop_of(positions[i], r.m_move);
    }
  }
  // A level's mean drop over one position in `every` (a multiple of the level's own).
  auto mean = [&](int l, int every) {
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < positions.size(); i += every, ++count) sum += drops[l][i];
    return sum / count;
  };
  std::printf("mean loss over %zu positions: %d %.4f, %d %.4f; over one position in %d: %d %.4f, %d %.4f\n",
              positions.size(), LEVELS[0].elo, mean(0, 1), LEVELS[1].elo, mean(1, 1), TOP_EVERY, LEVELS[1].elo,
              mean(1, TOP_EVERY), LEVELS[2].elo, mean(2, TOP_EVERY));
  EXPECT_GT(mean(0, 1), mean(1, 1));
  EXPECT_GT(mean(1, TOP_EVERY), mean(2, TOP_EVERY));
}

}  // namespace
