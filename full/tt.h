// The full engine's transposition table, shared by every search thread without locks.
//
// An entry is two relaxed 64-bit atomic words: the key XOR the data, and the data. A reader accepts
// an entry only when the two words XOR to its key, so an entry torn by a concurrent writer reads as
// a miss (or, with odds of one in 2^64, as another position's entry, which the caller survives:
// every move from the table is checked for pseudo-legality before it is played). Entries come in
// buckets of four (one 64-byte line); a bucket is chosen by multiply-shift, so any size works.
//
// Data word: bits 0-14 the move (target, origin, promotion), 16-31 score, 32-47 static evaluation,
// 48-55 depth (+1, so that 0 marks an unused entry), 56-57 bound, 58-63 the search generation.
// Mate scores are stored as the distance from the entry's position: the caller converts with
// score_to_tt / score_from_tt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/move.h"
#include "full/position_key.h"

namespace full {

enum BOUND : unsigned { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

struct TT_HIT {
  MOVE m_move{};
  int m_score = 0;
  int m_eval = 0;
  int m_depth = 0;
  BOUND m_bound = BOUND_NONE;
};

class TT {
 public:
  TT();
  ~TT();
  TT(const TT&) = delete;
  TT& operator=(const TT&) = delete;

  // Sets the size in megabytes; false (and the old table kept) when it cannot be allocated.
  bool resize(std::size_t mb);
  std::size_t size_mb() const { return m_mb; }
  void clear();
  // A new search: entries of earlier searches become the first to be replaced.
  void new_search() { m_generation = (m_generation + 1) & 63u; }

  bool probe(KEY key, TT_HIT& hit) const;
  // Starts loading key's bucket into the cache, for a probe soon after.
  void prefetch(KEY key) const { __builtin_prefetch(&bucket(key)); }
  void store(KEY key, int depth, BOUND bound, MOVE move, int score, int eval);
  // Permille of a sample of entries written by the current search.
  int hashfull() const;

 private:
  struct BUCKET {
    std::atomic<std::uint64_t> m_words[8];
  };
  BUCKET* m_buckets = nullptr;
  std::size_t m_count = 0;
  std::size_t m_mb = 0;
  unsigned m_generation = 0;

  BUCKET& bucket(KEY key) const {
    return m_buckets[static_cast<std::size_t>((static_cast<unsigned __int128>(key) * m_count) >> 64)];
  }
};

}  // namespace full
