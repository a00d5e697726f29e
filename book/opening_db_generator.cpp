#include "book/opening_db_generator.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <set>
#include <unordered_map>

#include "book/pgn_reader.h"
#include "core/bb.h"
#include "core/file_replacement.h"
#include "core/board.h"
#include "core/constant_table.h"
#include "core/zk_assert.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"

namespace {

// How one move fared in one position, for the side that played it.
struct POS_STAT {
  int m_win;
  int m_loss;
  int m_draw;  // draws, unfinished games and any other result
  MOVE m_move;

  int total() const { return m_win + m_loss + m_draw; }
  // 100 * wins / decisive games, truncated, computed in this order in double precision. Draws do
  // not count; a move without decisive games scores 50.
  int win_percentage() const {
    const int decisive = m_win + m_loss;
    if (decisive == 0) return 50;
    return static_cast<int>((1.0 / decisive) * m_win * 100.0);
  }
};

struct BOARD_HASH {
  std::size_t operator()(const BOARD& b) const {
    return static_cast<std::size_t>(b.zobrist_hash(CONSTANT_TABLE::random_values));
  }
};

// Largest total first; a second move with a total already ranked is not added.
struct MORE_PLAYED {
  bool operator()(const POS_STAT& a, const POS_STAT& b) const { return a.total() > b.total(); }
};

// Moves ordered by their word without the castling mark, the order the database has always been
// built in (no two moves of standard chess differ only there); ties between equally played moves
// keep the first of this order, so it decides the bytes written.
struct BOOK_MOVE_ORDER {
  bool operator()(MOVE a, MOVE b) const { return (a.m_word & ~MOVE::CASTLING) < (b.m_word & ~MOVE::CASTLING); }
};
using MOVE_STATS = std::map<MOVE, POS_STAT, BOOK_MOVE_ORDER>;
using POS_MAP = std::unordered_map<BOARD, MOVE_STATS, BOARD_HASH>;

// A position is written only when its most played move has more games than this, and a move is a
// candidate only with more games than this.
const int MIN_GAMES = 9;
// Slots of a record, and the value of an unused slot.
const unsigned N_SLOTS = 8;
const unsigned NO_INDEX = 255;

// The same move with both ranks mirrored (rank r becomes 7 - r), promotion kept.
MOVE mirror_ranks(MOVE m) {
  const POS f = m.from(), t = m.to();
  return MOVE(POS(7 - f.row(), f.col()), POS(7 - t.row(), t.col()), m.promotion());
}

void write_le64(std::ostream& os, std::uint64_t v) {
  char bytes[8];
  for (unsigned i = 0; i < 8; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 255u);
  os.write(bytes, sizeof bytes);
}

// Counting: replays the first max_plies plies of every game into pos_map. Returns the number of
// games read (skipped stretches not included).
std::uint64_t count_games(std::istream& pgn, std::ostream& err, unsigned max_plies, POS_MAP& pos_map) {
  PGN_READER reader(pgn);
  BOARD start;
  std::string rest;
  const bool ok = start.read_fen(START_FEN, rest);
  ZK_ASSERT(ok);

  std::uint64_t i = 0, games = 0;
  for (;;) {
    if (reader.read_one_game()) {
      ++i;
      ++games;
      BOARD board = start;
      int o = reader.result();  // the result for the side about to move
      for (unsigned j = 0; j < max_plies && j < reader.n_moves(); ++j) {
        const MOVE m = reader.move(j);
        BOARD key = board;
        key.m_color = 0;
        POS_STAT& stat = pos_map[key].emplace(m, POS_STAT{0, 0, 0, m}).first->second;
        if (o == 1) ++stat.m_win;
        else if (o == -1) ++stat.m_loss;
        else ++stat.m_draw;
        stat.m_move = m;
        BOARD after;
        board.make_move(after, m);
        after.reflect_in_place();
        board = after;
        o = -o;
      }
    } else if (reader.skip_corrupted_game()) {
      ++i;  // a skipped stretch counts, but adds nothing
    } else {
      break;
    }
    if (i % 5000 == 0) err << "read :" << i << '\t' << "hash size: " << pos_map.size() << std::endl;
  }
  err << "read :" << i << '\t' << "HASH size: " << pos_map.size() << std::endl;
  return games;
}

// Selection and output of one position; true when a record was written.
bool select_position(const BOARD& pos, const MOVE_STATS& stats, std::ostream& db, std::ostream& log,
                     std::ostream& err, std::unordered_map<bb_t, unsigned>& zob_count,
                     std::uint64_t& printed) {
  // 1. Rank the moves, taken in MOVE order so that ties keep the smallest MOVE word.
  std::set<POS_STAT, MORE_PLAYED> pos_set;
  for (const auto& ms : stats) pos_set.insert(ms.second);
  ZK_ASSERT(pos_set.size());

  // 2.-3. Positions whose most played move has too few games are dropped; the others need their
  // legal moves, whose list positions are the indices written.
  const int t = pos_set.begin()->total();
  if (t <= MIN_GAMES) return false;
  const MOVE_MAKER legal(pos);

  // 4.-6. The bar starts at the most played move's score; log the position and its key.
  ++printed;
  int bar = pos_set.begin()->win_percentage();
  BOARD mirror = pos;
  mirror.reflect_in_place();
  const bb_t key = pos.zobrist_hash(CONSTANT_TABLE::random_values);
  log << pos.fen() << '\n';
  log << mirror.fen() << '\n';
  log << " hash: " << key << '\n';
  if (++zob_count[key] > 1) {
    // The log is flushed first, so that both streams shown together keep their order.
    log.flush();
    err << "ZOB " << key << std::endl;
    log << "ZOB " << key << '\n';
  }

  // 7. Choose up to eight moves: popular enough, and at most 10 points below the bar, which later
  // moves may raise up to 49.
  unsigned slots[N_SLOTS];
  for (unsigned& s : slots) s = NO_INDEX;
  unsigned k = 0;
  for (const POS_STAT& s : pos_set) {
    const int total = s.total();
    const bool excluded = total <= MIN_GAMES || total < t / 5;
    const int p = s.win_percentage();
    if (!excluded && p > bar && p <= 49) bar = p;
    const unsigned d = legal.index_of(s.m_move);
    if (d == legal.m_count) ZK_ASSERT(0);  // every counted move was legal where it was played
    const bool taken = !excluded && p >= bar - 10 && k < N_SLOTS && d <= 254;
    if (taken) slots[k++] = d;
    log << " " << (taken ? "+" : "-") << " " << total << " " << s.m_move << " / " << mirror_ranks(s.m_move)
        << " " << s.m_win << " " << s.m_draw << " " << s.m_loss << " " << p << "%"
        << " index=" << d << '\n';
  }

  // 8. Nothing taken, nothing written.
  if (k == 0) return false;

  // 9.-10. Fill the free slots cyclically with the taken indices, and log them.
  for (unsigned l = k; l < N_SLOTS; ++l) slots[l] = slots[(l - k) % k];
  for (unsigned s : slots) log << " " << s;
  log << '\n';
  log << " " << key << '\n';

  // 11. The record: key, then the slots as one entry, slot i in bits 8i..8i+7.
  BB entry(0);
  for (unsigned l = 0; l < N_SLOTS; ++l) entry.put(8 * l, 8, slots[l]);
  write_le64(db, key);
  write_le64(db, entry);
  return true;
}

}  // namespace

std::uint64_t generate_opening_db(std::istream& pgn, std::ostream& db, std::ostream& log, std::ostream& err,
                                  unsigned max_plies) {
  POS_MAP pos_map;
  const std::uint64_t games = count_games(pgn, err, max_plies, pos_map);
  if (games == 0) return 0;

  std::unordered_map<bb_t, unsigned> zob_count;
  std::uint64_t printed = 0;
  for (const auto& entry : pos_map) select_position(entry.first, entry.second, db, log, err, zob_count, printed);
  log << "total_printed: " << printed << " " << zob_count.size() << std::endl;
  return games;
}

int generate_opening_db(const std::string& pgn_file, const std::string& out_file, unsigned max_plies) {
  // The input first: when it cannot be read, an existing database stays as it is. A directory
  // opens as a stream on some systems but reads as an empty collection, which would replace the
  // database by an empty one.
  std::error_code error;
  std::ifstream in(pgn_file, std::ios::binary);
  if (!in.is_open() || std::filesystem::is_directory(pgn_file, error)) {
    std::cerr << "cannot open PGN file " << pgn_file << std::endl;
    return 1;
  }
  // Replacing the output would destroy the input when both names lead to the same file.
  if (std::filesystem::equivalent(pgn_file, out_file, error)) {
    std::cerr << "the database file " << out_file << " is the PGN file itself; nothing written" << std::endl;
    return 1;
  }
  // The database is written beside out_file and replaces it only when the whole run succeeded.
  FILE_REPLACEMENT out(out_file);
  if (!out.is_open()) {
    std::cerr << "cannot create database file " << out_file << ": " << out.error() << std::endl;
    return 1;
  }
  std::uint64_t games = 0;
  try {
    games = generate_opening_db(in, out.stream(), std::cout, std::cerr, max_plies);
  } catch (const std::bad_alloc&) {
    // The counting tables outgrew the memory the process may have; the replacement is dropped.
    std::cout.flush();
    std::cerr << "out of memory counting the positions of " << pgn_file << "; the database " << out_file
              << " is not written" << std::endl;
    return 1;
  }
  if (games == 0) {
    std::cerr << "no game could be read from " << pgn_file << "; the database " << out_file
              << " is not written" << std::endl;
    return 1;
  }
  if (!std::cout.flush()) {
    std::cerr << "error writing the log to standard output; the database " << out_file << " is not written"
              << std::endl;
    return 1;
  }
  if (!out.commit()) {
    std::cerr << "error writing database file " << out_file << ": " << out.error() << std::endl;
    return 1;
  }
  return 0;
}
