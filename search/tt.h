// The transposition table.
//
// `THE_TT` is the program's one table: `m_size` entries of one 64-bit word each, where m_size is
// the low 32 bits of 2^(m_bits mod 64). Bit counts 0 to 31 give 2^m_bits entries; 32 to 63 give an
// empty table (m_size 0, m_mask all ones) whose build and wipe touch no memory.
//
// The search stores nothing here and probes nothing: the table is sized by the command line and
// wiped before every EPD position, and its size changes no search result. Invariants: m_entries
// points to m_size entries (it is null only after a refused resize, when m_size is 0),
// m_mask == m_size - 1 with unsigned wrap-around, and after every build and wipe all entry bits
// are zero.
#pragma once

#include <cstdint>

#include "core/bb.h"

// One entry: a single 64-bit word. Like a BB, a default-constructed entry holds the marker
// 0x00000000DEADBEEF; the table zeroes every entry after constructing it.
struct TTE {
  BB m_word;
};
static_assert(sizeof(TTE) == 8, "an entry is one 64-bit word");

class TT {
 public:
  TTE* m_entries;
  std::uint32_t m_bits;
  std::uint32_t m_size;
  std::uint32_t m_mask;

  // The start-up table: m_bits 1, two zeroed entries.
  TT();
  ~TT();
  TT(const TT&) = delete;
  TT& operator=(const TT&) = delete;

  // Rebuilds the table for `bits`: releases the old entries, stores bits, computes m_size and
  // m_mask, allocates m_size default-constructed entries and zeroes them. Returns false, leaving
  // an empty table (no entries, m_size 0, m_mask all ones, m_bits = bits), when the entries do not
  // fit into the machine's physical memory or cannot be allocated.
  bool resize(std::uint32_t bits);

  // Zeroes all m_size entries.
  void clear();

  // Entry count and byte size a table of `bits` would have.
  static std::uint32_t size_for(std::uint32_t bits) {
    return static_cast<std::uint32_t>(1ULL << (bits % 64));
  }
  static std::uint64_t bytes_for(std::uint32_t bits) {
    return static_cast<std::uint64_t>(size_for(bits)) * sizeof(TTE);
  }
};

extern TT THE_TT;
