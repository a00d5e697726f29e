// What the search learns about quiet moves while it runs, per search thread: the butterfly history
// (by colour, origin and target), the continuation history (by the previous move's piece and
// target, then this move's), two killer moves per ply and a counter move per previous move.
// Moves are side-relative; the tables are indexed by the real colour to move so that each frame
// keeps its own statistics. Values stay within +-HISTORY_MAX by the gravity update.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/move.h"

namespace full {

constexpr int HISTORY_MAX = 16384;
constexpr int MAX_PLY = 128;

// A move's identity for the continuation tables: colour, piece and target square.
inline unsigned piece_to(unsigned color, unsigned piece, MOVE m) { return (color * 6 + piece) * 64 + m.to(); }
constexpr unsigned PIECE_TO_COUNT = 2 * 6 * 64;

struct HISTORY {
  std::int16_t m_butterfly[2][64 * 64];
  std::int16_t m_continuation[PIECE_TO_COUNT][PIECE_TO_COUNT];
  MOVE m_counter[2][64 * 64];
  MOVE m_killers[MAX_PLY + 2][2];

  void clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

  static void update(std::int16_t& entry, int bonus) {
    entry = static_cast<std::int16_t>(entry + bonus - entry * (bonus < 0 ? -bonus : bonus) / HISTORY_MAX);
  }
  static int bonus(int depth) { return depth > 13 ? 1600 : depth * depth * 8 + depth * 16; }
};

}  // namespace full
