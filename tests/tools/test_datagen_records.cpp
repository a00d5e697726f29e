// The data generator's training records: what a run writes, its resume after an interrupted write,
// the settings a file keeps (a network file, Chess960 starts), and the converters to and from text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "full/full_engine.h"
#include "full/nnue.h"
#include "movegen/attacks.h"
#include "tools/common/training_record.h"
#include "tools/datagen/record_convert.h"
#include "tools/datagen/record_file.h"
#include "tools/datagen/self_play.h"

namespace {

using zk_tools::TRAINING_RECORD;

// Reads the file as raw bytes: binary mode keeps the platform from translating line ends, which
// would shift the 32-byte records. A file that cannot be opened comes back as an empty string, so
// callers check the size or content before relying on it.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<TRAINING_RECORD> records_of(const std::string& bytes) {
  // Integer division drops a cut-off record at the end: 77 bytes give two records. Tests that care
  // about a whole file therefore check size % 32 themselves.
  std::vector<TRAINING_RECORD> out(bytes.size() / 32);
  for (std::size_t i = 0; i < out.size(); ++i) std::memcpy(out[i].m_bytes, bytes.data() + 32 * i, 32);
  return out;
}

// Options for a run that ends quickly. The hard node limit stays at its default of 4 * m_nodes,
// here 1200, and the run id 5 is what the tests expect to read back from each record. m_games is
// the number of games this run adds, not a total for the file.
zk_tools::DATAGEN_OPTIONS tiny_run(const std::string& path, std::uint64_t seed, std::uint64_t games) {
  zk_tools::DATAGEN_OPTIONS o;
  o.m_out = path;
  o.m_threads = 2;
  o.m_nodes = 300;
  o.m_seed = seed;
  o.m_games = games;
  o.m_run = 5;
  o.m_hash_mb = 1;
  o.m_report_seconds = 1000;
  return o;
}

// Counts the pieces of one kind, or every piece when kind is negative. Kind 0 is the pawn and kind
// 5 the king.
int count(const TRAINING_RECORD& r, int kind) {
  int n = 0;
  zk_tools::for_each_piece(r, [&](int, int k, int) { n += kind < 0 || k == kind; });
  return n;
}

// The records and their state file have to go together: records without a state are refused by the
// next run. Tests call this first as well as last, because a failed ASSERT leaves the test before
// its final cleanup. A file that does not exist is no problem, as the results of std::remove are
// ignored.
void remove_run(const std::string& path) {
  std::remove(path.c_str());
  std::remove(zk_tools::RECORD_FILE::state_path(path).c_str());
}

TEST(DatagenRecords, RunWritesFilteredGames) {
  const std::string path = ::testing::TempDir() + "zelkora_datagen_records.bin";
  remove_run(path);
  std::ostringstream log;
  ASSERT_EQ(zk_tools::run_datagen(tiny_run(path, 11, 4), log), 0) << log.str();
  const std::string bytes = read_all(path);
  ASSERT_EQ(bytes.size() % 32, 0u);
  const std::vector<TRAINING_RECORD> recs = records_of(bytes);
  // Guards against an empty or nearly empty file, with which the loop below would pass without
  // checking anything.
  ASSERT_GT(recs.size(), 20u);
  int games = 0;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const TRAINING_RECORD& r = recs[i];
    ASSERT_TRUE(zk_tools::record_is_valid(r)) << i;
    BOARD b;
    ASSERT_TRUE(zk_tools::decode_record(r, b)) << zk_tools::record_to_text(r);
    EXPECT_FALSE(b.king_attacked()) << zk_tools::record_to_text(r);
    EXPECT_LT(std::abs(zk_tools::record_score(r)), 10000) << zk_tools::record_to_text(r);  // no mate scores
    EXPECT_EQ(zk_tools::record_run(r), 5);
    EXPECT_GE(zk_tools::record_ply(r), 8) << "inside the random opening: " << zk_tools::record_to_text(r);
    // Records carry no game number, so a game's end is inferred: a new game starts when the result
    // changes or the ply fails to rise. Plies 8, 9, 12, 8 with one result make two games. Two
    // neighbouring games merge if they share a result and the second one's first record has a
    // higher ply than the first one's last, which is why the count below may be 3 instead of 4.
    const bool same_game = i > 0 && zk_tools::record_result(recs[i - 1]) == zk_tools::record_result(r) &&
                           zk_tools::record_ply(recs[i - 1]) < zk_tools::record_ply(r);
    games += !same_game;
    // Within a game, a record one ply after the last follows the move played there: never a
    // capture (the piece count stays) nor a promotion (the pawn count stays).
    if (same_game && zk_tools::record_ply(recs[i - 1]) + 1 == zk_tools::record_ply(r)) {
      EXPECT_EQ(count(recs[i - 1], -1), count(r, -1)) << zk_tools::record_to_text(recs[i - 1]);
      EXPECT_EQ(count(recs[i - 1], 0), count(r, 0)) << zk_tools::record_to_text(recs[i - 1]);
    }
  }
  EXPECT_GE(games, 3);
  EXPECT_LE(games, 4);

  // The state names the file's size and the seed's games.
  zk_tools::RECORD_FILE file;
  std::string error;
  ASSERT_TRUE(file.open(path, error)) << error;
  EXPECT_EQ(file.positions(), recs.size());
  // Games are numbered from 0, so after games 0 to 3 the next one is 4.
  EXPECT_EQ(file.seed_state(11).m_next_game, 4u);
  EXPECT_EQ(file.seed_state(11).m_games, 4u);
  remove_run(path);
}

TEST(DatagenRecords, ScoredGamesAreReproducibleAndOpeningsVerified) {
  // Two separate engines, so that equal games cannot come from state left in one engine by the
  // first game.
  full::FULL_ENGINE a, b;
  zk_tools::SCORED_GAME_LIMITS limits;
  limits.m_soft_nodes = 300;
  const zk_tools::SCORED_GAME x = zk_tools::play_scored_game(a, 4, 1, limits, nullptr);
  const zk_tools::SCORED_GAME y = zk_tools::play_scored_game(b, 4, 1, limits, nullptr);
  ASSERT_TRUE(x.m_complete);
  ASSERT_EQ(x.m_positions.size(), y.m_positions.size());
  for (std::size_t i = 0; i < x.m_positions.size(); ++i) {
    EXPECT_TRUE(x.m_positions[i].m_board == y.m_positions[i].m_board);
    EXPECT_EQ(x.m_positions[i].m_score_white, y.m_positions[i].m_score_white);
  }
  EXPECT_EQ(x.m_result, y.m_result);

  // A tight opening bound drops openings, and the game played after them is still whole.
  limits.m_opening_cp = 10;
  // Summed over three games, since a single opening may happen to lie within even the tight bound.
  int dropped = 0;
  for (std::uint64_t n = 0; n < 3; ++n) {
    const zk_tools::SCORED_GAME g = zk_tools::play_scored_game(a, 4, n, limits, nullptr);
    EXPECT_TRUE(g.m_complete);
    dropped += g.m_openings_dropped;
  }
  EXPECT_GT(dropped, 0);
}

TEST(DatagenRecords, ResumesAfterAnInterruptedWrite) {
  const std::string path = ::testing::TempDir() + "zelkora_datagen_resume.bin";
  remove_run(path);
  std::ostringstream log;
  ASSERT_EQ(zk_tools::run_datagen(tiny_run(path, 21, 3), log), 0) << log.str();
  const std::string first = read_all(path);
  {
    // A game written whose state was not (two whole records), then a cut-off record.
    std::ofstream cut(path, std::ios::binary | std::ios::app);
    // Two whole records and 13 bytes of a third make 64 + 13 = 77 bytes beyond the size the state
    // knows. The whole ones must go too, because the state does not count their game.
    cut.write(first.data(), 64);
    cut.write(first.data(), 13);
  }
  // The same options again add three more games: seed 21 goes on with games 3 to 5, which gives
  // the total of 6 checked below. The log is shared by the runs, so it still holds the first run's
  // output.
  ASSERT_EQ(zk_tools::run_datagen(tiny_run(path, 21, 3), log), 0) << log.str();
  EXPECT_NE(log.str().find("cut 77 bytes"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("seed 21 goes on from game 3"), std::string::npos) << log.str();
  // Another seed adds up in the same file.
  ASSERT_EQ(zk_tools::run_datagen(tiny_run(path, 22, 2), log), 0) << log.str();

  const std::string all = read_all(path);
  ASSERT_EQ(all.size() % 32, 0u);
  EXPECT_EQ(all.compare(0, first.size(), first), 0) << "the first run's games were changed";
  for (const TRAINING_RECORD& r : records_of(all)) ASSERT_TRUE(zk_tools::record_is_valid(r));
  zk_tools::RECORD_FILE file;
  std::string error;
  ASSERT_TRUE(file.open(path, error)) << error;
  EXPECT_EQ(file.cut_bytes(), 0u);
  EXPECT_EQ(file.positions(), all.size() / 32);
  EXPECT_EQ(file.seed_state(21).m_games, 6u);
  EXPECT_EQ(file.seed_state(21).m_next_game, 6u);
  EXPECT_EQ(file.seed_state(22).m_games, 2u);
  // Only these two seeds have written to the file so far, so their positions must add up to all of
  // it.
  EXPECT_EQ(file.seed_state(21).m_positions + file.seed_state(22).m_positions, file.positions());

  // A state written before settings were kept: the next run goes on and keeps its settings.
  {
    std::istringstream state(read_all(zk_tools::RECORD_FILE::state_path(path)));
    std::string line, kept;
    while (std::getline(state, line))
      if (line.compare(0, 8, "setting ") != 0) kept += line + "\n";
    // The temporary stream is closed at the end of this statement, so the shortened state is on
    // disk before RECORD_FILE opens it.
    std::ofstream(zk_tools::RECORD_FILE::state_path(path), std::ios::trunc) << kept;
    zk_tools::RECORD_FILE old;
    ASSERT_TRUE(old.open(path, error)) << error;
    ASSERT_TRUE(old.settings().empty());
  }
  // A log of its own, so that the message found below must come from this run.
  std::ostringstream adopted;
  ASSERT_EQ(zk_tools::run_datagen(tiny_run(path, 23, 1), adopted), 0) << adopted.str();
  EXPECT_NE(adopted.str().find("before its state kept settings"), std::string::npos) << adopted.str();
  {
    zk_tools::RECORD_FILE now;
    ASSERT_TRUE(now.open(path, error)) << error;
    EXPECT_EQ(now.settings().at("nodes"), "300");
    EXPECT_EQ(now.seed_state(23).m_games, 1u);
  }
  // Taken after seed 23 has added its game, as the reference for the refused run, which must leave
  // the records as they are.
  const std::string all_now = read_all(path);

  // Records whose state is lost cannot be numbered: the run refuses the file.
  std::remove(zk_tools::RECORD_FILE::state_path(path).c_str());
  std::ostringstream refused;
  EXPECT_NE(zk_tools::run_datagen(tiny_run(path, 21, 1), refused), 0);
  EXPECT_NE(refused.str().find("no state file"), std::string::npos) << refused.str();
  EXPECT_EQ(read_all(path), all_now);
  remove_run(path);
}

const std::string TRAINED_NET = std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/nnue/trained_32.nnue";

TEST(DatagenRecords, NetworkFilePlaysTheGamesAndTheStateKeepsItsName) {
  const std::string by_build = ::testing::TempDir() + "zelkora_datagen_build_eval.bin";
  const std::string by_net = ::testing::TempDir() + "zelkora_datagen_net_eval.bin";
  remove_run(by_build);
  remove_run(by_net);
  std::ostringstream log;
  ASSERT_EQ(zk_tools::run_datagen(tiny_run(by_build, 31, 3), log), 0) << log.str();
  // Seed and game count match the run above, leaving the evaluation as the only setting that
  // differs.
  zk_tools::DATAGEN_OPTIONS net_run = tiny_run(by_net, 31, 3);
  net_run.m_evalfile = TRAINED_NET;
  std::ostringstream net_log;
  ASSERT_EQ(zk_tools::run_datagen(net_run, net_log), 0) << net_log.str();

  std::string error;
  // The network is loaded here a second time to build the expected name from its own description
  // instead of a fixed text.
  const std::unique_ptr<full::NNUE_NET> net = full::NNUE_NET::from_file(TRAINED_NET, error);
  ASSERT_TRUE(net) << error;
  const std::string name = "network " + net->describe();
  EXPECT_NE(net_log.str().find("evaluation: " + name), std::string::npos) << net_log.str();
  const std::string bytes = read_all(by_net);
  ASSERT_GT(bytes.size(), 20u * 32);
  for (const TRAINING_RECORD& r : records_of(bytes)) {
    BOARD b;
    ASSERT_TRUE(zk_tools::decode_record(r, b)) << zk_tools::record_to_text(r);
  }
  EXPECT_NE(bytes, read_all(by_build)) << "the same games as with the build's evaluation";
  {
    zk_tools::RECORD_FILE file;
    ASSERT_TRUE(file.open(by_net, error)) << error;
    EXPECT_EQ(file.settings().at("evaluation"), name);
  }

  // Going on needs the same evaluation and settings; going on with them adds the next games.
  struct CASE {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(zk_tools::DATAGEN_OPTIONS&);
    const char* message;
  };
  // The expected texts quote the value kept in the file, not the one asked for: the file has
  // hard-nodes 1200 from 4 * 300, while m_nodes = 400 would lead to 1600, and it has run 5 while
  // the options say 6.
  const CASE refused[] = {
      {"the build's evaluation", [](zk_tools::DATAGEN_OPTIONS& o) { o.m_evalfile.clear(); }, "evaluation"},
      {"other node limits", [](zk_tools::DATAGEN_OPTIONS& o) { o.m_nodes = 400; }, "hard-nodes 1200"},
      {"Chess960 starts", [](zk_tools::DATAGEN_OPTIONS& o) { o.m_chess960_percent = 10; }, "chess960-percent 0"},
      {"another run id", [](zk_tools::DATAGEN_OPTIONS& o) { o.m_run = 6; }, "run 5"},
      {"a missing network", [](zk_tools::DATAGEN_OPTIONS& o) { o.m_evalfile += ".missing"; }, ".missing"},
  };
  for (const CASE& c : refused) {
    // Each case starts from a fresh copy of the accepted options, so exactly one setting is wrong
    // at a time.
    zk_tools::DATAGEN_OPTIONS o = net_run;
    c.change(o);
    std::ostringstream out;
    EXPECT_NE(zk_tools::run_datagen(o, out), 0) << c.what;
    EXPECT_NE(out.str().find(c.message), std::string::npos) << c.what << ": " << out.str();
  }
  EXPECT_EQ(read_all(by_net), bytes);
  zk_tools::DATAGEN_OPTIONS more = net_run;
  more.m_hard_nodes = 4 * more.m_nodes;  // the default, written out
  // The thread count is not a setting that has to match: the file was begun with two threads and
  // goes on with one.
  more.m_threads = 1;
  ASSERT_EQ(zk_tools::run_datagen(more, net_log), 0) << net_log.str();
  EXPECT_NE(net_log.str().find("seed 31 goes on from game 3"), std::string::npos) << net_log.str();
  EXPECT_GT(read_all(by_net).size(), bytes.size());
  remove_run(by_build);
  remove_run(by_net);
}

TEST(DatagenRecords, Chess960StartsKeepTheirCastlingRights) {
  const std::string path = ::testing::TempDir() + "zelkora_datagen_chess960.bin";
  remove_run(path);
  zk_tools::DATAGEN_OPTIONS o = tiny_run(path, 41, 4);
  o.m_chess960_percent = 100;
  std::ostringstream log;
  ASSERT_EQ(zk_tools::run_datagen(o, log), 0) << log.str();
  const std::vector<TRAINING_RECORD> recs = records_of(read_all(path));
  ASSERT_GT(recs.size(), 20u);
  // Counted over the whole file, since single records may have lost their rights or look like
  // standard chess.
  int chess960_rights = 0;
  for (const TRAINING_RECORD& r : recs) {
    ASSERT_TRUE(zk_tools::record_is_valid(r));
    BOARD b;
    int fullmove = 0, halfmove = 0;
    // The move counters are decoded too, because encode_record needs them to rebuild the same 32
    // bytes.
    ASSERT_TRUE(zk_tools::decode_record(r, b, &fullmove, &halfmove)) << zk_tools::record_to_text(r);
    // Board and text give back the same record.
    TRAINING_RECORD again, from_text;
    ASSERT_TRUE(zk_tools::encode_record(b, zk_tools::record_score(r), zk_tools::record_result(r), 5, fullmove,
                                        halfmove, again));
    EXPECT_EQ(std::memcmp(again.m_bytes, r.m_bytes, 32), 0) << zk_tools::record_to_text(r);
    ASSERT_TRUE(zk_tools::record_from_text(zk_tools::record_to_text(r), 5, from_text)) << zk_tools::record_to_text(r);
    EXPECT_EQ(std::memcmp(from_text.m_bytes, r.m_bytes, 32), 0) << zk_tools::record_to_text(r);
    // A right that standard chess cannot have: a castling rook off the corners, or its king off e1/e8.
    bool off_standard = false;
    // Bitboard of both kings, one bit for each square.
    std::uint64_t kings = 0;
    zk_tools::for_each_piece(r, [&](int sq, int kind, int) { kings |= kind == 5 ? 1ULL << sq : 0; });
    for (int i = 0; i < 32; ++i) {
      if ((zk_tools::record_nibble(r, i) & 7) != zk_tools::RECORD_CASTLING_ROOK) continue;
      // Nibble i belongs to the i-th occupied square, counted from the lowest bit. Clearing the
      // lowest set bit i times leaves that square as the lowest one: with squares 0, 4 and 7
      // occupied and i = 1, bit 0 goes and the count of trailing zeros gives 4.
      std::uint64_t occ = zk_tools::record_occupancy(r);
      for (int j = 0; j < i; ++j) occ &= occ - 1;
      const int sq = __builtin_ctzll(occ);
      // A castling rook on the first rank belongs to White, whose king is the lower bit; otherwise
      // Black's king is the higher one, found from the leading zeros.
      const int king = sq < 8 ? __builtin_ctzll(kings) : 63 - __builtin_clzll(kings);
      // Files run from 0 to 7. A rook on f1 is square 5, neither file 0 nor 7, so it counts; a
      // rook on h1 counts only if its king is off file 4.
      off_standard |= (sq % 8 != 0 && sq % 8 != 7) || king % 8 != 4;
    }
    chess960_rights += off_standard;
  }
  EXPECT_GT(chess960_rights, 0);
  remove_run(path);
}

TEST(DatagenRecords, ConvertersRoundTripAndRefuseBadInput) {
  std::string bytes;
  // The three lines cover each result, a negative score, an en passant square and a castling right
  // for either side.
  for (const char* line : {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 | 30 | 0.5",
                           "4k3/8/8/8/8/8/8/R3K3 w Q - 12 50 | 900 | 1.0", "r3k3/8/8/8/8/8/8/4K3 b q - 0 60 | -950 | 0.0"}) {
    TRAINING_RECORD r;
    // The text holds only position, score and result, so the run id 9 has to be supplied here and
    // again when converting back.
    ASSERT_TRUE(zk_tools::record_from_text(line, 9, r)) << line;
    bytes.append(reinterpret_cast<const char*>(r.m_bytes), 32);
  }
  std::istringstream in(bytes);
  std::ostringstream text, err;
  ASSERT_TRUE(zk_tools::records_to_text(in, text, err)) << err.str();
  // The comment and the blank line must be skipped without producing a record, or the bytes would
  // not match.
  std::istringstream lines("# a comment\n\n" + text.str());
  std::ostringstream back;
  ASSERT_TRUE(zk_tools::text_to_records(lines, back, 9, err)) << err.str();
  EXPECT_EQ(back.str(), bytes);

  struct CASE {
    std::string records;
    const char* message;
  };
  std::string bad_result = bytes;
  // Byte 30 of the second record, which the messages call record 1 because they count from 0.
  bad_result[32 + 30] = 3;
  // Three whole records come before the 31 zero bytes, so the short one is record 3.
  const CASE bad[] = {{bytes + std::string(31, '\0'), "record 3: only 31 bytes"}, {bad_result, "record 1: not a valid"}};
  for (const CASE& c : bad) {
    std::istringstream bin(c.records);
    std::ostringstream out, e;
    EXPECT_FALSE(zk_tools::records_to_text(bin, out, e));
    EXPECT_NE(e.str().find(c.message), std::string::npos) << e.str();
  }
  std::istringstream bad_text(text.str() + "4k3/8/8/8/8/8/8/4K3 w - - 0 1 | 5\n");
  std::ostringstream out, e;
  EXPECT_FALSE(zk_tools::text_to_records(bad_text, out, 9, e));
  EXPECT_NE(e.str().find("line 4:"), std::string::npos) << e.str();
}

}  // namespace
