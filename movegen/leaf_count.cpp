#include "movegen/leaf_count.h"

#include "core/constant_table.h"
#include "movegen/attacks.h"
#include "movegen/gen_moves.h"
#include "movegen/king_threats.h"
#include "movegen/make_move.h"

namespace {

using namespace zk_attacks;

// Whether an enemy piece attacks s when the squares of occ are the occupied ones (the king lifted).
inline bool attacked_with(const BOARD& b, unsigned s, bb_t occ) {
  const bb_t enemy = b.m_side_bb[D].m_bb;
  if (((b.m_piece_bb[N].m_bb & TABLE.knight_bb[s].m_bb) | (b.m_piece_bb[P].m_bb & TABLE.pawn_capture_bb[s].m_bb) |
       (b.m_piece_bb[K].m_bb & TABLE.king_bb[s].m_bb)) & enemy)
    return true;
  const bb_t q = b.m_piece_bb[Q].m_bb & enemy;
  const bb_t rq = q | (b.m_piece_bb[R].m_bb & enemy);
  if ((rq & LINES.rook_lines[s]) && (rook_reach(s, occ) & rq)) return true;
  const bb_t bq = q | (b.m_piece_bb[B].m_bb & enemy);
  return (bq & LINES.bishop_lines[s]) && (bishop_reach(s, occ) & bq);
}

// The line through the king and a piece pinned to it, which the piece may not leave.
inline bb_t pin_line(unsigned king, unsigned f) {
  const bb_t bit = 1ULL << f;
  if (LINES.file[king] & bit) return LINES.file[king];
  if (LINES.rank[king] & bit) return LINES.rank[king];
  if (LINES.diag[king] & bit) return LINES.diag[king];
  return LINES.anti[king];
}

inline unsigned count(bb_t targets) { return static_cast<unsigned>(__builtin_popcountll(targets)); }

// The castling moves onto `castles` of a king on k that leave it unattacked, the rook moved first
// (Chess960; out of line, it is rare).
__attribute__((noinline)) unsigned legal_castling_count(const BOARD& b, unsigned k, bb_t castles, bb_t without_king) {
  unsigned n = 0;
  for (; castles; castles &= castles - 1) {
    const unsigned t = lsb_index(castles);
    const BOARD::CASTLING_SQUARES c = b.castling_squares(MOVE::castling(POS(k), POS(t)));
    n += !attacked_with(b, t, (without_king & ~(1ULL << c.rook_from)) | (1ULL << c.rook_to));
  }
  return n;
}

// A population count per piece: the copy that uses the instruction is picked at load time where the
// processor has it (the two copies are called from this file only, as such functions must be).
ZK_POPCOUNT_CLONES unsigned count_legal_moves(const BOARD& b) {
  const KING_THREATS threats(b);
  const unsigned k = threats.m_king;
  const bb_t ally = b.m_side_bb[L].m_bb, enemy = b.m_side_bb[D].m_bb, occ = ally | enemy;

  // The king: its steps and, out of check, castling (gen_castling has tested the squares it starts
  // on and passes over; its target is tested with the rook on its new square).
  // In standard chess the rook's move cannot change what attacks the king's target (it leaves the
  // corner beyond the target and lands on a square just tested as not attacked), so castling
  // targets are tested like steps; in Chess960 the rook is moved first.
  unsigned n = 0;
  const bb_t without_king = occ & ~(1ULL << k);
  bb_t king_targets = TABLE.king_bb[k].m_bb & ~ally;
  if (!threats.m_checkers) {
    const bb_t castles = b.gen_castling().m_bb;
    if (castles) {
      if (b.m_rook_files == 0 && k == E1) king_targets |= castles;
      else n += legal_castling_count(b, k, castles, without_king);
    }
  }
  for (; king_targets; king_targets &= king_targets - 1)
    n += !attacked_with(b, lsb_index(king_targets), without_king);
  if (threats.m_checkers & (threats.m_checkers - 1)) return n;

  // Targets that answer a single check, or every square not held by the ally.
  const bb_t allowed =
      threats.m_checkers ? threats.m_checkers | zk_threats::BETWEEN.between[k][lsb_index(threats.m_checkers)] : ~ally;
  const bb_t pinned = threats.m_pinned;
  auto restrict = [&](unsigned f, bb_t targets) {
    targets &= allowed;
    return (pinned >> f & 1u) ? targets & pin_line(k, f) : targets;
  };

  // A pinned knight never stays on its line.
  for (bb_t set = ally & b.m_piece_bb[N].m_bb & ~pinned; set; set &= set - 1)
    n += count(TABLE.knight_bb[lsb_index(set)].m_bb & allowed);
  const bb_t q = b.m_piece_bb[Q].m_bb;
  for (bb_t set = ally & (b.m_piece_bb[B].m_bb | q); set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    n += count(restrict(f, bishop_reach(f, occ) & ~ally));
  }
  for (bb_t set = ally & (b.m_piece_bb[R].m_bb | q); set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    n += count(restrict(f, rook_reach(f, occ) & ~ally));
  }

  const bb_t pawns = ally & b.m_piece_bb[P].m_bb;
  for (bb_t set = pawns; set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    bb_t targets = (enemy & TABLE.pawn_capture_bb[f].m_bb) | (TABLE.pawn_push_bb[f].m_bb & ~occ);
    if ((f >> 3) == 1 && (occ >> (f + 8) & 1u)) targets &= ~(1ULL << (f + 16));
    const unsigned moves = count(restrict(f, targets));
    n += (f >> 3) == 6 ? 4 * moves : moves;
  }

  // En passant: made and tested.
  if (b.m_en_passant) {
    const unsigned e = 32 + b.m_en_passant_col;
    for (unsigned from : {e + 1, e - 1}) {
      if ((from >> 3) != 4 || !(pawns >> from & 1u)) continue;
      BOARD after;
      b.make_move(after, MOVE(POS(from), POS(e + 8)));
      n += !after.king_attacked();
    }
  }
  return n;
}

}  // namespace

unsigned legal_move_count(const BOARD& b) { return count_legal_moves(b); }
