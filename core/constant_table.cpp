/*
 * Builds the position-independent square sets and the Zobrist array. The generated random values
 * are spot-checked at compile time and laid out in random_values, while the sets are filled by the
 * constructor of TABLE during start-up. It clears the object, then visits all 64 squares, adding
 * targets that stay on the board. Initialisers of globals in other source files must not rely on
 * TABLE, as their order is not fixed.
 */
#include "core/constant_table.h"

#include <cstring>

#include "core/random_values.h"

namespace {
constexpr zk_detail::RANDOM_VALUES_ARRAY RANDOM_VALUES = zk_detail::make_random_values();
static_assert(RANDOM_VALUES.v[0] == 0x6B8B4567327B23C6ULL, "Zobrist table entry 0");
static_assert(RANDOM_VALUES.v[1] == 0x643C986966334873ULL, "Zobrist table entry 1");
static_assert(RANDOM_VALUES.v[4095] == 0x6AFE58C25762B16BULL, "Zobrist table entry 4095");

// Paired by index in DIRECTION order, since d also indexes ray_bb: entry 5 is row -1, column +1, a
// step of -7.
const int DIR_ROW[8] = {0, 0, 1, -1, 1, -1, 1, -1};
const int DIR_COL[8] = {1, -1, 0, 0, 1, 1, -1, -1};

// The test must come before the POS is built: h1 moved one column right would otherwise give index
// 8, which is a2.
void add_if_legal(BB& set, POS s, int row_sh, int col_sh) {
  if (s.shift_is_legal(row_sh, col_sh)) set.set(POS(s, row_sh, col_sh));
}
}  // namespace

const bb_t CONSTANT_TABLE::random_values[4096] = {
#define ZK_RV(i) RANDOM_VALUES.v[i]
#define ZK_RV8(i) ZK_RV(i), ZK_RV(i + 1), ZK_RV(i + 2), ZK_RV(i + 3), ZK_RV(i + 4), ZK_RV(i + 5), ZK_RV(i + 6), ZK_RV(i + 7)
#define ZK_RV64(i) ZK_RV8(i), ZK_RV8(i + 8), ZK_RV8(i + 16), ZK_RV8(i + 24), ZK_RV8(i + 32), ZK_RV8(i + 40), ZK_RV8(i + 48), ZK_RV8(i + 56)
#define ZK_RV512(i) ZK_RV64(i), ZK_RV64(i + 64), ZK_RV64(i + 128), ZK_RV64(i + 192), ZK_RV64(i + 256), ZK_RV64(i + 320), ZK_RV64(i + 384), ZK_RV64(i + 448)
    ZK_RV512(0), ZK_RV512(512), ZK_RV512(1024), ZK_RV512(1536),
    ZK_RV512(2048), ZK_RV512(2560), ZK_RV512(3072), ZK_RV512(3584)
#undef ZK_RV512
#undef ZK_RV64
#undef ZK_RV8
#undef ZK_RV
};

CONSTANT_TABLE::CONSTANT_TABLE() {
  // Every set first holds the marker (member constructors), then the whole object is zeroed.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  for (unsigned i = 0; i < 64; ++i) {
    const POS s(i);
    const int row = s.row(), col = s.col();
    static const int KN[8][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    for (const auto& d : KN) add_if_legal(knight_bb[i], s, d[0], d[1]);
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc)
        if (dr != 0 || dc != 0) add_if_legal(king_bb[i], s, dr, dc);
    add_if_legal(pawn_capture_bb[i], s, 1, -1);
    add_if_legal(pawn_capture_bb[i], s, 1, 1);
    add_if_legal(pawn_attacker_bb[i], s, -1, -1);
    add_if_legal(pawn_attacker_bb[i], s, -1, 1);
    if (row <= 6) add_if_legal(pawn_push_bb[i], s, 1, 0);
    if (row == 1) add_if_legal(pawn_push_bb[i], s, 2, 0);
    for (int d = 0; d < 8; ++d)
      for (int k = 1; s.shift_is_legal(k * DIR_ROW[d], k * DIR_COL[d]); ++k)
        ray_bb[i][d].set(POS(s, k * DIR_ROW[d], k * DIR_COL[d]));
    // Each set extends the one before, so k must ascend from the empty entry 0: from a1, k = 2
    // adds c1, a3 and c3 to b1, a2 and b2.
    for (int k = 1; k < 8; ++k) {
      reach_bb[i][k] = reach_bb[i][k - 1];
      for (int d = 0; d < 8; ++d) add_if_legal(reach_bb[i][k], s, k * DIR_ROW[d], k * DIR_COL[d]);
    }
    if (row >= 1 && row <= 5) non_promo_rows_bb.set(s);
    if (row == 6) promo_row_bb.set(s);
    (void)col;
  }
}

const CONSTANT_TABLE TABLE;
