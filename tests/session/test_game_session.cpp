// The game session: position set-up and moves that refuse bad input without a trace, history and
// repetitions, and the search thread (start, stop from another thread, wait, held infinite
// answers, callbacks that play the chosen move, destruction while searching).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session/game_session.h"
#include "core/board.h"
#include "movegen/move_maker.h"
#include "search/search_limits.h"

namespace {

using CLOCK = std::chrono::steady_clock;

const char* const MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";
const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -";

// What a done callback saw.
struct DONE_LOG {
  std::mutex mutex;
  int calls = 0;
  MOVE move = MOVE();
  BOARD root;
  GAME_SESSION::DONE_CALLBACK callback() {
    return [this](MOVE m, const BOARD& r) {
      std::lock_guard<std::mutex> lock(mutex);
      ++calls;
      move = m;
      root = r;
    };
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

SEARCH_LIMITS endless() {
  SEARCH_LIMITS limits;
  limits.m_infinite = true;
  return limits;
}

bool is_legal(const BOARD& b, MOVE m) {
  const MOVE_MAKER legal(b);
  return legal.index_of(m) < legal.m_count;
}

TEST(GameSession, RefusedInputChangesNothing) {
  std::ostringstream out;
  GAME_SESSION s(out);
  ASSERT_TRUE(s.play_move("e2e4"));
  const BOARD before = s.board();
  const char* const bad_fens[] = {
      "",
      "not a position",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",  // no side to move
      "4k3/8/8/8/8/8/8/3KK3 w - -",                          // two white kings
      "4k3/8/8/8/8/8/8/8 w - -",                             // no white king
      "4k3/4R3/8/8/8/8/8/4K3 w - -",                         // the side not to move is in check
  };
  for (const char* fen : bad_fens) EXPECT_FALSE(s.set_fen(fen)) << fen;
  const char* const bad_moves[] = {"", "e2e4", "e7e5x", "e7e8q", "e1e2", "a9a8", "E7E5", "0000", "e7e5 "};
  for (const char* text : bad_moves) EXPECT_FALSE(s.play_move(text)) << text;
  EXPECT_FALSE(s.play(MOVE()));
  EXPECT_EQ(s.board(), before);
  EXPECT_EQ(s.ply_count(), 1u);
  EXPECT_EQ(s.repetition_table_size(), 2u);
  EXPECT_FALSE(s.white_to_move());
}

TEST(GameSession, HistoryUndoAndRepetitions) {
  std::ostringstream out;
  GAME_SESSION s(out);
  const BOARD start = s.board();
  EXPECT_EQ(s.legal_moves().size(), 20u);
  EXPECT_EQ(s.repetitions(), 1);
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) ASSERT_TRUE(s.play_move(m)) << m;
  EXPECT_EQ(s.board(), start);
  EXPECT_EQ(s.repetitions(), 2);
  EXPECT_EQ(s.repetition_table_size(), 4u);
  EXPECT_EQ(s.history().size(), 4u);
  EXPECT_EQ(s.history()[0], start);
  // Moves are kept in their mover's frame: black's g8f6 is the word of g1f3 mirrored.
  const std::vector<MOVE> moves = s.moves();
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves[0], moves[1]);
  EXPECT_EQ(GAME_SESSION::move_text(s.history()[1], moves[1]), "g8f6");
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.repetitions(), 1);
  EXPECT_EQ(s.repetition_table_size(), 4u);
  while (s.undo()) {
  }
  EXPECT_EQ(s.board(), start);
  EXPECT_EQ(s.repetitions(), 1);
  EXPECT_EQ(s.repetition_table_size(), 1u);
  // A new position starts a new history; the rest of the text is handed back.
  std::string rest;
  ASSERT_TRUE(s.set_fen("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", &rest));
  EXPECT_NE(rest.find("0 1"), std::string::npos) << rest;
  EXPECT_EQ(s.ply_count(), 0u);
  EXPECT_FALSE(s.white_to_move());
  EXPECT_TRUE(s.play_move("e8d7"));
  // Castling and promotion texts.
  ASSERT_TRUE(s.set_fen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq -"));
  EXPECT_TRUE(s.play_move("e1c1"));
  EXPECT_FALSE(s.play_move("e8c8")) << "c8 is attacked by the pawn";
  EXPECT_TRUE(s.play_move("e8g8"));
  EXPECT_TRUE(s.play_move("b7a8n"));
  s.set_start();
  EXPECT_EQ(s.board(), start);
  EXPECT_EQ(s.ply_count(), 0u);
}

TEST(GameSession, StopFromAnotherThreadEndsAnEndlessSearch) {
  std::ostringstream out;
  GAME_SESSION s(out);
  ASSERT_TRUE(s.set_fen(MIDDLEGAME));
  DONE_LOG done;
  std::atomic<int> reports(0);
  std::atomic<bool> sink_on_caller(false);
  const std::thread::id caller = std::this_thread::get_id();
  ASSERT_TRUE(s.start(
      endless(),
      [&](const SEARCH_REPORT&) {
        ++reports;
        if (std::this_thread::get_id() == caller) sink_on_caller = true;
      },
      done.callback()));
  EXPECT_TRUE(s.is_searching());
  EXPECT_FALSE(s.start(endless(), SEARCH_REPORT_SINK(), done.callback())) << "one search at a time";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const CLOCK::time_point asked = CLOCK::now();
  std::thread([&] { s.stop(); }).join();
  s.wait();
  EXPECT_LT(std::chrono::duration<double>(CLOCK::now() - asked).count(), 1.0);
  EXPECT_FALSE(s.is_searching());
  EXPECT_EQ(done.count(), 1);
  EXPECT_TRUE(is_legal(done.root, done.move));
  EXPECT_GT(reports.load(), 0);
  EXPECT_FALSE(sink_on_caller.load());
  s.stop();  // nothing to stop
  s.wait();  // nothing to wait for
}

TEST(GameSession, AnInfiniteSearchHoldsItsAnswerUntilStopped) {
  std::ostringstream out;
  GAME_SESSION s(out);
  ASSERT_TRUE(s.set_fen(MATE_IN_ONE));
  DONE_LOG done;
  ASSERT_TRUE(s.start(endless(), SEARCH_REPORT_SINK(), done.callback()));
  // The mate ends the search at depth 3 at once; the answer waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(done.count(), 0);
  EXPECT_TRUE(s.is_searching());
  s.stop();
  s.wait();
  EXPECT_EQ(done.count(), 1);
  EXPECT_EQ(GAME_SESSION::move_text(done.root, done.move), "d1d8");
  // Without m_infinite the same search answers by itself.
  SEARCH_LIMITS capped;
  capped.m_max_depth = 5;
  ASSERT_TRUE(s.start(capped, SEARCH_REPORT_SINK(), done.callback()));
  s.wait();
  EXPECT_EQ(done.count(), 2);
}

TEST(GameSession, APonderSearchHoldsItsAnswerUntilPonderhitOrStop) {
  std::ostringstream out;
  GAME_SESSION s(out);
  ASSERT_TRUE(s.set_fen(MATE_IN_ONE));
  DONE_LOG done;
  for (const bool hit : {true, false}) {
    std::atomic<bool> pondering(true);
    SEARCH_LIMITS limits;
    limits.m_max_depth = 5;
    limits.m_ponder = &pondering;
    const int before = done.count();
    ASSERT_TRUE(s.start(limits, SEARCH_REPORT_SINK(), done.callback()));
    // The mate ends the search at once; the answer waits for the ponderhit (or the stop).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(done.count(), before);
    EXPECT_TRUE(s.is_searching());
    if (hit) s.ponderhit();
    else s.stop();
    s.wait();
    EXPECT_EQ(done.count(), before + 1);
    EXPECT_EQ(pondering.load(), !hit);
    EXPECT_EQ(GAME_SESSION::move_text(done.root, done.move), "d1d8");
  }
  EXPECT_EQ(done.count(), 2);
  s.ponderhit();  // nothing to hit
}

TEST(GameSession, TheSearchWorksOnACopyAndItsCallbackMayPlayTheMove) {
  std::ostringstream out;
  GAME_SESSION s(out);
  ASSERT_TRUE(s.set_fen(MATE_IN_ONE));
  const BOARD searched = s.board();
  std::promise<void> release;
  std::shared_future<void> released(release.get_future());
  DONE_LOG done;
  bool played = false;
  const GAME_SESSION::DONE_CALLBACK play = [&](MOVE m, const BOARD& root) {
    released.wait();  // the position changes meanwhile
    done.callback()(m, root);
    ASSERT_TRUE(s.set_fen(MATE_IN_ONE));
    played = s.play(m) && s.is_searching();
  };
  SEARCH_LIMITS capped;
  capped.m_max_depth = 4;
  ASSERT_TRUE(s.start(capped, SEARCH_REPORT_SINK(), play));
  ASSERT_TRUE(s.set_fen(MIDDLEGAME));
  ASSERT_TRUE(s.play_move("e1g1"));
  release.set_value();
  s.wait();
  EXPECT_EQ(done.root, searched);
  EXPECT_TRUE(played);
  EXPECT_FALSE(s.white_to_move());
  EXPECT_EQ(s.ply_count(), 1u);
  EXPECT_EQ(s.legal_moves().size(), 0u) << "checkmated";
}

TEST(GameSession, DestructionStopsAndJoinsARunningSearch) {
  DONE_LOG done;
  const CLOCK::time_point start = CLOCK::now();
  {
    std::ostringstream out;
    GAME_SESSION s(out);
    ASSERT_TRUE(s.set_fen(MIDDLEGAME));
    ASSERT_TRUE(s.start(endless(), SEARCH_REPORT_SINK(), done.callback()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(done.count(), 1);
  EXPECT_LT(std::chrono::duration<double>(CLOCK::now() - start).count(), 1.5);
}

TEST(GameSession, NoLegalMoveAnswersTheEmptyMove) {
  std::ostringstream out;
  GAME_SESSION s(out);
  DONE_LOG done;
  for (const char* fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", "7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
    ASSERT_TRUE(s.set_fen(fen));
    SEARCH_LIMITS capped;
    capped.m_max_depth = 4;
    ASSERT_TRUE(s.start(capped, SEARCH_REPORT_SINK(), done.callback()));
    s.wait();
    EXPECT_TRUE(done.move.empty()) << fen;
    EXPECT_EQ(GAME_SESSION::move_text(done.root, done.move), "") << fen;
  }
}

}  // namespace

namespace {

// The half-move clock starts from the FEN's counter, counts every move, starts again at a pawn move
// or a capture, and undo gives the earlier value back; it is what a search gets for the fifty-move
// rule.
TEST(GameSession, HalfMoveClockFollowsTheGame) {
  std::ostringstream out;
  GAME_SESSION s(out);
  EXPECT_EQ(s.halfmove_clock(), 0);
  ASSERT_TRUE(s.set_fen("4k3/8/8/3p4/8/2N5/8/4K3 w - - 37 60"));
  EXPECT_EQ(s.halfmove_clock(), 37);
  const struct {
    const char* move;
    int clock;
  } steps[] = {{"c3b5", 38}, {"e8d7", 39}, {"b5d4", 40}, {"d7d6", 41}, {"d4f5", 42}, {"d6e5", 43}, {"f5e3", 44},
               {"d5d4", 0},  {"e3c4", 1},  {"e5d5", 2},  {"e1d2", 3},  {"d5c4", 0}};
  for (const auto& step : steps) {
    ASSERT_TRUE(s.play_move(step.move)) << step.move;
    EXPECT_EQ(s.halfmove_clock(), step.clock) << step.move;
  }
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.halfmove_clock(), 3);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.halfmove_clock(), 44);
  // A FEN without counters, or with text where the counter goes, starts at 0.
  ASSERT_TRUE(s.set_fen("4k3/8/8/8/8/8/8/4K2R w K -"));
  EXPECT_EQ(s.halfmove_clock(), 0);
  ASSERT_TRUE(s.set_fen("4k3/8/8/8/8/8/8/4K2R w K - x 1"));
  EXPECT_EQ(s.halfmove_clock(), 0);
}

// Either engine answers a legal move through the same calls; the choice and the full engine's
// options wait while a search runs and are kept for an engine built later.
TEST(GameSession, EitherEngineSearchesBehindTheSameCalls) {
  std::ostringstream out;
  GAME_SESSION s(out);
  EXPECT_EQ(s.engine_kind(), GAME_SESSION::CLASSIC);
  EXPECT_EQ(s.set_engine_option("Hash", "1"), "");  // stored: the full engine is not built yet
  for (const GAME_SESSION::ENGINE_KIND kind : {GAME_SESSION::FULL, GAME_SESSION::CLASSIC, GAME_SESSION::FULL}) {
    ASSERT_TRUE(s.set_engine(kind));
    EXPECT_EQ(s.engine_kind(), kind);
    s.new_game();
    ASSERT_TRUE(s.set_fen(MIDDLEGAME));
    DONE_LOG done;
    SEARCH_LIMITS limits;
    limits.m_max_depth = 3;
    ASSERT_TRUE(s.start(limits, SEARCH_REPORT_SINK(), done.callback()));
    s.wait();
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(is_legal(s.board(), done.move));
  }
  DONE_LOG held;
  ASSERT_TRUE(s.start(endless(), SEARCH_REPORT_SINK(), held.callback()));
  EXPECT_FALSE(s.set_engine(GAME_SESSION::CLASSIC));
  EXPECT_EQ(s.engine_kind(), GAME_SESSION::FULL);
  s.stop();
  s.wait();
  EXPECT_EQ(held.count(), 1);
}

}  // namespace
