#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "book/ogdb.h"
#include "book/opening_db_generator.h"
#include "book/pgn_reader.h"
#include "core/board.h"
#include "core/constant_table.h"
#include "movegen/move_maker.h"
#include "tests/engine_process.h"

namespace {

struct GEN_RUN {
  int status = -1;
  std::string out, err;  // standard output and error of the run
  std::string db;        // the bytes of the database file
};

// Runs the generator on pgn_path, writing db_path, with both standard streams captured.
GEN_RUN run_generator_files(const std::string& pgn_path, const std::string& db_path, unsigned plies) {
  GEN_RUN r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = generate_opening_db(pgn_path, db_path, plies);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  r.db = slurp(db_path);
  return r;
}

GEN_RUN run_generator(const std::string& pgn, unsigned plies) {
  SCRATCH_DIR dir;
  write_file(dir.path() + "/games.pgn", pgn);
  return run_generator_files(dir.path() + "/games.pgn", dir.path() + "/book.ogdb", plies);
}

struct RECORD {
  bb_t key;
  std::vector<unsigned> slots;
};

std::vector<RECORD> records_of(const std::string& db) {
  std::vector<RECORD> res;
  EXPECT_EQ(db.size() % 16, 0u);
  for (std::size_t at = 0; at + 16 <= db.size(); at += 16) {
    RECORD r{0, {}};
    for (unsigned i = 0; i < 8; ++i) r.key |= static_cast<bb_t>(static_cast<unsigned char>(db[at + i])) << (8 * i);
    for (unsigned i = 0; i < 8; ++i) r.slots.push_back(static_cast<unsigned char>(db[at + 8 + i]));
    res.push_back(r);
  }
  return res;
}

// One position of the decision log: its two FEN lines, the key, the move lines, and the slot and
// key lines when a record was written.
struct BLOCK {
  std::string fen, mirror_fen;
  std::string hash;
  std::vector<std::string> move_lines;
  std::string slot_line, key_line;
};

// Splits the log into position blocks; the last line must be "total_printed: ...".
std::vector<BLOCK> blocks_of(const std::string& log, std::string& total_line) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<BLOCK> res;
  total_line.clear();
  for (std::size_t i = 0; i < lines.size();) {
    const std::string& l = lines[i];
    if (l.rfind("total_printed: ", 0) == 0) {
      total_line = l;
      EXPECT_EQ(i + 1, lines.size()) << "total_printed is the last line";
      break;
    }
    if (i + 2 >= lines.size() || lines[i + 2].rfind(" hash: ", 0) != 0) {
      ADD_FAILURE() << "no position block at line " << i << ": " << l;
      break;
    }
    BLOCK b;
    b.fen = l;
    b.mirror_fen = lines[i + 1];
    b.hash = lines[i + 2].substr(7);
    i += 3;
    if (i < lines.size() && lines[i] == "ZOB " + b.hash) ++i;
    while (i < lines.size() && (lines[i].rfind(" + ", 0) == 0 || lines[i].rfind(" - ", 0) == 0)) b.move_lines.push_back(lines[i++]);
    if (i + 1 < lines.size() && lines[i + 1] == " " + b.hash) {
      b.slot_line = lines[i];
      b.key_line = lines[i + 1];
      i += 2;
    }
    res.push_back(b);
  }
  return res;
}

// First moves and how the games went for White.
struct FIRST_MOVE {
  const char* san;
  int wins, draws, losses;
};

std::string first_move_games(const std::vector<FIRST_MOVE>& moves) {
  std::string pgn;
  for (const FIRST_MOVE& m : moves) {
    const struct {
      int n;
      const char* tag;
    } parts[] = {{m.wins, "1-0"}, {m.draws, "1/2-1/2"}, {m.losses, "0-1"}};
    for (const auto& p : parts)
      for (int i = 0; i < p.n; ++i) pgn += std::string("[Result \"") + p.tag + "\"]\n\n1. " + m.san + " *\n\n";
  }
  return pgn;
}

BOARD start_board() {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(START_FEN, rest));
  return b;
}

std::string to_string(bb_t v) { return std::to_string(static_cast<unsigned long long>(v)); }

struct SELECT_CASE {
  const char* name;
  std::vector<FIRST_MOVE> games;
  std::vector<std::string> move_lines;  // empty: the position is dropped
  std::vector<unsigned> slots;          // empty: no record
};

// Games of one ply each, so the start position is the only one counted: the whole log and the
// database are known exactly. Start position indices: b1c3 1, g1f3 2, b2b3 6, b2b4 7, c2c4 9,
// d2d4 11, e2e4 13, f2f4 15, g2g3 16.
TEST(OpeningDb, SelectsPopularAndSuccessfulMoves) {
  const SELECT_CASE cases[] = {
      {"9 games: dropped", {{"e4", 9, 0, 0}}, {}, {}},
      {"10 games: written; a move of 9 games is excluded",
       {{"e4", 5, 0, 5}, {"d4", 0, 0, 9}},
       {" + 10 e2e4 / e7e5 5 0 5 50% index=13", " - 9 d2d4 / d7d5 0 0 9 0% index=11"},
       {13, 13, 13, 13, 13, 13, 13, 13}},
      {"no decisive game scores 50", {{"e4", 0, 10, 0}}, {" + 10 e2e4 / e7e5 0 10 0 50% index=13"}, {13, 13, 13, 13, 13, 13, 13, 13}},
      {"below a fifth of the top move's games: excluded",
       {{"e4", 50, 0, 50}, {"c4", 0, 20, 0}, {"d4", 0, 15, 0}},
       {" + 100 e2e4 / e7e5 50 0 50 50% index=13", " + 20 c2c4 / c7c5 0 20 0 50% index=9",
        " - 15 d2d4 / d7d5 0 15 0 50% index=11"},
       {13, 9, 13, 9, 13, 9, 13, 9}},
      {"bar 60: 50 is taken, 45 is not",
       {{"e4", 30, 0, 20}, {"c4", 15, 0, 15}, {"d4", 9, 0, 11}},
       {" + 50 e2e4 / e7e5 30 0 20 60% index=13", " + 30 c2c4 / c7c5 15 0 15 50% index=9",
        " - 20 d2d4 / d7d5 9 0 11 45% index=11"},
       {13, 9, 13, 9, 13, 9, 13, 9}},
      {"bar 30 rises to 45: 34 is left out, 36 taken; slots a b c a b c a b",
       {{"e4", 15, 10, 35}, {"d4", 18, 0, 22}, {"c4", 12, 0, 23}, {"Nf3", 9, 0, 16}},
       {" + 60 e2e4 / e7e5 15 10 35 30% index=13", " + 40 d2d4 / d7d5 18 0 22 45% index=11",
        " - 35 c2c4 / c7c5 12 0 23 34% index=9", " + 25 g1f3 / g8f6 9 0 16 36% index=2"},
       {13, 11, 2, 13, 11, 2, 13, 11}},
      {"the bar never rises above 49",
       {{"e4", 15, 0, 35}, {"d4", 24, 0, 16}, {"c4", 6, 0, 24}},
       {" + 50 e2e4 / e7e5 15 0 35 30% index=13", " + 40 d2d4 / d7d5 24 0 16 60% index=11",
        " + 30 c2c4 / c7c5 6 0 24 20% index=9"},
       {13, 11, 9, 13, 11, 9, 13, 11}},
      {"equal totals: only the smaller MOVE word is ranked",
       {{"e4", 6, 0, 6}, {"d4", 6, 0, 6}, {"c4", 4, 0, 4}},
       {" + 12 d2d4 / d7d5 6 0 6 50% index=11", " - 8 c2c4 / c7c5 4 0 4 50% index=9"},
       {11, 11, 11, 11, 11, 11, 11, 11}},
      {"at most eight moves",
       {{"e4", 0, 18, 0}, {"d4", 0, 17, 0}, {"c4", 0, 16, 0}, {"Nf3", 0, 15, 0}, {"g3", 0, 14, 0},
        {"b3", 0, 13, 0}, {"f4", 0, 12, 0}, {"Nc3", 0, 11, 0}, {"b4", 0, 10, 0}},
       {" + 18 e2e4 / e7e5 0 18 0 50% index=13", " + 17 d2d4 / d7d5 0 17 0 50% index=11",
        " + 16 c2c4 / c7c5 0 16 0 50% index=9", " + 15 g1f3 / g8f6 0 15 0 50% index=2",
        " + 14 g2g3 / g7g6 0 14 0 50% index=16", " + 13 b2b3 / b7b6 0 13 0 50% index=6",
        " + 12 f2f4 / f7f5 0 12 0 50% index=15", " + 11 b1c3 / b8c6 0 11 0 50% index=1",
        " - 10 b2b4 / b7b5 0 10 0 50% index=7"},
       {13, 11, 9, 2, 16, 6, 15, 1}},
  };
  BOARD start = start_board();
  BOARD mirror = start;
  mirror.reflect_in_place();
  const std::string key = to_string(start.zobrist_hash(CONSTANT_TABLE::random_values));
  for (const SELECT_CASE& c : cases) {
    const GEN_RUN r = run_generator(first_move_games(c.games), 7);
    EXPECT_EQ(r.status, 0) << c.name;
    std::string expected;
    if (!c.move_lines.empty()) {
      expected = start.fen() + "\n" + mirror.fen() + "\n hash: " + key + "\n";
      for (const std::string& l : c.move_lines) expected += l + "\n";
      if (!c.slots.empty()) {
        for (unsigned s : c.slots) expected += " " + std::to_string(s);
        expected += "\n " + key + "\n";
      }
    }
    expected += c.move_lines.empty() ? "total_printed: 0 0\n" : "total_printed: 1 1\n";
    EXPECT_EQ(r.out, expected) << c.name;

    const std::vector<RECORD> records = records_of(r.db);
    ASSERT_EQ(records.size(), c.slots.empty() ? 0u : 1u) << c.name;
    if (!records.empty()) {
      EXPECT_EQ(to_string(records[0].key), key) << c.name;
      EXPECT_EQ(records[0].slots, c.slots) << c.name;
    }
  }
}

// The record bytes are the key and the entry, each least significant byte first, whatever the
// host's byte order.
TEST(OpeningDb, WritesLittleEndianRecords) {
  const GEN_RUN r = run_generator(first_move_games({{"e4", 0, 10, 0}, {"d4", 0, 20, 0}}), 7);
  ASSERT_EQ(r.db.size(), 16u);
  const bb_t key = start_board().zobrist_hash(CONSTANT_TABLE::random_values);
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(static_cast<unsigned char>(r.db[i]), (key >> (8 * i)) & 255u);
  const unsigned char entry[8] = {11, 13, 11, 13, 11, 13, 11, 13};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(static_cast<unsigned char>(r.db[8 + i]), entry[i]);
}

TEST(OpeningDb, CountsThePliesOfEveryGameUpToTheLimit) {
  std::string pgn = "junk before the first game\n";  // one skipped stretch
  for (int i = 0; i < 10; ++i) pgn += "[Result \"1-0\"]\n1. e4 e5 2. Nf3 *\n";
  pgn += "[Result \"1-0\"]\n\n*\n\n";  // a game without moves: another stretch
  // Games without a Result tag count as draws, even right after a won game.
  for (int i = 0; i < 12; ++i) pgn += "[Event \"e\"]\n1. d4 *\n";

  const GEN_RUN two = run_generator(pgn, 2);
  // 10 + 12 games, the junk before the first game and the game without moves.
  EXPECT_EQ(two.err, "corrupted MOVEs\nread :24\tHASH size: 2\n");
  std::string total;
  std::vector<std::string> lines;
  for (const BLOCK& b : blocks_of(two.out, total))
    for (const std::string& l : b.move_lines) lines.push_back(l);
  EXPECT_EQ(total, "total_printed: 2 2");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{" + 10 e2e4 / e7e5 0 0 10 0% index=13",
                                             " + 10 e2e4 / e7e5 10 0 0 100% index=13",
                                             " + 12 d2d4 / d7d5 0 12 0 50% index=11"}));

  const GEN_RUN seven = run_generator(pgn, 7);
  EXPECT_EQ(seven.err, "corrupted MOVEs\nread :24\tHASH size: 3\n");
  blocks_of(seven.out, total);
  EXPECT_EQ(total, "total_printed: 3 3");
  EXPECT_EQ(records_of(seven.db).size(), 3u);
}

TEST(OpeningDb, ReportsProgressEvery5000Games) {
  std::string pgn;
  for (int i = 0; i < 5001; ++i) pgn += "[Result \"1-0\"]\n1. e4 *\n";
  const GEN_RUN r = run_generator(pgn, 7);
  EXPECT_EQ(r.err, "read :5000\thash size: 1\nread :5001\tHASH size: 1\n");
}

// A position with White to move and its colour-mirrored twin with Black to move are one entry:
// each line alone reaches its positions in 5 games, too few to be written; together they reach
// four positions in 10 games. (The symmetric position after 1. e4 e5 without the en passant chance
// is also Black's position after 1. e3 e5 2. e4, where Black goes on with Nf6 in 5 games.)
TEST(OpeningDb, MergesColourMirroredPositions) {
  std::string pgn;
  for (int i = 0; i < 5; ++i) {
    pgn += "[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nf6 3. Ng1 Ng8 4. Nc3 *\n";
    pgn += "[Result \"0-1\"]\n1. e3 e5 2. e4 Nf6 3. Nf3 Ng8 4. Ng1 Nc6 *\n";
  }
  const GEN_RUN r = run_generator(pgn, 8);
  std::string total;
  const std::vector<BLOCK> blocks = blocks_of(r.out, total);
  EXPECT_EQ(total, "total_printed: 4 4");
  EXPECT_EQ(records_of(r.db).size(), 4u);
  bool found = false;
  for (const BLOCK& b : blocks) {
    ASSERT_FALSE(b.move_lines.empty());
    EXPECT_EQ(b.move_lines[0].substr(0, 6), " + 10 ");
    if (b.move_lines[0] == " + 10 b1c3 / b8c6 10 0 0 100% index=1") {
      found = true;
      EXPECT_EQ(b.fen, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - ");
      EXPECT_EQ(b.move_lines, (std::vector<std::string>{" + 10 b1c3 / b8c6 10 0 0 100% index=1",
                                                        " - 5 g1f3 / g8f6 5 0 0 100% index=3"}));
    }
  }
  EXPECT_TRUE(found);
}

// A collection whose games select no position writes an empty database; an input from which no
// game at all could be read is refused and the old database stays, with no file left beside it.
TEST(OpeningDb, GameLessInputIsRefusedAndEmptySelectionWritesAnEmptyDatabase) {
  {
    const GEN_RUN r = run_generator(first_move_games({{"e4", 9, 0, 0}}), 7);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "read :9\tHASH size: 1\n");
    EXPECT_EQ(r.out, "total_printed: 0 0\n");
    EXPECT_EQ(r.db, "");
  }
  struct GAMELESS_CASE {
    const char* name;
    std::string pgn;
    const char* counted;  // the counting line
  };
  const GAMELESS_CASE cases[] = {
      {"empty", "", "read :0\tHASH size: 0\n"},
      {"a text file", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n",
       "read :0\tHASH size: 0\n"},
      {"tags without moves", "[Event \"e\"]\n[Result \"1-0\"]\n\n1-0\n\n[Event \"f\"]\n", "read :1\tHASH size: 0\n"},
      {"a text too long", "[Event \"" + std::string(PGN_READER::MAX_TEXT + 1, 'x') + "\"]\n1. e4 *\n",
       "read :0\tHASH size: 0\n"},
  };
  for (const GAMELESS_CASE& c : cases) {
    SCRATCH_DIR dir;
    write_file(dir.path() + "/games.pgn", c.pgn);
    write_file(dir.path() + "/book.ogdb", "old contents");
    const GEN_RUN r = run_generator_files(dir.path() + "/games.pgn", dir.path() + "/book.ogdb", 7);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.counted), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find("no game could be read from " + dir.path() + "/games.pgn"), std::string::npos) << r.err;
    EXPECT_EQ(r.db, "old contents") << c.name;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book.ogdb", "games.pgn"})) << c.name;
  }
}

// Opens the FIFO for writing once the engine has opened it for reading, retrying while no reader
// is there (10 s at most); -1 when none came. The descriptor it returns blocks on writes.
int open_fifo_writer(const std::string& path) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, 0);
      return fd;
    }
    if (errno != ENXIO) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

bool write_all(int fd, const char* data, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = write(fd, data + at, size - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

struct FILES_RUN {
  ENGINE_RUN run;
  std::string db;
};

// The engine's gen_ogdb on a collection read from a plain file, from /dev/stdin on a pipe and from
// a FIFO: the pipe and the FIFO hand it over in pieces of whatever size, so the reader's buffer is
// refilled at other places than a file's. Games, log, messages and database bytes are the same.
TEST(OpeningDb, PipesAndFifosGiveTheDatabaseAFileGives) {
  SCRATCH_DIR dir;
  const std::string pgn_path = std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/world_matches.pgn";
  const std::string pgn = slurp(pgn_path);
  ASSERT_GT(pgn.size(), 100u * 8192u);  // straddles many buffer boundaries
  auto run = [&](const std::string& source, const std::string& db, const ENGINE_RUN_OPTIONS& options) {
    FILES_RUN r;
    r.run = run_engine({"gen_ogdb", source, db}, options);
    r.db = slurp(db);
    return r;
  };
  const FILES_RUN file = run(pgn_path, dir.path() + "/file.ogdb", ENGINE_RUN_OPTIONS());
  ASSERT_EQ(file.run.status, 0) << file.run.err;
  ASSERT_NE(file.run.err.find("read :1006\tHASH size: 393\n"), std::string::npos) << file.run.err;
  ASSERT_FALSE(file.db.empty());

  ENGINE_RUN_OPTIONS piped;
  piped.input = pgn;
  piped.input_through_pipe = true;
  const FILES_RUN pipe = run("/dev/stdin", dir.path() + "/pipe.ogdb", piped);

  const std::string fifo = dir.path() + "/games.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  FILES_RUN from_fifo;
  {
    ENGINE_CHILD child({"gen_ogdb", fifo, dir.path() + "/fifo.ogdb"});
    const int fd = open_fifo_writer(fifo);
    ASSERT_GE(fd, 0);
    // Unequal pieces with pauses, so that the reader often finds less than a buffer waiting.
    for (std::size_t at = 0, piece = 1; at < pgn.size(); at += piece, piece = piece * 7 % 30011 + 1) {
      ASSERT_TRUE(write_all(fd, pgn.data() + at, std::min(piece, pgn.size() - at)));
      if (piece % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    close(fd);
    from_fifo.run = child.wait();
    from_fifo.db = slurp(dir.path() + "/fifo.ogdb");
  }
  for (const FILES_RUN* r : {&pipe, static_cast<const FILES_RUN*>(&from_fifo)}) {
    const char* what = r == &pipe ? "pipe" : "FIFO";
    EXPECT_EQ(r->run.status, 0) << what;
    EXPECT_EQ(r->run.out, file.run.out) << what;
    EXPECT_EQ(r->run.err, file.run.err) << what;
    EXPECT_TRUE(r->db == file.db) << what;
  }
}

// A run ended by a signal while it reads (Ctrl-C, kill, a closed terminal) or while it writes its
// log to a reader that has gone (`| head`) leaves the old database as it was and no temporary file
// beside it. With SIGPIPE ignored, the failed log write is an error of its own: status 1.
TEST(OpeningDb, AnInterruptedRunLeavesTheOldDatabase) {
  const std::string pgn = slurp(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/world_matches.pgn");
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    SCRATCH_DIR dir;
    const std::string fifo = dir.path() + "/games.fifo", db = dir.path() + "/book.ogdb";
    write_file(db, "old contents");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ENGINE_CHILD child({"gen_ogdb", fifo, db});
    const int fd = open_fifo_writer(fifo);
    ASSERT_GE(fd, 0);
    // Part of the collection; the engine then waits for more, with its temporary file open.
    ASSERT_TRUE(write_all(fd, pgn.data(), pgn.size() / 3));
    bool temporary_seen = false;
    for (int attempt = 0; attempt < 2000 && !temporary_seen; ++attempt) {
      temporary_seen = names_in(dir.path()).size() == 3;
      if (!temporary_seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(temporary_seen) << sig;
    kill(child.pid(), sig);
    const ENGINE_RUN r = child.wait();
    close(fd);
    EXPECT_EQ(r.signal, sig);
    EXPECT_EQ(slurp(db), "old contents") << sig;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book.ogdb", "games.fifo"})) << sig;
  }
  for (bool sigpipe_ignored : {false, true}) {
    SCRATCH_DIR dir;
    const std::string db = dir.path() + "/book.ogdb";
    write_file(db, "old contents");
    ENGINE_RUN_OPTIONS options;
    options.output_reader_gone = true;
    options.sigpipe_ignored = sigpipe_ignored;
    const ENGINE_RUN r = run_engine({"gen_ogdb", std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/world_matches.pgn", db}, options);
    if (sigpipe_ignored) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("error writing the log to standard output; the database " + db + " is not written"),
                std::string::npos) << r.err.substr(r.err.size() - std::min<std::size_t>(r.err.size(), 300));
    } else {
      EXPECT_EQ(r.signal, SIGPIPE);
    }
    EXPECT_EQ(slurp(db), "old contents") << sigpipe_ignored;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book.ogdb"})) << sigpipe_ignored;
  }
  // The shell's file-size limit, met by the database itself (the log goes to /dev/null).
  SCRATCH_DIR dir;
  const std::string db = dir.path() + "/book.ogdb";
  write_file(db, "old contents");
  ENGINE_RUN_OPTIONS options;
  options.output_file = "/dev/null";
  options.file_size_limit = 1024;
  const ENGINE_RUN r = run_engine({"--max_depth", "40", "gen_ogdb", std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/twic0920.pgn", db}, options);
  EXPECT_EQ(r.signal, SIGXFSZ) << r.status;
  EXPECT_EQ(slurp(db), "old contents");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book.ogdb"}));
}

// Counting tables that outgrow the memory the process may have end the run with a message and
// status 1; the old database stays and no temporary file is left. (The address sanitizer's
// allocator reports an exhausted memory as its own error, so it only runs without it.)
TEST(OpeningDb, RunningOutOfMemoryLeavesTheOldDatabase) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs an allocator that reports exhaustion with bad_alloc";
#endif
  SCRATCH_DIR dir;
  const std::string pgn = dir.path() + "/all.pgn", db = dir.path() + "/book.ogdb";
  std::string all;
  for (const char* name : {"twic0920.pgn", "Carlsen.pgn", "world_matches.pgn"})
    all += slurp(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/" + name);
  write_file(pgn, all);
  write_file(db, "old contents");
  ENGINE_RUN_OPTIONS options;
  options.output_file = "/dev/null";
  options.address_space_limit = 40ULL << 20;
  const ENGINE_RUN r = run_engine({"--max_depth", "400", "gen_ogdb", pgn, db}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("out of memory counting the positions of " + pgn + "; the database " + db + " is not written"),
            std::string::npos) << r.err.substr(r.err.size() - std::min<std::size_t>(r.err.size(), 300));
  EXPECT_EQ(slurp(db), "old contents");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"all.pgn", "book.ogdb"}));
}

// A tag value that never ends, under an address-space cap far below its size: the reader's memory
// stays bounded, the text is skipped as a corrupted game, and the game-less input is refused
// without touching the database.
TEST(OpeningDb, AnEndlessTagValueIsSkippedInBoundedMemory) {
  SCRATCH_DIR dir;
  const std::string db = dir.path() + "/book.ogdb";
  write_file(db, "old contents");
  ENGINE_RUN_OPTIONS options;
  options.input = "[Event \"" + std::string(48u << 20, 'x');
  options.input_through_pipe = true;
#if defined(__SANITIZE_ADDRESS__)
  options.environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=16");
#else
  options.address_space_limit = 64ULL << 20;
#endif
  const ENGINE_RUN r = run_engine({"gen_ogdb", "/dev/stdin", db}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no game could be read from /dev/stdin"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(db), "old contents");
}

// The new database takes the old one's place with its permission bits, a read-only one included; a
// database reached through a symbolic link replaces (or, when the link leads nowhere yet, creates)
// the file the link leads to, and the link stays.
TEST(OpeningDb, TheNewDatabaseKeepsTheOldOnesModeAndLink) {
  namespace fs = std::filesystem;
  struct CASE {
    const char* what;
    bool old_file;  // real.ogdb exists before the run
    mode_t mode;    // its mode then, or the mode expected of a new file under umask 022
  } cases[] = {
      {"through a link", true, 0640},
      {"read-only", true, 0444},
      {"link to no file yet", false, 0644},
  };
  const mode_t umask_before = umask(022);
  for (const CASE& c : cases) {
    SCRATCH_DIR dir;
    write_file(dir.path() + "/games.pgn", first_move_games({{"e4", 10, 0, 0}}));
    const std::string real = dir.path() + "/real.ogdb", link = dir.path() + "/book.ogdb";
    if (c.old_file) {
      write_file(real, "old contents");
      ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
    }
    ASSERT_EQ(symlink("real.ogdb", link.c_str()), 0);
    const GEN_RUN r = run_generator_files(dir.path() + "/games.pgn", link, 7);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(records_of(r.db).size(), 1u) << c.what;
    EXPECT_TRUE(fs::is_symlink(link)) << c.what;
    EXPECT_EQ(slurp(real), r.db) << c.what;
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask, static_cast<fs::perms>(c.mode)) << c.what;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book.ogdb", "games.pgn", "real.ogdb"})) << c.what;
  }
  umask(umask_before);
}

// An output that is no regular file (a FIFO here; a device alike) is written as it is, not replaced
// by a file.
TEST(OpeningDb, AFifoOrDeviceAsTheDatabaseIsWrittenNotReplaced) {
  SCRATCH_DIR dir;
  write_file(dir.path() + "/games.pgn", first_move_games({{"e4", 10, 0, 0}}));
  const GEN_RUN file = run_generator_files(dir.path() + "/games.pgn", dir.path() + "/book.ogdb", 7);
  ASSERT_EQ(file.status, 0) << file.err;

  // The test holds the FIFO open for reading and writing, so that the run's open does not wait for
  // a reader and what it writes stays in the pipe (a few bytes) to be read afterwards.
  const std::string fifo = dir.path() + "/book.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = generate_opening_db(dir.path() + "/games.pgn", fifo, 7);
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  std::string from_fifo;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) from_fifo.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(from_fifo, file.db);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"book.fifo", "book.ogdb", "games.pgn"}));
}

TEST(OpeningDb, UnopenableFilesStopTheRunWithoutTouchingTheDatabase) {
  SCRATCH_DIR dir;
  const std::string db = dir.path() + "/book.ogdb";
  write_file(db, "old contents");
  const GEN_RUN missing_input = run_generator_files(dir.path() + "/missing.pgn", db, 7);
  EXPECT_EQ(missing_input.status, 1);
  EXPECT_NE(missing_input.err.find("missing.pgn"), std::string::npos) << missing_input.err;
  EXPECT_EQ(missing_input.out, "");
  EXPECT_EQ(missing_input.db, "old contents");
  // A directory opens as a stream but is no collection: it must not empty the database.
  const GEN_RUN directory_input = run_generator_files(dir.path(), db, 7);
  EXPECT_EQ(directory_input.status, 1);
  EXPECT_EQ(directory_input.out, "");
  EXPECT_EQ(directory_input.db, "old contents");

  write_file(dir.path() + "/games.pgn", first_move_games({{"e4", 10, 0, 0}}));
  const GEN_RUN bad_output = run_generator_files(dir.path() + "/games.pgn", dir.path() + "/no/such/dir/book.ogdb", 7);
  EXPECT_EQ(bad_output.status, 1);
  EXPECT_NE(bad_output.err.find("no/such/dir/book.ogdb"), std::string::npos) << bad_output.err;
  EXPECT_EQ(bad_output.out, "");

  // The same file as input and output: truncating the output would destroy the collection.
  const std::string games = first_move_games({{"e4", 10, 0, 0}});
  const GEN_RUN same_file = run_generator_files(dir.path() + "/games.pgn", dir.path() + "/./games.pgn", 7);
  EXPECT_EQ(same_file.status, 1);
  EXPECT_EQ(same_file.out, "");
  EXPECT_EQ(slurp(dir.path() + "/games.pgn"), games);

  // The same through the program's gen_ogdb mode.
  const ENGINE_RUN run = run_engine({"gen_ogdb", dir.path() + "/missing.pgn", db});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(slurp(db), "old contents");
}

// Rebuilds every logged position from its FEN line and checks it against its key and its record:
// the key of the FEN (and of the mirrored FEN) is the logged key, the taken moves' indices are the
// first slots in ranking order, every slot is a legal move's index, and the record holds exactly
// the logged slots. Returns the number of records checked.
std::size_t check_log_against_database(const GEN_RUN& r) {
  std::string total;
  const std::vector<BLOCK> blocks = blocks_of(r.out, total);
  EXPECT_EQ(total.rfind("total_printed: " + std::to_string(blocks.size()) + " ", 0), 0u) << total;
  const std::vector<RECORD> records = records_of(r.db);
  std::map<bb_t, std::vector<unsigned>> by_key;
  for (const RECORD& rec : records) by_key[rec.key] = rec.slots;

  std::size_t written = 0;
  for (const BLOCK& b : blocks) {
    BOARD pos;
    std::string rest;
    EXPECT_TRUE(b.fen.find(" w ") != std::string::npos) << b.fen;
    EXPECT_TRUE(pos.read_fen(b.fen, rest) && pos.is_valid()) << b.fen;
    const bb_t key = pos.zobrist_hash(CONSTANT_TABLE::random_values);
    EXPECT_EQ(b.hash, to_string(key)) << b.fen;
    // The second line is the FEN of the position's reflected board.
    BOARD reflected = pos;
    reflected.reflect_in_place();
    EXPECT_EQ(b.mirror_fen, reflected.fen()) << b.fen;

    const MOVE_MAKER legal(pos);
    std::vector<unsigned> taken;
    for (const std::string& l : b.move_lines) {
      const unsigned index = static_cast<unsigned>(std::stoul(l.substr(l.find(" index=") + 7)));
      EXPECT_LT(index, legal.m_count) << b.fen << l;
      // The logged move is the legal move at its index, in both notations.
      std::istringstream words(l);
      std::string sign, count, move, slash, mirrored;
      words >> sign >> count >> move >> slash >> mirrored;
      if (index < legal.m_count) {
        EXPECT_EQ(move, legal.move(index).coordinate_notation(false)) << l;
        EXPECT_EQ(mirrored, legal.move(index).coordinate_notation(true)) << l;
      }
      if (sign == "+") taken.push_back(index);
    }
    if (taken.empty()) {
      EXPECT_EQ(b.slot_line, "") << b.fen;
      continue;
    }
    ++written;
    std::vector<unsigned> slots;
    std::istringstream in(b.slot_line);
    for (unsigned s; in >> s;) slots.push_back(s);
    EXPECT_EQ(slots.size(), 8u) << b.slot_line;
    if (slots.size() != 8) continue;
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_LT(slots[i], legal.m_count) << b.fen;
      EXPECT_EQ(slots[i], taken[i % taken.size()]) << b.fen;
    }
    EXPECT_EQ(b.key_line, " " + to_string(key));
    EXPECT_EQ(by_key[key], slots) << b.fen;
  }
  EXPECT_EQ(records.size(), written);
  return written;
}

// Openings with castling on both sides, an en passant capture and an en passant chance not taken,
// each played by 10 to 14 games with mixed results.
std::string varied_collection() {
  const char* lines[] = {
      "1. e4 Nf6 2. e5 d5 3. exd6 e6 4. Nf3 Be7 5. Bd3 O-O 6. O-O Nc6",
      "1. e4 Nf6 2. e5 d5 3. d4 c5 4. c3 Nc6 5. Nf3 Bg4 6. Be2 e6",
      "1. d4 d5 2. c4 dxc4 3. e4 b5 4. a4 c6 5. axb5 cxb5 6. Qf3 Nc6",
      "1. Nf3 d5 2. g3 Nf6 3. Bg2 e6 4. O-O Be7 5. d3 O-O 6. Nbd2 c5",
      "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 e5",
  };
  const char* results[] = {"1-0", "0-1", "1/2-1/2", "1-0"};
  std::string pgn;
  for (int line = 0; line < 5; ++line)
    for (int i = 0; i < 10 + 2 * line; ++i)
      pgn += std::string("[Result \"") + results[(i + line) % 4] + "\"]\n\n" + lines[line] + " *\n\n";
  return pgn;
}

TEST(OpeningDb, LoggedPositionsMatchTheirRecords) {
  const GEN_RUN r = run_generator(varied_collection(), 12);
  EXPECT_GT(check_log_against_database(r), 30u);
}

// The same check over a real collection: 2234 games and 11 forfeits without moves, 7 plies.
TEST(OpeningDb, RealCollectionLogMatchesItsRecords) {
  SCRATCH_DIR dir;
  const GEN_RUN r = run_generator_files(std::string(ZELKORA_TEST_DATA_DIR) + "/pgn/twic0920.pgn", dir.path() + "/twic.ogdb", 7);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.substr(r.err.rfind("read :")), "read :2245\tHASH size: 1487\n");
  EXPECT_EQ(check_log_against_database(r), 126u);
}

// The generated file loads with one entry per record, and probing a stored position, with either
// colour to move, only ever plays moves the log marks as taken.
TEST(OpeningDb, GeneratedDatabaseLoadsAndPlaysOnlyTakenMoves) {
  SCRATCH_DIR dir;
  write_file(dir.path() + "/games.pgn", varied_collection());
  const GEN_RUN r = run_generator_files(dir.path() + "/games.pgn", dir.path() + "/book.ogdb", 12);
  const std::size_t n = records_of(r.db).size();
  ASSERT_GT(n, 0u);

  OGDB db;
  testing::internal::CaptureStderr();
  db.read(dir.path() + "/book.ogdb");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Read OGDB: " + std::to_string(n) + " entries " + std::to_string(n) + "\n");

  std::string total;
  std::srand(1);
  for (const BLOCK& b : blocks_of(r.out, total)) {
    if (b.slot_line.empty()) continue;
    BOARD stored;
    std::string rest;
    ASSERT_TRUE(stored.read_fen(b.fen, rest));
    // Its colour-mirrored twin: the same side-relative board with Black to move, read back from
    // its own FEN.
    BOARD twin = stored;
    twin.m_color = D;
    for (const std::string& fen : {b.fen, twin.fen()}) {
      BOARD pos;
      ASSERT_TRUE(pos.read_fen(fen, rest) && pos.is_valid()) << fen;
      const MOVE_MAKER legal(pos);
      std::set<unsigned> taken, played;
      for (const std::string& l : b.move_lines)
        if (l[1] == '+') taken.insert(static_cast<unsigned>(std::stoul(l.substr(l.find(" index=") + 7))));
      for (int i = 0; i < 200; ++i) {
        MOVE m{};
        ASSERT_TRUE(db.probe(pos, legal, m)) << fen;
        played.insert(legal.index_of(m));
      }
      EXPECT_EQ(played, taken) << fen;
    }
  }
  // A position no game reached is not in the book.
  BOARD other;
  std::string rest;
  ASSERT_TRUE(other.read_fen("4k3/8/8/8/8/8/8/4K3 w - -", rest));
  MOVE m{};
  EXPECT_FALSE(db.probe(other, MOVE_MAKER(other), m));
}

}  // namespace
