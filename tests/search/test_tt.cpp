/*
 * Checks the table's size and mask arithmetic, and that resize and clear leave zero words where
 * fill had put non-zero ones.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "search/tt.h"

namespace {

void expect_zero(const TT& tt) {
  for (std::uint32_t i = 0; i < tt.m_size; ++i) {
    ASSERT_EQ(static_cast<bb_t>(tt.m_entries[i].m_word), 0u) << "entry " << i;
  }
}

// Since i stays below 2^32, no word written here is zero, so expect_zero notices an entry that a
// wipe missed.
void fill(TT& tt) {
  for (std::uint32_t i = 0; i < tt.m_size; ++i) tt.m_entries[i].m_word = ~0ULL - i;
}

TEST(TranspositionTable, StartUpStateIsTwoZeroEntries) {
  // A lone entry starts non-zero, so the zeros below must come from the table.
  EXPECT_EQ(static_cast<bb_t>(TTE().m_word), 0xDEADBEEFULL);
  const TT tt;
  EXPECT_EQ(tt.m_bits, 1u);
  EXPECT_EQ(tt.m_size, 2u);
  EXPECT_EQ(tt.m_mask, 1u);
  expect_zero(tt);
}

TEST(TranspositionTable, ResizeGivesPowerOfTwoOfBitsModulo64) {
  struct CASE {
    std::uint32_t bits;
    std::uint32_t size;
    std::uint32_t mask;
  };
  // Sizes are 2^(bits mod 64) cut to 32 bits: 63 leaves 0, and the mask, size - 1, wraps to
  // 0xFFFFFFFF.
  const CASE cases[] = {
      {0, 1, 0},
      {2, 4, 3},
      {10, 1024, 1023},
      {31 + 1, 0, 0xFFFFFFFFu},  // no entries: nothing to allocate or wipe
      {63, 0, 0xFFFFFFFFu},
      {64, 1, 0},
      {0xFFFFFFFFu, 0, 0xFFFFFFFFu},  // what a negative --tt_bits becomes
  };
  TT tt;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.bits);
    fill(tt);
    ASSERT_TRUE(tt.resize(c.bits));
    EXPECT_EQ(tt.m_bits, c.bits);
    EXPECT_EQ(tt.m_size, c.size);
    EXPECT_EQ(tt.m_mask, c.mask);
    expect_zero(tt);
    tt.clear();
  }
}

TEST(TranspositionTable, ClearZeroesEveryEntry) {
  TT tt;
  ASSERT_TRUE(tt.resize(5));
  fill(tt);
  tt.clear();
  EXPECT_EQ(tt.m_size, 32u);
  expect_zero(tt);
}

}  // namespace
