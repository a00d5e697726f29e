// Square sets.
//
// `bb_t` is the raw 64-bit word of square sets and Zobrist keys: bit i stands for square i.
// `BB` wraps it with set operations and iteration in increasing square order (lowest bit first);
// move generation, hashing and evaluation all walk sets in that order, so orders that depend on it
// (the generated move order, and through it the opening-database indices) follow from it.
// A default-constructed BB holds the marker 0x00000000DEADBEEF so that an uninitialised set is
// recognisable; every structure embedding BBs clears or assigns them before reading.
#pragma once

#include <cstdint>

#include "core/pos.h"
#include "core/zk_assert.h"

using bb_t = std::uint64_t;

// A function whose population counts should use the processor's instruction where it has one:
// compiled twice, the loader picks the copy (an indirect function resolved at load time). The
// thread sanitizer's programs crash at load with such a function (its resolver runs before the
// sanitizer's runtime is set up), so their builds keep the plain copy alone; both copies give the
// same results.
#if defined(__SANITIZE_THREAD__)
#define ZK_POPCOUNT_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZK_POPCOUNT_CLONES
#endif
#endif
#ifndef ZK_POPCOUNT_CLONES
#define ZK_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif

inline unsigned lsb_index(bb_t x) { return static_cast<unsigned>(__builtin_ctzll(x)); }
inline unsigned msb_index(bb_t x) { return 63u - static_cast<unsigned>(__builtin_clzll(x)); }

struct BB {
  bb_t m_bb;

  constexpr BB() : m_bb(0x00000000DEADBEEFULL) {}
  constexpr BB(bb_t b) : m_bb(b) {}  // NOLINT: implicit by design, a BB is its word

  constexpr operator bb_t() const { return m_bb; }  // NOLINT

  bool operator[](POS p) const { return (m_bb >> p.m_index) & 1u; }
  bool operator[](SQUARE sq) const { return (m_bb >> static_cast<unsigned>(sq)) & 1u; }
  void set(POS p) { m_bb |= 1ULL << p.m_index; }
  void clear(POS p) { m_bb &= ~(1ULL << p.m_index); }

  BB& operator&=(bb_t b) { m_bb &= b; return *this; }
  BB& operator|=(bb_t b) { m_bb |= b; return *this; }
  BB& operator^=(bb_t b) { m_bb ^= b; return *this; }

  unsigned popcnt() const { return static_cast<unsigned>(__builtin_popcountll(m_bb)); }
  bool empty() const { return m_bb == 0; }

  // Writes val into bits p .. p+size-1, leaving the others unchanged.
  void put(unsigned p, unsigned size, bb_t val) {
    ZK_ASSERT(p + size <= 64);
    if (size < 64) ZK_ASSERT(val < (1ULL << size));  // a shift by 64 is undefined; every value fits
    const bb_t mask = (size == 64 ? ~0ULL : ((1ULL << size) - 1)) << p;
    m_bb = (m_bb & ~mask) | (val << p);
  }
  // Bits p .. p+size-1 as an unsigned value.
  bb_t get(unsigned p, unsigned size) const {
    ZK_ASSERT(p + size <= 64);
    const bb_t mask = size == 64 ? ~0ULL : ((1ULL << size) - 1);
    return (m_bb >> p) & mask;
  }

  // Iteration over the squares of the set, lowest first.
  struct iterator {
    bb_t m_rest;
    POS operator*() const { return POS(lsb_index(m_rest)); }
    iterator& operator++() { m_rest &= m_rest - 1; return *this; }
    bool operator!=(const iterator& o) const { return m_rest != o.m_rest; }
  };
  iterator begin() const { return iterator{m_bb}; }
  iterator end() const { return iterator{0}; }
};

inline BB pos_bb(POS p) { return BB(1ULL << p.m_index); }
