// Making moves and the legality test.
//
// A move is never made in place and never taken back: make_move writes the position after the move
// into `out`, still seen from the mover's side, with every piece set, m_material, the castling
// rights and the en passant field brought up to date. The caller then tests out.king_attacked()
// (the move is legal when the mover's king is not attacked) and only then mirrors out with
// reflect_in_place. Lost rights are never restored, so a right that is still set always has its
// king and its rook where they stood when the position was read.
//
// Castling (a move with the castling mark) is made by make_castling (movegen/castling.cpp), out of
// line: it is rare, and the forms below are inlined everywhere.
#pragma once

#include <cstdint>
#include <iostream>

#include "core/board.h"
#include "core/constant_table.h"
#include "movegen/attacks.h"
#include "movegen/gen_moves.h"

inline __attribute__((always_inline)) void BOARD::make_move(BOARD& out, PIECE piece, POS from, POS to,
                                                         PIECE to_piece) const {
  ZK_ASSERT(m_material < SCORE::MAX && m_material > SCORE::MIN);
  const unsigned f = from, t = to;
  const bb_t from_bit = zk_attacks::LINES.square[f], to_bit = zk_attacks::LINES.square[t];
  if (m_side_bb[L].m_bb & to_bit) {
    zk_gen::print_board_before_failure(*this);
    ZK_ASSERT(!ally_bb()[to]);
  }
  // The side sets and the balance are worked on in registers and stored once, in step 8.
  bb_t ally = m_side_bb[L].m_bb, enemy = m_side_bb[D].m_bb;
  std::int32_t material = m_material;
  // 3. Capture: the captured kind is found testing P, R, B, N, then Q; a king is never captured.
  const bool capture = (enemy & to_bit) != 0;
  if (capture) {
    const POS pos = to;
    unsigned captured;
    if (m_piece_bb[P].m_bb & to_bit) captured = P;
    else if (m_piece_bb[R].m_bb & to_bit) captured = R;
    else if (m_piece_bb[B].m_bb & to_bit) captured = B;
    else if (m_piece_bb[N].m_bb & to_bit) captured = N;
    else {
      ZK_ASSERT(piece_bb(Q)[pos]);
      captured = Q;
    }
    enemy &= ~to_bit;
    out.m_piece_bb[captured].m_bb &= ~to_bit;
    material += SCORE::piece_score_arr[captured];
  }
  // 4. Lift the mover.
  ally &= ~from_bit;
  out.m_piece_bb[piece].m_bb &= ~from_bit;
  // 5. Promotion.
  unsigned placed = piece;
  if (piece == P && to_piece != K) {
    ZK_ASSERT(to_piece != P);
    material += SCORE::piece_score_arr[to_piece] - 128;
    placed = to_piece;
  }
  // 6. (Castling, which moves the rook too, is make_castling's.)
  // 7. En passant: a diagonal pawn move from row 4 onto an empty square takes the pawn beside it.
  if (piece == P && (f >> 3) == 4 && !capture && (t & 7) != (f & 7)) {
    const POS capture_pos(t - 8);
    ZK_ASSERT(capture_pos.row() == from.row());
    ZK_ASSERT(enemy_piece_bb(P)[capture_pos]);
    enemy &= ~(1ULL << (t - 8));
    out.m_piece_bb[P].m_bb &= ~(1ULL << (t - 8));
    material += 128;
  }
  // 8. Put the piece down.
  out.m_side_bb[L].m_bb = ally | to_bit;
  out.m_side_bb[D].m_bb = enemy;
  out.m_material = material;
  out.m_piece_bb[placed].m_bb |= to_bit;
  // 9. Castling rights: a king move loses both, a rook leaving its castling square loses its
  // side, and any move onto an enemy castling rook's square removes the enemy's right there. With
  // every rook in its corner (standard chess) the squares are constants.
  if (!out.m_castling) {
    // No rights left: nothing to lose.
  } else if (m_rook_files == 0) {
    unsigned rights = out.m_castling;
    if (piece == K) rights &= ~3u;
    else if (piece == R) {
      if (f == H1) rights &= ~1u;
      else if (f == A1) rights &= ~2u;
    }
    if (t == H8) rights &= ~4u;
    else if (t == A8) rights &= ~8u;
    out.m_castling = rights;
  } else {
    const unsigned lost = castling_rights_lost(piece, from, to);
    if (out.m_castling & lost) out.clear_castling_rights(lost);
  }
  // 10. En passant field: set after every two-square advance.
  out.m_en_passant = 0;
  out.m_en_passant_col = 0;
  if (piece == P && (f >> 3) == 1 && (t >> 3) == 3) {
    out.m_en_passant = 1;
    out.m_en_passant_col = t & 7;
    ZK_ASSERT(to.col() == from.col());
  }
}

// Both forms are forced inline: the king attack test that follows every call reads the fields just
// written, and with a constant kind (see below) the tests that do not apply to it fold away.
inline __attribute__((always_inline)) void BOARD::make_move(BOARD& out, MOVE m) const {
  out = *this;
  const POS from = m.from(), to = m.to();
  const bb_t bit = zk_attacks::LINES.square[from];
  // The kinds are tested in the order P, N, B, R, Q, else K; each call passes its kind as a
  // constant, so the five-argument form is compiled once per kind. An empty square matches none of
  // the kinds, so testing it only where no kind matched fails the same moves.
  if (m_piece_bb[P].m_bb & bit) {
    make_move(out, P, from, to, PIECE(m.promotion()));
    return;
  }
  if (m_piece_bb[N].m_bb & bit) make_move(out, N, from, to, K);
  else if (m_piece_bb[B].m_bb & bit) make_move(out, B, from, to, K);
  else if (m_piece_bb[R].m_bb & bit) make_move(out, R, from, to, K);
  else if (m_piece_bb[Q].m_bb & bit) make_move(out, Q, from, to, K);
  else {
    ZK_ASSERT(get_occupied(from));
    if (m.is_castling()) make_castling(out, m);
    else make_move(out, K, from, to, K);
  }
}
