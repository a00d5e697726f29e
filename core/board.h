// The chess position.
//
// A BOARD is nine 64-bit words, always seen from the side to move (the ally); its opponent is the
// enemy. The ally's pawns advance towards higher rows, its king starts on E1, its rooks on A1/H1.
// After a move has been made on a copy and found legal, the copy is mirrored top to bottom
// (reflect_in_place) so that the opponent becomes the ally. Boards are copied, never unmade.
//
// Invariants of every board the program works on:
// - the two side sets are disjoint; the six piece sets are pairwise disjoint and their union is the
//   union of the side sets;
// - each side has exactly one king;
// - m_material is the material balance counted from scratch (eval_material) and lies strictly
//   between SCORE::MIN and SCORE::MAX;
// - a castling right that is set has its king on E1 and its rook on the corner of that side's frame;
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
  // The packed word: bits 0-31 material, 32-35 castling, 40 en passant, 41-43 its column, 44 colour.
  std::int32_t m_material;
  std::uint32_t m_castling : 4;  // bit 0 ally king side, 1 ally queen side, 2 enemy king side, 3 enemy queen side
  std::uint32_t m_zero_bits_a : 4;
  std::uint32_t m_en_passant : 1;      // the opponent's last move was a pawn's two-square advance
  std::uint32_t m_en_passant_col : 3;  // column of that pawn
  std::uint32_t m_color : 1;           // colour of the side to move: 0 L (white), 1 D (black)
  std::uint32_t m_zero_bits_b : 19;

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

  // --- character conversions ---
  static char piece_to_char(unsigned piece, unsigned color);
  static unsigned char_to_piece(char ch);  // NO_PIECE for a character that names no piece
  static unsigned char_to_color(char ch);  // L for 'A'..'Z', D for anything else

  // --- hashing and mirroring ---
  bb_t zobrist_hash(const bb_t* rv) const;
  void reflect_in_place();

  // --- FEN and display (core/fen.cpp, core/board_display.cpp) ---
  bool read_fen(const std::string& text, std::string& rest);
  std::string fen() const;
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
  void make_move(BOARD& out, MOVE m) const;
  void make_move(BOARD& out, PIECE piece, POS from, POS to, PIECE promotion) const;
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
