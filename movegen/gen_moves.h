// Pseudo-legal move generation.
//
// gen_moves lists every move that obeys how the pieces move, without asking whether it leaves the
// mover's king attacked (the caller makes each move on a copy and tests king_attacked). The order
// is fixed and is part of the opening-database file format, whose entries are indices into it:
//   knights, the king (castling merged into its steps by target square, a castling move after a
//   step onto the same square), bishops, rooks, queens,
//   non-promoting pawns, promoting pawns (Q, R, B, N per target), then en passant captures
//   (the pawn on the higher column first);
// pieces of one kind by increasing origin square, the targets of one piece by increasing square.
//
// The action decides which moves are kept: GEN_MOVE_ACTION_STORE keeps all of them;
// GEN_MOVE_ACTION_STORE_CAPTURES_AND_PROMO keeps the moves onto m_target_mask plus every promotion,
// and no en passant capture. Moves go straight into the action's fixed array; nothing is allocated.
#pragma once

#include <iostream>

#include "core/board.h"
#include "core/constant_table.h"
#include "movegen/attacks.h"

constexpr unsigned MAX_MOVES = 512;

struct GEN_MOVE_ACTION_STORE {
  MOVE m_moves[MAX_MOVES];
  static constexpr bool captures_and_promo = false;
  bb_t target_mask() const { return ~0ULL; }
};

struct GEN_MOVE_ACTION_STORE_CAPTURES_AND_PROMO {
  MOVE m_moves[MAX_MOVES];
  BB m_target_mask;  // target squares admitted for every move but promotions; set by the caller
  static constexpr bool captures_and_promo = true;
  bb_t target_mask() const { return m_target_mask.m_bb; }
};

namespace zk_gen {
inline void print_board_before_failure(const BOARD& b) {
  std::cout << std::endl;
  b.show_board(std::cout);
}
// Rewrites the king's moves, the last ones of moves[0, count) (one for each square of steps |
// castles), as the steps onto `steps` and the castling moves onto `castles`, merged by target
// square (a step first where a Chess960 castling move shares its target); returns the new move
// count. Out of line (movegen/castling.cpp): castling is rare.
unsigned mark_castling(MOVE* moves, unsigned count, unsigned king, bb_t steps, bb_t castles);
}  // namespace zk_gen

// The king's castling targets (G1, C1) whose castling is pseudo-legal: the right is set, every
// square the king and the rook pass over or land on is empty but for the two of them, and neither
// the king's square nor a square it crosses is attacked. Its target square is left to the
// legality test, made with the rook on its new square (which matters in Chess960, where the rook
// may have hidden the target from an enemy rook or queen on the first row). Standard chess is
// worked out here; any other arrangement by gen_castling_960 (movegen/castling.cpp).
inline BB BOARD::gen_castling() const {
  const bb_t k = ally_piece_bb(K).m_bb;
  const POS pos(k ? lsb_index(k) : 64u);  // asserts "is_legal()" when there is no king
  if (!(m_castling & 3u)) return BB(0);
  if (m_rook_files != 0 || pos != POS(E1)) return gen_castling_960();
  if (attacked_by_enemy(POS(E1))) return BB(0);
  if ((m_castling & 1u) && !ally_piece_bb(R)[POS(H1)]) {
    zk_gen::print_board_before_failure(*this);
    ZK_ASSERT(ally_piece_bb(R)[H1]);
  }
  if ((m_castling & 2u) && !ally_piece_bb(R)[POS(A1)]) {
    zk_gen::print_board_before_failure(*this);
    ZK_ASSERT(ally_piece_bb(R)[A1]);
  }
  bb_t result = 0;
  const bb_t occ = occupied_bb();
  if ((m_castling & 1u) && !(occ & ((1ULL << F1) | (1ULL << G1))) && !attacked_by_enemy(POS(F1)))
    result |= 1ULL << G1;
  if ((m_castling & 2u) && !(occ & ((1ULL << D1) | (1ULL << C1) | (1ULL << B1))) && !attacked_by_enemy(POS(D1)))
    result |= 1ULL << C1;
  return BB(result);
}

template <class ACTION>
unsigned BOARD::gen_moves(ACTION& action) const {
  ZK_ASSERT(m_material < SCORE::MAX && m_material > SCORE::MIN);
  const BB piece = ally_piece_bb(K);
  ZK_ASSERT(piece);
  // A single bit is tested without a population count (a library call on baseline x86-64).
  if (piece.m_bb & (piece.m_bb - 1)) ZK_ASSERT(piece.popcnt() == 1);
  const unsigned kpos = lsb_index(piece.m_bb);

  const bb_t ally = m_side_bb[L].m_bb, enemy = m_side_bb[D].m_bb, occ = ally | enemy;
  const bb_t T = action.target_mask();
  MOVE* const moves = action.m_moves;
  unsigned count = 0;
  auto emit_all = [&](unsigned f, bb_t targets) {
    const std::uint32_t from = f << 6;
    while (targets) {
      moves[count++].m_word = from | lsb_index(targets);
      targets &= targets - 1;
    }
  };

  for (bb_t set = ally & m_piece_bb[N].m_bb; set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    emit_all(f, TABLE.knight_bb[f].m_bb & ~ally & T);
  }
  // Castling lands the king on G1 or C1: a target mask without both (the captures' enemy squares
  // leave out every square castling could use) spares the test.
  const bb_t castles = (T & ((1ULL << G1) | (1ULL << C1))) ? gen_castling().m_bb & T : 0;
  emit_all(kpos, ((TABLE.king_bb[kpos].m_bb & ~ally) & T) | castles);
  if (castles) count = zk_gen::mark_castling(moves, count, kpos, TABLE.king_bb[kpos].m_bb & ~ally & T, castles);
  for (bb_t set = ally & m_piece_bb[B].m_bb; set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    emit_all(f, zk_attacks::bishop_reach(f, occ) & ~ally & T);
  }
  for (bb_t set = ally & m_piece_bb[R].m_bb; set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    emit_all(f, zk_attacks::rook_reach(f, occ) & ~ally & T);
  }
  for (bb_t set = ally & m_piece_bb[Q].m_bb; set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    emit_all(f, (zk_attacks::bishop_reach(f, occ) | zk_attacks::rook_reach(f, occ)) & ~ally & T);
  }

  const bb_t pawns = ally & m_piece_bb[P].m_bb;
  for (bb_t set = pawns & TABLE.non_promo_rows_bb.m_bb; set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    bb_t targets = (enemy & TABLE.pawn_capture_bb[f].m_bb) | (TABLE.pawn_push_bb[f].m_bb & ~occ);
    // A piece directly in front also stops the two-square advance.
    if ((f >> 3) == 1 && (occ >> (f + 8) & 1u)) targets &= ~(1ULL << (f + 16));
    emit_all(f, targets & T);
  }
  for (bb_t set = pawns & TABLE.promo_row_bb.m_bb; set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    for (bb_t targets = (enemy & TABLE.pawn_capture_bb[f].m_bb) | (TABLE.pawn_push_bb[f].m_bb & ~occ); targets;
         targets &= targets - 1) {
      const std::uint32_t word = (f << 6) | lsb_index(targets);
      for (std::uint32_t promo = Q; promo <= N; ++promo) moves[count++].m_word = word | (promo << 13);
    }
  }

  if (!ACTION::captures_and_promo && m_en_passant) {
    const unsigned c = m_en_passant_col;
    const POS en_passant_pos(4, static_cast<int>(c));
    ZK_ASSERT(enemy_piece_bb(P)[en_passant_pos]);
    const POS capture_pos(en_passant_pos.m_index + 8);
    const unsigned e = en_passant_pos;
    if (c <= 6 && (pawns >> (e + 1) & 1u)) {
      if (occupied_bb()[capture_pos]) {
        zk_gen::print_board_before_failure(*this);
        ZK_ASSERT(!occupied_bb()[capture_pos]);
      }
      moves[count++].m_word = ((e + 1) << 6) | (e + 8);
    }
    if (c >= 1 && (pawns >> (e - 1) & 1u)) {
      if (occupied_bb()[capture_pos]) {
        zk_gen::print_board_before_failure(*this);
        ZK_ASSERT(!occupied_bb()[capture_pos]);
      }
      moves[count++].m_word = ((e - 1) << 6) | (e + 8);
    }
  }
  return count;
}
