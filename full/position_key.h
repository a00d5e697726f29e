// The full engine's position key.
//
// A 64-bit Zobrist key of the real position (real colours and real squares, so that a position has
// one key whichever side the BOARD is mirrored to), kept beside each BOARD of the search and brought
// up to date incrementally after every move. The en passant file enters the key only when the side
// to move has a pawn beside the pawn that has just advanced, so that transpositions that differ only
// by an unusable en passant right share their entry. The castling rooks' columns (Chess960) enter
// it beside the rights; for rooks in their corners they add nothing. It is independent of the classic key
// (BOARD::zobrist_hash), which the book and the classic engine keep using.
//
// PART_KEYS are keys of parts of the position, for the search's correction of its static
// evaluation (full/correction.h): the pawns of both colours, and each colour's other pieces, king
// included. They are made of the same numbers as the pieces' share of KEY and know nothing of the
// side to move, the rights or en passant.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace full {

using KEY = std::uint64_t;

struct PART_KEYS {
  KEY m_pawns = 0;
  KEY m_pieces[2] = {0, 0};  // [real colour]: its king, knights, bishops, rooks and queens
};

// The key of board computed from scratch.
KEY key_of(const BOARD& board);
PART_KEYS part_keys_of(const BOARD& board);

// The key after a move: parent is the position before it (key parent_key) and moved the position
// make_move wrote, not yet mirrored (so still in the parent's frame).
KEY key_after_move(KEY parent_key, const BOARD& parent, const BOARD& moved);
// The same, and parts (the parent's on entry) brought up to date with it. A null move changes no part.
KEY key_after_move(KEY parent_key, const BOARD& parent, const BOARD& moved, PART_KEYS& parts);

// The key after a null move: the same pieces, the other side to move, no en passant right.
KEY key_after_null(KEY parent_key, const BOARD& parent);

// Whether the en passant right of board can be used by a pawn of the side to move.
bool en_passant_usable(const BOARD& board);

}  // namespace full
