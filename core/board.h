// The chess position.
//
// A BOARD is nine 64-bit words, always seen from the side to move (the ally); its opponent is the
// enemy. The ally's pawns advance towards higher rows. After a move has been made on a copy and
// found legal, the copy is mirrored top to bottom (reflect_in_place) so that the opponent becomes
// the ally. Boards are copied, never unmade.
//
// Castling (standard chess and Chess960). A right belongs to one king and one rook of the same
// side, both on that side's first row, the rook on the king's side of the right (king side: a
// higher column than the king; queen side: a lower one). The king's square is the king's; the
// rook's column is kept in m_rook_files, three bits a right, by real colour (bits 0-2 white king
// side, 3-5 white queen side, 6-8 black king side, 9-11 black queen side), each stored as its
// distance from the standard corner: column XOR 7 on the king side, the column itself on the
// queen side. A right that is not set keeps 0 there. So the rooks of standard chess (A and H)
// store nothing: every standard position has the packed word and the key it had before Chess960
// (m_rook_files is 0), and mirroring, which keeps columns, leaves the field alone.
//
// Invariants of every board the program works on:
// - the two side sets are disjoint; the six piece sets are pairwise disjoint and their union is the
//   union of the side sets;
// - each side has exactly one king;
// - m_material is the material balance counted from scratch (eval_material) and lies strictly
//   between SCORE::MIN and SCORE::MAX;
// - a castling right that is set has its king on that side's first row and its rook on the square
//   castling_rook names, on the right's side of the king; a right that is not set has 0 in its
//   m_rook_files field;
// - the always-zero bits of the packed word are zero.
// Text from outside (FEN) is checked by read_fen and is_valid before any of it reaches the move
// generator, whose assertions guard these invariants.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/bb.h"
#include "core/color_piece.h"
#include "core/move.h"
#include "core/pos.h"
#include "core/score.h"

class BOARD {
 public:
  BB m_side_bb[2];   // [L] the side to move, [D] its opponent
  BB m_piece_bb[6];  // by PIECE, both sides together
  // The packed word: bits 0-31 material, 32-35 castling, 40 en passant, 41-43 its column, 44 colour,
  // 45-56 the castling rooks' columns.
  std::int32_t m_material;
  std::uint32_t m_castling : 4;  // bit 0 ally king side, 1 ally queen side, 2 enemy king side, 3 enemy queen side
  std::uint32_t m_zero_bits_a : 4;
  std::uint32_t m_en_passant : 1;      // the opponent's last move was a pawn's two-square advance
  std::uint32_t m_en_passant_col : 3;  // column of that pawn
  std::uint32_t m_color : 1;           // colour of the side to move: 0 L (white), 1 D (black)
  std::uint32_t m_rook_files : 12;     // the castling rooks' columns, by real colour (see above)
  std::uint32_t m_zero_bits_b : 7;

  BOARD() {}  // square sets hold the BB marker; the packed word is left unset

  // --- queries ---
  BB ally_bb() const { return m_side_bb[L]; }
  BB enemy_bb() const { return m_side_bb[D]; }
  BB occupied_bb() const { return BB(m_side_bb[L].m_bb | m_side_bb[D].m_bb); }
  BB piece_bb(unsigned p) const { return m_piece_bb[p]; }
  BB ally_piece_bb(unsigned p) const { return BB(m_side_bb[L].m_bb & m_piece_bb[p].m_bb); }
  BB enemy_piece_bb(unsigned p) const { return BB(m_side_bb[D].m_bb & m_piece_bb[p].m_bb); }
  bool get_occupied(POS pos) const { return occupied_bb()[pos]; }
  PIECE get_piece(POS pos) const;

  // Adds pos to the set of piece and of color; clears nothing and leaves m_material alone.
  void set_piece(POS pos, PIECE piece, COLOR color) {
    m_piece_bb[piece].set(pos);
    m_side_bb[color].set(pos);
  }
  // Empties every field: no pieces, material 0, no rights, no en passant, white to move.
  void clear();

  // --- castling rooks ---
  // The square of the rook of right i (0 ally king side, 1 ally queen side, 2 enemy king side,
  // 3 enemy queen side) in this board's frame: the standard corner when the right is not set.
  POS castling_rook(unsigned i) const {
    const unsigned field = (m_rook_files >> (6 * (m_color ^ (i >> 1)) + 3 * (i & 1))) & 7u;
    return POS((i >> 1) * 56u + (field ^ ((i & 1) ? 0u : 7u)));
  }
  // Sets right i with its rook on column col (the king and the rook are the caller's).
  void set_castling_right(unsigned i, unsigned col);
  // Clears the rights of the mask (bits as in m_castling) and their rook fields.
  void clear_castling_rights(unsigned mask) {
    m_castling = m_castling & ~mask & 15u;
    m_rook_files = m_rook_files & ~rook_field_mask(mask, m_color);
  }
  // The m_rook_files bits of the side-relative rights of mask, on a board of colour `color`.
  static unsigned rook_field_mask(unsigned mask, unsigned color) {
    const unsigned real = color == 0 ? mask : (((mask >> 2) | (mask << 2)) & 15u);
    return ((real & 1u) ? 7u : 0u) | ((real & 2u) ? 070u : 0u) | ((real & 4u) ? 0700u : 0u) | ((real & 8u) ? 07000u : 0u);
  }
  // True when every set right is one of standard chess: its king on E1 (E8), its rook in the corner.
  bool has_standard_castling() const;
  // The squares a castling move of this board moves its two pieces between (any of them may be
  // the same square: a king or a rook already on its target, or the two swapping squares).
  struct CASTLING_SQUARES {
    POS king_from, king_to, rook_from, rook_to;
  };
  CASTLING_SQUARES castling_squares(MOVE m) const {
    ZK_ASSERT(m.is_castling());
    const bool king_side = m.to() == POS(G1);
    return {m.from(), m.to(), castling_rook(king_side ? 0 : 1), POS(king_side ? F1 : D1)};
  }

  // --- character conversions ---
  static char piece_to_char(unsigned piece, unsigned color);
  static unsigned char_to_piece(char ch);  // NO_PIECE for a character that names no piece
  static unsigned char_to_color(char ch);  // L for 'A'..'Z', D for anything else

  // --- hashing and mirroring ---
  // The classic key (book, repetitions, the classic engine); the castling rooks' files do not enter.
  bb_t zobrist_hash(const bb_t* rv) const;
  // Mirrors the board top to bottom: the opponent becomes the ally. Inline: it runs once for every
  // move made.
  void reflect_in_place() {
    ZK_ASSERT(m_material < SCORE::MAX && m_material > SCORE::MIN);
    const bb_t ally = m_side_bb[L].m_bb;
    m_side_bb[L].m_bb = __builtin_bswap64(m_side_bb[D].m_bb);
    m_side_bb[D].m_bb = __builtin_bswap64(ally);
    for (BB& b : m_piece_bb) b.m_bb = __builtin_bswap64(b.m_bb);
    m_material = -m_material;
    const unsigned c = m_castling;
    m_castling = ((c >> 2) | ((c & 3u) << 2)) & 15u;
    m_color = m_color ^ 1u;
  }

  // --- FEN and display (core/fen.cpp, core/board_display.cpp) ---
  // Reads the four fields of a FEN (placement, side, castling, en passant) and leaves the rest of
  // the text in rest. The castling field may be written in X-FEN (K, Q, k, q: the outermost rook of
  // that side of the king; a column letter, capital for white, for another rook) or in
  // Shredder-FEN (column letters only), or mixed. A right whose king is not on its first row or
  // whose rook is not where the field says is refused. Without chess960 only the rights of
  // standard chess are read (king on E1/E8, rook in the corner); any other is refused.
  bool read_fen(const std::string& text, std::string& rest, bool chess960 = false);
  // The castling field's two written forms.
  enum class CASTLING_FIELD { X_FEN, SHREDDER };
  // X-FEN writes KQkq for the outermost rooks (so standard chess reads as it always did) and the
  // column letter for a rook with another one beyond it; Shredder-FEN writes column letters only.
  std::string fen(CASTLING_FIELD form = CASTLING_FIELD::X_FEN) const;
  std::ostream& show_board(std::ostream& os) const;
  static std::ostream& show_boards(std::ostream& os, const BOARD* first, const BOARD* last);
  // Checks what read_fen accepts but no mode can play: exactly one king a side, the side not to move
  // not in check, at most 16 pieces a side, and material that stays representable when every pawn
  // promotes. Callers holding outside text apply it right after read_fen.
  bool is_valid() const;

  // --- evaluation (eval/evaluation.cpp) ---
  SCORE eval_material() const;
  SCORE evaluate(std::int32_t alpha, std::int32_t beta) const;
  // The evaluation of this board after reflect_in_place, without mirroring it: -m_material, with
  // every check evaluate makes on the mirrored board (the recount included).
  SCORE evaluate_for_opponent() const;
  bool is_draw_by_material() const;

  // --- attack and mobility queries (movegen/attacks.h) ---
  BB attackers(POS pos) const;
  BB mobility_B(POS pos) const;
  BB mobility_R(POS pos) const;
  bool attacked_by_enemy(POS pos) const;
  bool attacked_by_ally(POS pos) const;

  // --- move generation and making (movegen/) ---
  template <class ACTION>
  unsigned gen_moves(ACTION& action) const;
  BB gen_castling() const;
  // gen_castling for any arrangement but standard chess's (movegen/castling.cpp).
  BB gen_castling_960() const;
  // The rights (bits as in m_castling) a move of piece from f to t loses when some castling rook
  // is off its corner: the king's move, a castling rook's, a move onto an enemy castling rook.
  unsigned castling_rights_lost(unsigned piece, POS f, POS t) const;
  void make_move(BOARD& out, MOVE m) const;
  void make_move(BOARD& out, PIECE piece, POS from, POS to, PIECE promotion) const;
  // A castling move (make_move calls it for a move with the castling mark).
  void make_castling(BOARD& out, MOVE m) const;
  bool is_pseudo_move(MOVE m) const;
  bool king_attacked() const;

  // --- standard algebraic notation (notation/san.cpp) ---
  MOVE parse_SAN(std::string_view token) const;
  // The same, and the position after the move found, made but not yet mirrored, in after (left
  // unspecified when no move is found): the legality test has already made it.
  MOVE parse_SAN(std::string_view token, BOARD& after) const;

  // The packed word as one number (equality, tests).
  std::uint64_t packed_word() const {
    std::uint64_t w;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(this) + 64, sizeof w);
    return w;
  }
  bool operator==(const BOARD& o) const { return std::memcmp(this, &o, sizeof(BOARD)) == 0; }
  bool operator!=(const BOARD& o) const { return !(*this == o); }
};

static_assert(sizeof(BOARD) == 72, "a BOARD is nine 64-bit words");
static_assert(std::is_trivially_copyable<BOARD>::value, "a BOARD is copied for every move made");

// The standard start position.
extern const char* const START_FEN;
