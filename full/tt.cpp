#include "full/tt.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

namespace full {

namespace {

// 16 bits: the squares, the promotion in bits 12-14 and the castling mark in bit 15.
std::uint64_t pack_move(MOVE m) {
  return (m.m_word & 0xFFFu) | (((m.m_word >> 13) & 7u) << 12) | (m.is_castling() ? 1u << 15 : 0u);
}
MOVE unpack_move(std::uint64_t d) {
  return MOVE(static_cast<std::uint32_t>((d & 0xFFFu) | (((d >> 12) & 7u) << 13) | ((d >> 15 & 1u) ? MOVE::CASTLING : 0u)));
}

unsigned entry_depth(std::uint64_t d) { return static_cast<unsigned>((d >> 48) & 0xFFu); }
unsigned entry_generation(std::uint64_t d) { return static_cast<unsigned>(d >> 58); }

// The table may not take more than the machine's memory: an overcommitted allocation would only
// fail later, when the pages are touched.
bool fits_in_memory(std::size_t bytes) {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return true;
  return bytes / 4 * 5 <= static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

}  // namespace

TT::TT() { resize(16); }

TT::~TT() { std::free(m_buckets); }

bool TT::resize(std::size_t mb) {
  if (mb == 0) return false;
  const std::size_t bytes = mb << 20;
  if (mb > (std::size_t(1) << 20) || !fits_in_memory(bytes)) return false;
  // calloc hands out zeroed pages; std::atomic<uint64_t> is trivially constructible, and all-zero
  // words are empty entries.
  void* memory = std::calloc(bytes / sizeof(BUCKET), sizeof(BUCKET));
  if (!memory) return false;
  std::free(m_buckets);
  m_buckets = static_cast<BUCKET*>(memory);
  m_count = bytes / sizeof(BUCKET);
  m_mb = mb;
  return true;
}

void TT::clear() {
  for (std::size_t i = 0; i < m_count; ++i)
    for (auto& w : m_buckets[i].m_words) w.store(0, std::memory_order_relaxed);
  m_generation = 0;
}

bool TT::probe(KEY key, TT_HIT& hit) const {
  const BUCKET& b = bucket(key);
  for (unsigned i = 0; i < 4; ++i) {
    const std::uint64_t w0 = b.m_words[2 * i].load(std::memory_order_relaxed);
    const std::uint64_t d = b.m_words[2 * i + 1].load(std::memory_order_relaxed);
    if ((w0 ^ d) != key || entry_depth(d) == 0) continue;
    hit.m_move = unpack_move(d);
    hit.m_score = static_cast<std::int16_t>((d >> 16) & 0xFFFFu);
    hit.m_eval = static_cast<std::int16_t>((d >> 32) & 0xFFFFu);
    hit.m_depth = static_cast<int>(entry_depth(d)) - 1;
    hit.m_bound = static_cast<BOUND>((d >> 56) & 3u);
    return true;
  }
  return false;
}

void TT::store(KEY key, int depth, BOUND bound, MOVE move, int score, int eval) {
  BUCKET& b = bucket(key);
  // 1. The slot: this position's own entry, else the one least worth keeping (shallow, or written
  //    by an older search).
  unsigned slot = 0;
  int worst = 1 << 30;
  std::uint64_t old = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const std::uint64_t w0 = b.m_words[2 * i].load(std::memory_order_relaxed);
    const std::uint64_t d = b.m_words[2 * i + 1].load(std::memory_order_relaxed);
    if ((w0 ^ d) == key && entry_depth(d) != 0) {
      slot = i;
      old = d;
      break;
    }
    const int age = static_cast<int>((m_generation - entry_generation(d)) & 63u);
    const int worth = static_cast<int>(entry_depth(d)) - 8 * age;
    if (worth < worst) {
      worst = worth;
      slot = i;
    }
  }
  // 2. Keep a deeper result of this position unless the new one is exact or the old one is stale,
  //    and keep its move when the new result has none.
  if (old) {
    if (move.empty()) move = unpack_move(old);
    if (bound != BOUND_EXACT && entry_generation(old) == m_generation &&
        static_cast<int>(entry_depth(old)) - 1 > depth + 3)
      return;
  }
  if (depth < 0) depth = 0;
  if (depth > 250) depth = 250;
  const std::uint64_t d = pack_move(move) | (static_cast<std::uint64_t>(static_cast<std::uint16_t>(score)) << 16) |
                          (static_cast<std::uint64_t>(static_cast<std::uint16_t>(eval)) << 32) |
                          (static_cast<std::uint64_t>(depth + 1) << 48) | (static_cast<std::uint64_t>(bound) << 56) |
                          (static_cast<std::uint64_t>(m_generation) << 58);
  b.m_words[2 * slot].store(key ^ d, std::memory_order_relaxed);
  b.m_words[2 * slot + 1].store(d, std::memory_order_relaxed);
}

int TT::hashfull() const {
  int used = 0;
  const std::size_t n = m_count < 250 ? m_count : 250;
  for (std::size_t i = 0; i < n; ++i)
    for (unsigned e = 0; e < 4; ++e) {
      const std::uint64_t d = m_buckets[i].m_words[2 * e + 1].load(std::memory_order_relaxed);
      if (entry_depth(d) != 0 && entry_generation(d) == m_generation) ++used;
    }
  return n ? static_cast<int>(used * 1000 / (n * 4)) : 0;
}

}  // namespace full
