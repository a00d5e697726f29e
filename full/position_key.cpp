#include "full/position_key.h"

#include "core/constant_table.h"

namespace full {

namespace {

// splitmix64 at compile time: fixed numbers, independent of the classic table.
struct ZOBRIST {
  KEY piece[2][6][64];  // [real colour][piece][real square]
  KEY castling[16];     // [real rights: bit 0 white king side, 1 white queen side, 2 black K, 3 black Q]
  KEY en_passant[8];    // [file]
  KEY black_to_move;
  KEY rook_file[4][8];  // [real right][its m_rook_files field]; 0 for the standard corner
};

constexpr KEY splitmix(KEY& state) {
  state += 0x9E3779B97F4A7C15ULL;
  KEY z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

constexpr ZOBRIST make_zobrist() {
  ZOBRIST z{};
  KEY s = 0x5A454C4B4F5241ULL;
  for (auto& c : z.piece)
    for (auto& p : c)
      for (KEY& k : p) k = splitmix(s);
  for (KEY& k : z.castling) k = splitmix(s);
  z.castling[0] = 0;
  for (KEY& k : z.en_passant) k = splitmix(s);
  z.black_to_move = splitmix(s);
  for (auto& right : z.rook_file) {
    for (KEY& k : right) k = splitmix(s);
    right[0] = 0;
  }
  return z;
}

constexpr ZOBRIST Z = make_zobrist();

// The rights of board in real terms: the ally's two bits belong to the colour to move.
inline unsigned real_rights(const BOARD& b) {
  const unsigned c = b.m_castling;
  return b.m_color == L ? c : (((c >> 2) | (c << 2)) & 15u);
}

// The castling rooks' columns (Chess960); 0 when every rook of a right is in its corner.
inline KEY rook_files_key(unsigned files) {
  return Z.rook_file[0][files & 7u] ^ Z.rook_file[1][(files >> 3) & 7u] ^ Z.rook_file[2][(files >> 6) & 7u] ^
         Z.rook_file[3][(files >> 9) & 7u];
}

// The squares of a side-relative set in real squares, seen by a board of colour `color`.
inline bb_t real_squares(bb_t set, unsigned color) { return color == L ? set : __builtin_bswap64(set); }

}  // namespace

bool en_passant_usable(const BOARD& b) {
  if (!b.m_en_passant) return false;
  // The enemy pawn stands on row 4 of the side to move; an ally pawn beside it captures.
  const unsigned e = 32 + b.m_en_passant_col;
  bb_t beside = 0;
  if (b.m_en_passant_col > 0) beside |= 1ULL << (e - 1);
  if (b.m_en_passant_col < 7) beside |= 1ULL << (e + 1);
  return (beside & b.ally_piece_bb(P).m_bb) != 0;
}

KEY key_of(const BOARD& b) {
  KEY k = 0;
  for (unsigned side = 0; side < 2; ++side) {
    const unsigned color = b.m_color ^ side;
    for (unsigned p = K; p <= P; ++p)
      for (bb_t s = real_squares(b.m_side_bb[side].m_bb & b.m_piece_bb[p].m_bb, b.m_color); s; s &= s - 1)
        k ^= Z.piece[color][p][lsb_index(s)];
  }
  k ^= Z.castling[real_rights(b)];
  if (b.m_rook_files) k ^= rook_files_key(b.m_rook_files);
  if (en_passant_usable(b)) k ^= Z.en_passant[b.m_en_passant_col];
  if (b.m_color == D) k ^= Z.black_to_move;
  return k;
}

namespace {

template <bool WITH_PARTS>
KEY key_after_move_impl(KEY k, const BOARD& parent, const BOARD& moved, PART_KEYS* parts) {
  // 1. Pieces: every square whose content changed, found by comparing the two boards (this covers
  //    captures, promotions, castling's rook and the en passant victim alike).
  const unsigned color = parent.m_color;
  for (unsigned side = 0; side < 2; ++side) {
    const bb_t before = parent.m_side_bb[side].m_bb, after = moved.m_side_bb[side].m_bb;
    if (before == after && side == D) break;  // nothing of the enemy's changed
    for (unsigned p = K; p <= P; ++p) {
      const bb_t diff = (before & parent.m_piece_bb[p].m_bb) ^ (after & moved.m_piece_bb[p].m_bb);
      for (bb_t s = real_squares(diff, color); s; s &= s - 1) {
        const KEY z = Z.piece[color ^ side][p][lsb_index(s)];
        k ^= z;
        if (WITH_PARTS) (p == P ? parts->m_pawns : parts->m_pieces[color ^ side]) ^= z;
      }
    }
  }
  // 2. Rights, the old en passant file, the side to move. The new en passant right is judged from
  //    the opponent's view: an enemy pawn beside the pawn that has just advanced.
  const unsigned old_rights = real_rights(parent);
  const unsigned new_rights = color == L ? moved.m_castling : (((moved.m_castling >> 2) | (moved.m_castling << 2)) & 15u);
  k ^= Z.castling[old_rights] ^ Z.castling[new_rights];
  if (parent.m_rook_files != moved.m_rook_files)
    k ^= rook_files_key(parent.m_rook_files) ^ rook_files_key(moved.m_rook_files);
  if (en_passant_usable(parent)) k ^= Z.en_passant[parent.m_en_passant_col];
  if (moved.m_en_passant) {
    const unsigned t = 24 + moved.m_en_passant_col;  // the advanced pawn, row 3 of the mover
    bb_t beside = 0;
    if (moved.m_en_passant_col > 0) beside |= 1ULL << (t - 1);
    if (moved.m_en_passant_col < 7) beside |= 1ULL << (t + 1);
    if (beside & moved.enemy_piece_bb(P).m_bb) k ^= Z.en_passant[moved.m_en_passant_col];
  }
  return k ^ Z.black_to_move;
}

}  // namespace

KEY key_after_move(KEY k, const BOARD& parent, const BOARD& moved) {
  return key_after_move_impl<false>(k, parent, moved, nullptr);
}

KEY key_after_move(KEY k, const BOARD& parent, const BOARD& moved, PART_KEYS& parts) {
  return key_after_move_impl<true>(k, parent, moved, &parts);
}

PART_KEYS part_keys_of(const BOARD& b) {
  PART_KEYS parts;
  for (unsigned side = 0; side < 2; ++side) {
    const unsigned color = b.m_color ^ side;
    for (unsigned p = K; p <= P; ++p)
      for (bb_t s = real_squares(b.m_side_bb[side].m_bb & b.m_piece_bb[p].m_bb, b.m_color); s; s &= s - 1)
        (p == P ? parts.m_pawns : parts.m_pieces[color]) ^= Z.piece[color][p][lsb_index(s)];
  }
  return parts;
}

KEY key_after_null(KEY k, const BOARD& parent) {
  if (en_passant_usable(parent)) k ^= Z.en_passant[parent.m_en_passant_col];
  return k ^ Z.black_to_move;
}

}  // namespace full
