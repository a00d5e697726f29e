// Staged move ordering for one node.
//
// The moves come out in stages, each generated only when the one before is used up, since a
// cut-off often comes from the first move or two:
//   1. the table's move (after a pseudo-legality check, promotion field included);
//   2. captures and promotions that do not lose material by SEE, best victim / least attacker first;
//   3. the two killers and the counter move, when they are quiet pseudo-legal moves here;
//   4. the remaining quiet moves (en passant among them) by history;
//   5. the captures that lose material, and the under-promotions.
// Every pseudo-legal move of the position comes out exactly once (the perft test checks it); the
// caller makes each on a copy and tests legality. The quiescence form gives stages 1 and 2 only,
// the table's move only when it is a capture or promotion.
#pragma once

#include <cstdint>

#include "core/board.h"
#include "full/history.h"
#include "movegen/gen_moves.h"

namespace full {

// Whether m is a move the generator produces in board: is_pseudo_move plus the promotion field.
bool is_pseudo_legal(const BOARD& board, MOVE m);
// Whether m captures (en passant excluded) or promotes.
inline bool is_noisy(const BOARD& board, MOVE m) { return m.promotion() != 0 || board.enemy_bb()[m.to()]; }

class MOVE_PICKER {
 public:
  enum STAGE { TT_MOVE, GEN_CAPTURES, GOOD_CAPTURES, KILLER_1, KILLER_2, COUNTER, GEN_QUIETS, QUIETS,
               BAD_CAPTURES, DONE };

  // The full-width form. history and conts (the continuation rows of the last two moves, null when
  // none) may be null (then the quiets keep generation order).
  MOVE_PICKER(const BOARD& board, MOVE tt_move, MOVE killer_1, MOVE killer_2, MOVE counter,
              const HISTORY* history, const std::int16_t* cont_1, const std::int16_t* cont_2);
  // The quiescence form: captures and promotions only, losing ones left out.
  MOVE_PICKER(const BOARD& board, MOVE tt_move);

  // The next move, or the empty move when there are none left. With skip_quiets, the quiet stages
  // are passed over (the losing captures still come).
  MOVE next(bool skip_quiets = false);
  // The stage the last move came from.
  STAGE stage_of_last() const { return m_last_stage; }

 private:
  const BOARD& m_board;
  const HISTORY* m_history;
  const std::int16_t* m_cont_1;
  const std::int16_t* m_cont_2;
  MOVE m_tt, m_killer_1, m_killer_2, m_counter;
  STAGE m_stage;
  STAGE m_last_stage = TT_MOVE;
  bool m_quiescence;
  unsigned m_cur = 0, m_end = 0, m_bad_end = 0;
  MOVE m_moves[MAX_MOVES];
  int m_scores[MAX_MOVES];

  void generate_captures();
  void generate_quiets();
  bool quiet_candidate(MOVE m) const;
};

}  // namespace full
