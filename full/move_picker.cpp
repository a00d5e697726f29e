/*
 * Hands out the moves of one node through a state machine: next() looks at m_stage, tries that
 * stage, and either returns a move or falls round its loop to the following stage. A single array
 * serves captures and quiets alike. Captures rejected as losing are packed at its front while the
 * good ones are picked, the quiets are then sorted in behind them, and the front is replayed last.
 * A remembered move that is not returned is blanked, so the generators drop exactly those already
 * played.
 */
#include "full/move_picker.h"

#include "full/see.h"

namespace full {

bool is_pseudo_legal(const BOARD& b, MOVE m) {
  if ((m.m_word & ~0xFFFFu) != 0 || !b.is_pseudo_move(m)) return false;
  // Rows are seen from the side to move, so row 7 is the last rank for either colour. A pawn
  // arriving there must carry a promotion piece from Q to N, and any other move must carry none.
  if (b.ally_piece_bb(P)[m.from()] && m.to().row() == 7) return m.promotion() >= Q && m.promotion() <= N;
  return m.promotion() == 0;
}

MOVE_PICKER::MOVE_PICKER(const BOARD& board, MOVE tt_move, MOVE killer_1, MOVE killer_2, MOVE counter,
                         const HISTORY* history, const std::int16_t* cont_1, const std::int16_t* cont_2)
    : m_board(board), m_history(history), m_cont_1(cont_1), m_cont_2(cont_2), m_tt(tt_move), m_killer_1(killer_1),
      m_killer_2(killer_2), m_counter(counter), m_stage(TT_MOVE), m_quiescence(false) {}

MOVE_PICKER::MOVE_PICKER(const BOARD& board, MOVE tt_move)
    : m_board(board), m_history(nullptr), m_cont_1(nullptr), m_cont_2(nullptr), m_tt(tt_move), m_killer_1(),
      m_killer_2(), m_counter(), m_stage(TT_MOVE), m_quiescence(true) {}

void MOVE_PICKER::generate_captures() {
  GEN_MOVE_ACTION_STORE_CAPTURES_AND_PROMO action;
  action.m_target_mask = m_board.enemy_bb();
  const unsigned n = m_board.gen_moves(action);
  m_cur = m_end = m_bad_end = 0;
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = action.m_moves[i];
    // m_tt is empty here unless next() has already returned it, so a refused table move still
    // comes out of the generators.
    if (m == m_tt) continue;
    const unsigned victim = m_board.enemy_bb()[m.to()] ? SEE_VALUE[m_board.get_piece(m.to())] : 0;
    // The factor 8 keeps the attacker term a mere tie-break, because that term lies between 1 and
    // 6. For a victim worth v, a pawn (piece 5) scores 8v - 1 and a king (piece 0) scores 8v - 6.
    const unsigned promo = m.promotion() ? SEE_VALUE[m.promotion()] : 0;
    // Most valuable victim first, then the least valuable attacker.
    m_scores[m_end] = static_cast<int>((victim + promo) * 8) - static_cast<int>(6 - m_board.get_piece(m.from()));
    m_moves[m_end++] = m;
  }
}

bool MOVE_PICKER::quiet_candidate(MOVE m) const {
  // En passant passes as quiet, since its target square is empty and is_noisy looks at nothing
  // else but the promotion.
  return !m.empty() && m != m_tt && !is_noisy(m_board, m) && is_pseudo_legal(m_board, m);
}

void MOVE_PICKER::generate_quiets() {
  GEN_MOVE_ACTION_STORE action;
  const unsigned n = m_board.gen_moves(action);
  const bb_t enemy = m_board.enemy_bb().m_bb;
  const unsigned color = m_board.m_color;
  m_cur = m_end = m_bad_end;  // the losing captures stay in front
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = action.m_moves[i];
    // These came out of generate_captures already.
    if (m.promotion() || ((enemy >> m.to()) & 1u)) continue;
    if (m == m_tt || m == m_killer_1 || m == m_killer_2 || m == m_counter) continue;
    // Without a history the score stays 0 for all moves, the insertion never shifts, and the
    // continuation rows are not read.
    int score = 0;
    if (m_history) {
      score = m_history->m_butterfly[color][m.m_word & 0xFFFu];
      const unsigned pt = piece_to(color, m_board.get_piece(m.from()), m);
      if (m_cont_1) score += m_cont_1[pt];
      if (m_cont_2) score += m_cont_2[pt];
    }
    // Insertion by score, generation order among equals.
    unsigned j = m_end++;
    while (j > m_cur && m_scores[j - 1] < score) {
      m_moves[j] = m_moves[j - 1];
      m_scores[j] = m_scores[j - 1];
      --j;
    }
    m_moves[j] = m;
    m_scores[j] = score;
  }
}

MOVE MOVE_PICKER::next(bool skip_quiets) {
  for (;;) {
    switch (m_stage) {
      case TT_MOVE:
        m_stage = GEN_CAPTURES;
        // In quiescence a quiet table move is refused here and, as no quiets are generated, never
        // appears.
        if (!m_tt.empty() && is_pseudo_legal(m_board, m_tt) && (!m_quiescence || is_noisy(m_board, m_tt))) {
          m_last_stage = TT_MOVE;
          return m_tt;
        }
        m_tt = MOVE();
        break;
      case GEN_CAPTURES:
        generate_captures();
        m_stage = GOOD_CAPTURES;
        break;
      case GOOD_CAPTURES:
        while (m_cur < m_end) {
          // Selecting the best on demand avoids sorting captures that a cut-off makes pointless.
          unsigned best = m_cur;
          for (unsigned i = m_cur + 1; i < m_end; ++i)
            if (m_scores[i] > m_scores[best]) best = i;
          const MOVE m = m_moves[best];
          m_moves[best] = m_moves[m_cur];
          m_scores[best] = m_scores[m_cur];
          ++m_cur;
          // Rook, bishop and knight promotions are put off whatever SEE says; a queen promotion
          // has to pass SEE.
          const bool under_promotion = m.promotion() > Q;
          if (under_promotion || !see_at_least(m_board, m, 0)) {
            m_moves[m_bad_end++] = m;  // m_bad_end <= m_cur: the slots before m_cur are free
            continue;
          }
          m_last_stage = GOOD_CAPTURES;
          return m;
        }
        if (m_quiescence) {
          m_stage = DONE;
          break;
        }
        m_stage = KILLER_1;
        break;
      case KILLER_1:
        m_stage = KILLER_2;
        if (skip_quiets || !quiet_candidate(m_killer_1)) {
          m_killer_1 = MOVE();
          break;
        }
        m_last_stage = KILLER_1;
        return m_killer_1;
      case KILLER_2:
        m_stage = COUNTER;
        // A repeated killer is blanked, so it cannot be returned twice.
        if (skip_quiets || m_killer_2 == m_killer_1 || !quiet_candidate(m_killer_2)) {
          m_killer_2 = MOVE();
          break;
        }
        m_last_stage = KILLER_2;
        return m_killer_2;
      case COUNTER:
        m_stage = GEN_QUIETS;
        if (skip_quiets || m_counter == m_killer_1 || m_counter == m_killer_2 || !quiet_candidate(m_counter)) {
          m_counter = MOVE();
          break;
        }
        m_last_stage = COUNTER;
        return m_counter;
      case GEN_QUIETS:
        if (skip_quiets) {
          m_cur = 0;
          m_stage = BAD_CAPTURES;
          break;
        }
        generate_quiets();
        m_stage = QUIETS;
        break;
      case QUIETS:
        // skip_quiets may turn true halfway through; the quiets left over are then dropped for
        // good, because the stage moves on.
        if (!skip_quiets && m_cur < m_end) {
          m_last_stage = QUIETS;
          return m_moves[m_cur++];
        }
        // Back to the front, where the losing captures lie in the order they were picked, best
        // score first.
        m_cur = 0;
        m_stage = BAD_CAPTURES;
        break;
      case BAD_CAPTURES:
        if (m_cur < m_bad_end) {
          m_last_stage = BAD_CAPTURES;
          return m_moves[m_cur++];
        }
        m_stage = DONE;
        break;
      case DONE:
        return MOVE();
    }
  }
}

}  // namespace full
