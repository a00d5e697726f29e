// measured: +580 Elo against the material stand-in (bench/full_eval_strength.md, eval-v1); its
// weights tuned (with the threat, hanging, outpost and passed-pawn terms weighted) +185 Elo against
// the hand-set ones (eval-tuned-1).
//
// The full evaluation, written once as a template over TRACE: evaluate<false> is the engine's,
// evaluate<true> also records every weight's coefficient for the tuner. Each add() below is one use
// of one weight; nothing enters the score any other way, which is what keeps the two paths equal.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/constant_table.h"
#include "full/evaluate.h"
#include "movegen/attacks.h"

namespace full {

namespace {

constexpr bb_t FILE_A = 0x0101010101010101ULL;
constexpr bb_t FILE_H = FILE_A << 7;

// The pieces of both sides in the frame of `us` (side 0), whose pawns advance to higher rows.
struct SIDES {
  bb_t m_piece[2][6];
  bb_t m_all[2];
};

SIDES view_of(const BOARD& b) {
  SIDES s;
  for (unsigned side = 0; side < 2; ++side) {
    s.m_all[side] = b.m_side_bb[side].m_bb;
    for (unsigned p = K; p <= P; ++p) s.m_piece[side][p] = b.m_side_bb[side].m_bb & b.m_piece_bb[p].m_bb;
  }
  return s;
}

// The same position seen from the other side: sides swapped, rows mirrored.
SIDES mirrored(const SIDES& s) {
  SIDES m;
  for (unsigned side = 0; side < 2; ++side) {
    m.m_all[side] = __builtin_bswap64(s.m_all[side ^ 1u]);
    for (unsigned p = K; p <= P; ++p) m.m_piece[side][p] = __builtin_bswap64(s.m_piece[side ^ 1u][p]);
  }
  return m;
}

inline int popcount(bb_t x) { return __builtin_popcountll(x); }
// Squares attacked by pawns advancing up (ours) and down (theirs).
inline bb_t up_pawn_attacks(bb_t p) { return ((p & ~FILE_A) << 7) | ((p & ~FILE_H) << 9); }
inline bb_t down_pawn_attacks(bb_t p) { return ((p & ~FILE_A) >> 9) | ((p & ~FILE_H) >> 7); }
// Every square on a row above / at or below `row`.
inline bb_t rows_above(int row) { return row >= 7 ? 0 : ~0ULL << (8 * (row + 1)); }
inline bb_t rows_up_to(int row) { return ~rows_above(row); }
inline bb_t neighbour_files(int col) {
  return (col > 0 ? FILE_A << (col - 1) : 0) | (col < 7 ? FILE_A << (col + 1) : 0);
}

// Chebyshev distance of two squares.
inline int distance(unsigned a, unsigned b) {
  return std::max(std::abs(static_cast<int>(a >> 3) - static_cast<int>(b >> 3)),
                  std::abs(static_cast<int>(a & 7) - static_cast<int>(b & 7)));
}

// Every square one of their pieces attacks (their pawns capture downwards).
bb_t attacks_of_them(const SIDES& s, bb_t occ) {
  bb_t a = down_pawn_attacks(s.m_piece[1][P]) | TABLE.king_bb[lsb_index(s.m_piece[1][K])].m_bb;
  for (bb_t set = s.m_piece[1][N]; set; set &= set - 1) a |= TABLE.knight_bb[lsb_index(set)].m_bb;
  for (bb_t set = s.m_piece[1][B] | s.m_piece[1][Q]; set; set &= set - 1) a |= zk_attacks::bishop_reach(lsb_index(set), occ);
  for (bb_t set = s.m_piece[1][R] | s.m_piece[1][Q]; set; set &= set - 1) a |= zk_attacks::rook_reach(lsb_index(set), occ);
  return a;
}

// Middle- and end-game sums of one side; in traced form also the coefficients, with sign +1 for
// the side to move and -1 for its opponent.
template <bool TRACE>
struct ACC {
  int m_mg = 0, m_eg = 0;
  EVAL_TRACE* m_trace;
  int m_sign;

  void add(const WEIGHT& w, int n = 1) {
    m_mg += w.mg * n;
    m_eg += w.eg * n;
    if constexpr (TRACE) m_trace->m_coef[weight_index(WEIGHTS, w)] += static_cast<std::int16_t>(m_sign * n);
  }
};

// 1. Pawn structure of `us`: depends on the two pawn sets only (the pawn cache's key).
template <bool TRACE>
__attribute__((always_inline)) inline void pawn_terms(const SIDES& s, ACC<TRACE>& acc) {
  const EVAL_WEIGHTS& W = WEIGHTS;
  const bb_t ours = s.m_piece[0][P], theirs = s.m_piece[1][P];
  const bb_t our_attacks = up_pawn_attacks(ours), their_attacks = down_pawn_attacks(theirs);
  for (bb_t set = ours; set; set &= set - 1) {
    const unsigned sq = lsb_index(set);
    const int row = static_cast<int>(sq >> 3), col = static_cast<int>(sq & 7);
    const bb_t bit = 1ULL << sq, file = FILE_A << col, sides = neighbour_files(col);
    const bb_t ahead = rows_above(row);
    if (!(theirs & (file | sides) & ahead)) acc.add(W.passed[row]);
    if (ours & file & ahead) acc.add(W.doubled[0]);
    if (!(ours & sides)) {
      acc.add(W.isolated[0]);
    } else if (!(ours & sides & rows_up_to(row)) && (their_attacks & (bit << 8))) {
      acc.add(W.backward[0]);
    }
    const bb_t beside = ours & sides & (0xFFULL << (8 * row));
    if ((our_attacks & bit) || beside) acc.add(W.connected[row]);
  }
}

// 2. Everything else of `us`: material, piece squares, mobility, attacks on their king, the shield
//    of our king, bishop pair, rooks on files.
template <bool TRACE>
__attribute__((always_inline)) inline void piece_terms(const SIDES& s, ACC<TRACE>& acc) {
  const EVAL_WEIGHTS& W = WEIGHTS;
  const bb_t occ = s.m_all[0] | s.m_all[1];
  const bb_t all_pawns = s.m_piece[0][P] | s.m_piece[1][P];
  const bb_t safe = ~s.m_all[0] & ~down_pawn_attacks(s.m_piece[1][P]);

  for (unsigned p = K; p <= P; ++p) {
    for (bb_t set = s.m_piece[0][p]; set; set &= set - 1) {
      if (p != K) acc.add(W.piece_value[p]);
      acc.add(W.piece_square[p][lsb_index(set)]);
    }
  }

  // Their king's zone: its square, its neighbours, and the row in front of those (towards us).
  const unsigned their_king = lsb_index(s.m_piece[1][K]);
  bb_t zone = TABLE.king_bb[their_king].m_bb | (1ULL << their_king);
  zone |= zone >> 8;
  int attackers = 0, units = 0;
  bb_t minor_attacks = 0, rook_attacks = 0, queen_attacks = 0;
  auto attack = [&](unsigned p, bb_t reach) {
    const bb_t hit = reach & zone;
    if (hit) {
      ++attackers;
      units += KING_ATTACK_UNITS[p] * popcount(hit);
    }
  };

  for (bb_t set = s.m_piece[0][N]; set; set &= set - 1) {
    const bb_t reach = TABLE.knight_bb[lsb_index(set)].m_bb;
    acc.add(W.mobility_knight[popcount(reach & safe)]);
    minor_attacks |= reach;
    attack(N, reach);
  }
  for (bb_t set = s.m_piece[0][B]; set; set &= set - 1) {
    const bb_t reach = zk_attacks::bishop_reach(lsb_index(set), occ);
    acc.add(W.mobility_bishop[popcount(reach & safe)]);
    minor_attacks |= reach;
    attack(B, reach);
  }
  for (bb_t set = s.m_piece[0][R]; set; set &= set - 1) {
    const unsigned sq = lsb_index(set);
    const bb_t reach = zk_attacks::rook_reach(sq, occ);
    acc.add(W.mobility_rook[popcount(reach & safe)]);
    rook_attacks |= reach;
    attack(R, reach);
    const bb_t file = FILE_A << (sq & 7);
    if (!(all_pawns & file)) {
      acc.add(W.rook_open[0]);
    } else if (!(s.m_piece[0][P] & file)) {
      acc.add(W.rook_half_open[0]);
    }
  }
  for (bb_t set = s.m_piece[0][Q]; set; set &= set - 1) {
    const unsigned sq = lsb_index(set);
    const bb_t reach = zk_attacks::bishop_reach(sq, occ) | zk_attacks::rook_reach(sq, occ);
    acc.add(W.mobility_queen[popcount(reach & safe)]);
    queen_attacks |= reach;
    attack(Q, reach);
  }
  if (attackers >= 2) acc.add(W.king_attack[std::min(units, KING_ATTACK_SIZE - 1)]);

  if (popcount(s.m_piece[0][B]) >= 2) acc.add(W.bishop_pair[0]);

  // Threats: their pieces under attack, by attacker kind and victim; hanging pieces.
  const bb_t their_attacks = attacks_of_them(s, occ);
  const bb_t our_pawn_attacks = up_pawn_attacks(s.m_piece[0][P]);
  for (unsigned p = Q; p <= P; ++p) {
    const bb_t victims = s.m_piece[1][p];
    if (p != P) acc.add(W.threat_by_pawn[p], popcount(victims & our_pawn_attacks));
    acc.add(W.threat_by_minor[p], popcount(victims & minor_attacks));
    acc.add(W.threat_by_rook[p], popcount(victims & rook_attacks));
  }
  const bb_t our_attacks = our_pawn_attacks | minor_attacks | rook_attacks | queen_attacks |
                           TABLE.king_bb[lsb_index(s.m_piece[0][K])].m_bb;
  const bb_t their_pieces = s.m_all[1] & ~s.m_piece[1][P] & ~s.m_piece[1][K];
  acc.add(W.hanging[0], popcount(their_pieces & our_attacks & ~their_attacks));

  // Outposts: rows 3-5, defended by an own pawn, no enemy pawn on a neighbouring file further up.
  for (unsigned p = B; p <= N; ++p) {
    for (bb_t set = s.m_piece[0][p] & 0x0000FFFFFF000000ULL & our_pawn_attacks; set; set &= set - 1) {
      const unsigned sq = lsb_index(set);
      if (!(s.m_piece[1][P] & neighbour_files(static_cast<int>(sq & 7)) & rows_above(static_cast<int>(sq >> 3))))
        acc.add(W.outpost[p == N ? 0 : 1]);
    }
  }

  // Passed pawns beyond their structure: a free path, and the kings' distances to the stop square.
  const unsigned our_king_sq = lsb_index(s.m_piece[0][K]);
  for (bb_t set = s.m_piece[0][P]; set; set &= set - 1) {
    const unsigned sq = lsb_index(set);
    const int row = static_cast<int>(sq >> 3), col = static_cast<int>(sq & 7);
    const bb_t file = FILE_A << col, ahead = rows_above(row);
    if (s.m_piece[1][P] & (file | neighbour_files(col)) & ahead) continue;
    if (!(occ & file & ahead)) acc.add(W.passed_free[row]);
    const unsigned stop = sq + 8;
    acc.add(W.passed_own_king[row], distance(our_king_sq, stop));
    acc.add(W.passed_their_king[row], distance(their_king, stop));
  }

  // Our king's shield: per file around it, the nearest own pawn ahead.
  const unsigned our_king = lsb_index(s.m_piece[0][K]);
  const int king_row = static_cast<int>(our_king >> 3), king_col = static_cast<int>(our_king & 7);
  const bb_t ahead = rows_above(king_row) & s.m_piece[0][P];
  for (int col = std::max(0, king_col - 1); col <= std::min(7, king_col + 1); ++col) {
    const bb_t pawns = ahead & (FILE_A << col);
    if (!pawns) {
      acc.add(W.king_shield[3]);
    } else {
      const int distance = static_cast<int>(lsb_index(pawns) >> 3) - king_row;
      acc.add(W.king_shield[std::min(distance, 3) - 1]);
    }
  }
}

inline int phase_of(const BOARD& b) {
  const int phase = 4 * popcount(b.m_piece_bb[Q].m_bb) + 2 * popcount(b.m_piece_bb[R].m_bb) +
                    popcount(b.m_piece_bb[B].m_bb | b.m_piece_bb[N].m_bb);
  return std::min(phase, PHASE_MAX);
}

std::size_t cache_slot(bb_t ours, bb_t theirs) {
  const bb_t h = (ours * 0x9E3779B97F4A7C15ULL) ^ (theirs * 0xC2B2AE3D27D4EB4FULL);
  return static_cast<std::size_t>((h ^ (h >> 29)) & (PAWN_CACHE::SIZE - 1));
}

template <bool TRACE>
__attribute__((always_inline)) inline int evaluate_template(const BOARD& board, PAWN_CACHE* cache, EVAL_TRACE* trace) {
  const SIDES us = view_of(board), them = mirrored(us);
  ACC<TRACE> ours{0, 0, trace, +1}, theirs{0, 0, trace, -1};

  if constexpr (TRACE) {
    pawn_terms(us, ours);
    pawn_terms(them, theirs);
  } else {
    PAWN_CACHE::ENTRY& e = cache->m_entries[cache_slot(us.m_piece[0][P], us.m_piece[1][P])];
    if (e.m_ally_pawns != us.m_piece[0][P] || e.m_enemy_pawns != us.m_piece[1][P]) {
      ACC<false> a{0, 0, nullptr, +1}, b{0, 0, nullptr, -1};
      pawn_terms(us, a);
      pawn_terms(them, b);
      e.m_ally_pawns = us.m_piece[0][P];
      e.m_enemy_pawns = us.m_piece[1][P];
      e.m_mg = a.m_mg - b.m_mg;
      e.m_eg = a.m_eg - b.m_eg;
    }
    ours.m_mg += e.m_mg;
    ours.m_eg += e.m_eg;
  }

  piece_terms(us, ours);
  piece_terms(them, theirs);
  ours.add(WEIGHTS.tempo[0]);

  const int phase = phase_of(board);
  if constexpr (TRACE) trace->m_phase = phase;
  return taper(ours.m_mg - theirs.m_mg, ours.m_eg - theirs.m_eg, phase);
}

}  // namespace

// The search's evaluation counts with the processor's instruction where there is one (the terms
// above are inlined into both copies).
ZK_POPCOUNT_CLONES int evaluate(const BOARD& board, PAWN_CACHE& cache) {
  return evaluate_template<false>(board, &cache, nullptr);
}

int evaluate_traced(const BOARD& board, EVAL_TRACE& trace) {
  std::memset(trace.m_coef, 0, sizeof trace.m_coef);
  return evaluate_template<true>(board, nullptr, &trace);
}

}  // namespace full
