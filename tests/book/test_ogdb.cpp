// The opening database: loading files (and refusing damaged ones) and the book probe of solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "book/ogdb.h"
#include "core/constant_table.h"
#include "movegen/move_maker.h"
#include "search/dispatcher.h"
#include "tests/engine_process.h"
#include "tests/ogdb_test_util.h"
#include "tests/search_test_util.h"

namespace {

using search_test::board_of;
using search_test::lines_of;
using search_test::move_of;
using search_test::TRACED_DISPATCHER;

const char* const START = START_FEN;

using ogdb_test::BYTES;
using ogdb_test::entry_of;
using ogdb_test::key_of;
using ogdb_test::record;
using ogdb_test::write_file;
using ogdb_test::operator+;

// Reads path into db and returns what it wrote to standard error.
std::string read_reporting(OGDB& db, const std::string& path) {
  testing::internal::CaptureStderr();
  db.read(path);
  return testing::internal::GetCapturedStderr();
}

TEST(OpeningDatabase, ReadReportsRecordsAndDistinctKeys) {
  SCRATCH_DIR dir;
  const std::string path = dir.path() + "/book.ogdb";
  const bb_t key = 0x0807060504030201ULL, other = 0xFFEEDDCCBBAA9988ULL;
  {
    OGDB db;
    write_file(path, BYTES());
    EXPECT_EQ(read_reporting(db, path), "Read OGDB: 0 entries 0\n");
    EXPECT_TRUE(db.m_table.empty());
  }
  {
    OGDB db;
    const BYTES bytes = {1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    write_file(path, bytes);
    EXPECT_EQ(read_reporting(db, path), "Read OGDB: 1 entries 1\n");
    ASSERT_EQ(db.m_table.size(), 1u);
    EXPECT_EQ(db.m_table.at(key), 0x1716151413121110ULL) << "both words are little-endian";
  }
  {
    // The later of two records with one key wins; a second file adds to what is there.
    OGDB db;
    write_file(path, record(key, 1) + record(key, 2));
    EXPECT_EQ(read_reporting(db, path), "Read OGDB: 2 entries 1\n");
    EXPECT_EQ(db.m_table.at(key), 2u);
    write_file(path, record(other, 3) + record(key, 4) + record(other, 5));
    EXPECT_EQ(read_reporting(db, path), "Read OGDB: 3 entries 2\n");
    EXPECT_EQ(db.m_table.size(), 2u);
    EXPECT_EQ(db.m_table.at(key), 4u);
    EXPECT_EQ(db.m_table.at(other), 5u);
  }
}

TEST(OpeningDatabase, MissingOrDamagedFilesLoadNothing) {
  SCRATCH_DIR dir;
  const std::string path = dir.path() + "/book.ogdb";
  OGDB db;
  db.m_table[42] = 7;
  EXPECT_EQ(read_reporting(db, dir.path() + "/absent.ogdb"), "No ogdb found\n");
  // A size that is not a whole number of records: even the complete first record is refused.
  for (std::size_t extra : {1u, 4u, 15u}) {
    write_file(path, record(1, 2) + BYTES(extra, 0));
    EXPECT_EQ(read_reporting(db, path), "ogdb file " + path + " is damaged: its size " + std::to_string(16 + extra) +
                                            " is not a multiple of 16; no book loaded\n");
  }
  write_file(path, BYTES(5, 0));
  EXPECT_NE(read_reporting(db, path).find("is damaged"), std::string::npos);
  // A directory is no database file.
  EXPECT_EQ(read_reporting(db, dir.path()), "No ogdb found\n");
  ASSERT_EQ(db.m_table.size(), 1u);
  EXPECT_EQ(db.m_table.at(42), 7u);
}

// Keys that all share one residue modulo the table's bucket count (multiples of it) load about as
// fast as random keys of the same number and give the same table; with the key as its own hash
// they would all chain in one bucket and make loading quadratic (seconds here, minutes for a
// real-sized file).
TEST(OpeningDatabase, CraftedKeysLoadAsFastAsRandomOnes) {
  constexpr std::size_t N = 80000;
  std::unordered_map<bb_t, bb_t, BB_HASH> sized(100);
  for (bb_t k = 0; k < N; ++k) sized[k] = 0;
  const bb_t stride = sized.bucket_count();
  SCRATCH_DIR dir;
  BYTES crafted, random;
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (std::size_t i = 1; i <= N; ++i) {
    const BYTES c = record(stride * i, i);
    crafted.insert(crafted.end(), c.begin(), c.end());
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const BYTES r = record(x, i);
    random.insert(random.end(), r.begin(), r.end());
  }
  auto load_seconds = [&](const BYTES& bytes, const std::string& name) {
    write_file(dir.path() + "/" + name, bytes);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      OGDB db;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(read_reporting(db, dir.path() + "/" + name),
                "Read OGDB: " + std::to_string(N) + " entries " + std::to_string(N) + "\n");
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      EXPECT_EQ(db.m_table.size(), N);
      if (name == "crafted.ogdb") {
        EXPECT_EQ(db.m_table.at(stride * 777), 777u);
      }
    }
    return best;
  };
  const double crafted_seconds = load_seconds(crafted, "crafted.ogdb");
  const double random_seconds = load_seconds(random, "random.ogdb");
  EXPECT_LT(crafted_seconds, 10 * random_seconds + 0.25) << "random keys: " << random_seconds << " s";
}

// Solving with THE_OGDB holding the given records; the global book is emptied again afterwards.
class BookProbe : public testing::Test {
 protected:
  void TearDown() override { THE_OGDB.m_table.clear(); }
  static void put(const std::string& fen, bb_t entry) { THE_OGDB.m_table[key_of(fen)] = entry; }
};

TEST_F(BookProbe, AllZeroBytesPlayTheFirstLegalMoveWithoutSearching) {
  put(START, 0);
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::srand(seed);
    TRACED_DISPATCHER t(100);
    t.d.m_killers[3][0] = move_of("e2e4");
    t.d.set_task(board_of(START), 3, 7);
    EXPECT_EQ(t.out.str(), "OGDB: b1a3\n");
    EXPECT_EQ(t.d.m_best_move, move_of("b1a3"));
    EXPECT_EQ(t.d.total_nodes(), 0u);
    EXPECT_EQ(t.d.m_killers[3][0], move_of("e2e4")) << "a book answer keeps the killers";
    EXPECT_EQ(static_cast<bb_t>(THE_OGDB.m_entry), 0u) << "the hit's entry is kept";
  }
}

TEST_F(BookProbe, SlotsAreDrawnWithRandAndRepeatWithTheSeed) {
  // Bytes 3, 5, 3, 5, ...: an even draw plays legal move 3, an odd one legal move 5.
  const BOARD b = board_of(START);
  const MOVE_MAKER legal(b);
  put(START, entry_of({3, 5, 3, 5, 3, 5, 3, 5}));
  const auto run = [&](unsigned seed) {
    std::srand(seed);
    std::vector<MOVE> moves;
    TRACED_DISPATCHER t;
    for (int i = 0; i < 64; ++i) {
      t.d.set_task(b, 3, 7);
      moves.push_back(t.d.m_best_move);
    }
    EXPECT_EQ(lines_of(t.out.str()).size(), 64u);
    return moves;
  };
  const std::vector<MOVE> first = run(2024);
  std::srand(2024);
  unsigned threes = 0;
  for (const MOVE m : first) {
    const unsigned index = (std::rand() & 7) % 2 == 0 ? 3 : 5;
    EXPECT_EQ(m, legal.move(index));
    threes += index == 3;
  }
  EXPECT_GT(threes, 0u);
  EXPECT_LT(threes, 64u);
  EXPECT_EQ(run(2024), first);
}

TEST_F(BookProbe, TheColourMirroredTwinFindsTheSameEntry) {
  // After 1. e4 with black to move, and its mirror image with white to move: one key, one entry,
  // and the same side-relative move (legal move 7 of both: b1a3, b1c3, g1f3, g1h3, a2a3 ... ).
  const char* black = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
  const char* white = "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  ASSERT_EQ(key_of(black), key_of(white));
  put(white, entry_of({7, 7, 7, 7, 7, 7, 7, 7}));
  TRACED_DISPATCHER t;
  t.d.set_task(board_of(black), 3, 7);
  const MOVE from_black = t.d.m_best_move;
  t.d.set_task(board_of(white), 3, 7);
  EXPECT_EQ(from_black, t.d.m_best_move);
  EXPECT_EQ(from_black, MOVE_MAKER(board_of(black)).move(7));
  EXPECT_EQ(lines_of(t.out.str()).size(), 2u);
  EXPECT_EQ(lines_of(t.out.str())[0].rfind("OGDB: ", 0), 0u);
}

TEST_F(BookProbe, AnIndexBeyondTheLegalMovesMeansSearch) {
  // The start position has 20 legal moves. Even draws name index 20, odd ones index 0.
  put(START, entry_of({20, 0, 20, 0, 20, 0, 20, 0}));
  std::srand(77);
  std::vector<int> draws;
  for (int i = 0; i < 16; ++i) draws.push_back(std::rand() & 7);
  std::srand(77);
  for (int draw : draws) {
    TRACED_DISPATCHER t;
    t.d.set_task(board_of(START), 2, 3);
    const std::vector<std::string> lines = lines_of(t.out.str());
    if (draw % 2 == 0) {
      ASSERT_EQ(lines.size(), 2u) << "searched: two iteration reports";
      EXPECT_NE(lines[0].find("	dep 2	"), std::string::npos);
      EXPECT_GT(t.d.total_nodes(), 0u);
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{"OGDB: b1a3"}) << "the draw of a searched position still counted";
    }
  }
}

TEST_F(BookProbe, APositionWithoutLegalMovesIsNotLookedUp) {
  const char* mated = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
  put(mated, 0);
  std::srand(5);
  const int first_draw = std::rand();
  std::srand(5);
  TRACED_DISPATCHER t;
  t.d.set_task(board_of(mated), 3, 7);
  EXPECT_EQ(t.out.str(), "");
  EXPECT_TRUE(t.d.m_best_move.empty());
  EXPECT_EQ(std::rand(), first_draw) << "no draw was made";
}

TEST(OpeningDatabase, DebugModeLoadsTheFileNamedOgdb) {
  SCRATCH_DIR dir;
  write_file(dir.path() + "/ogdb", record(1, 0) + record(2, 0) + record(1, 0));
  write_file(dir.path() + "/short", BYTES(17, 0));
  ENGINE_RUN_OPTIONS options;
  options.work_dir = dir.path();
  const ENGINE_RUN run = run_engine({"debug"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Read OGDB: 3 entries 2\n");
  const ENGINE_RUN damaged = run_engine({"--ogdb", "short", "debug"}, options);
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(damaged.err,
            "ogdb file short is damaged: its size 17 is not a multiple of 16; no book loaded\n"
            "Read OGDB: 3 entries 2\n");
}

}  // namespace
