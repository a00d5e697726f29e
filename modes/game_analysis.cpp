/*
 * Searches the positions of a game in order and turns the resulting views into a drop and a mark
 * for each move. view_of makes one view from the side to move. analyse_game replays the moves,
 * keeping clock and history in step, and compares neighbouring views afterwards, because a move
 * can be judged only once the position after it has a view. white_expected and eval_text turn a
 * view to White's side and need the board it was made from.
 */
#include "modes/game_analysis.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/zk_assert.h"
#include "movegen/attacks.h"
#include "movegen/move_maker.h"
#include "search/search_report.h"

namespace {

// One search of the position at the end of task, or the verdict of a position without moves.
POSITION_VIEW view_of(const SEARCH_TASK& task, ENGINE& engine, const SEARCH_LIMITS& limits, const full::WDL_MODEL& model) {
  POSITION_VIEW view;
  const BOARD& root = task.m_root;
  const MOVE_MAKER legal(root);
  if (legal.m_count == 0) {
    view.m_terminal = true;
    view.m_mate = root.king_attacked() ? -1 : 0;
    view.m_expected = root.king_attacked() ? 0.0 : 0.5;
    return view;
  }
  SEARCH_REPORT last;
  bool have = false;
  const SEARCH_RESULT result = engine.search(task, limits, [&](const SEARCH_REPORT& r) {
    // Reports of unfinished iterations are ignored, so score and line come from the last complete
    // one.
    if (!r.m_complete) return;
    last = r;
    have = true;
  });
  if (have) {
    last.keep_real_moves(root);
    view.m_score_cp = last.score_cp();
    view.m_mate = last.m_mate;
    view.m_nodes = last.m_nodes;
    for (int i = 0; i < last.m_pv_length; ++i) view.m_line.push_back(last.m_pv[i]);
  }
  // The answer is the move the engine stands by; a line that starts elsewhere is of no use.
  if (view.m_line.empty() || view.m_line.front() != result.m_move) view.m_line.assign(1, result.m_move);
  // A mate decides the expected score outright; the model is asked only for centipawn scores.
  if (view.m_mate > 0) view.m_expected = 1.0;
  else if (view.m_mate < 0) view.m_expected = 0.0;
  else view.m_expected = model.expected_score(view.m_score_cp, full::wdl_material(root));
  return view;
}

// Pawn moves and captures restart the halfmove clock. En passant, whose target square is empty,
// counts as a pawn move.
bool is_irreversible(const BOARD& board, MOVE m) {
  return board.get_piece(m.from()) == P || board.enemy_bb()[m.to()];
}

}  // namespace

MOVE_MARK mark_of_drop(double drop) {
  // Tested from the largest threshold down, since a big drop passes all three; 0.12 gives
  // MARK_MISTAKE.
  if (drop >= GAME_ANALYSIS::BLUNDER) return MARK_BLUNDER;
  if (drop >= GAME_ANALYSIS::MISTAKE) return MARK_MISTAKE;
  if (drop >= GAME_ANALYSIS::INACCURACY) return MARK_INACCURACY;
  return MARK_NONE;
}

double white_expected(const POSITION_VIEW& view, const BOARD& board) {
  return board.m_color == L ? view.m_expected : 1.0 - view.m_expected;
}

std::string eval_text(const POSITION_VIEW& view, const BOARD& board, const full::WDL_MODEL& model) {
  const bool white = board.m_color == L;
  // Mated on the board: the end of the count #3, #2, #1 of the side that mated.
  if (view.m_terminal && view.m_mate < 0) return white ? "#-0" : "#0";
  if (view.m_mate != 0) return "#" + std::to_string(white ? view.m_mate : -view.m_mate);
  const int cp = model.normalised_cp(white ? view.m_score_cp : -view.m_score_cp);
  char text[32];
  // The sign is printed apart because -35 / 100 is 0 in integers: -35 gives "-0.35".
  std::snprintf(text, sizeof text, "%s%d.%02d", cp < 0 ? "-" : "", std::abs(cp) / 100, std::abs(cp) % 100);
  return text;
}

GAME_ANALYSIS analyse_game(const PGN_GAME& game, ENGINE& engine, const SEARCH_LIMITS& limits,
                           const full::WDL_MODEL& model, const std::function<void()>& searched) {
  GAME_ANALYSIS a;
  engine.new_game();
  SEARCH_TASK task;
  task.m_root = game.m_start;
  task.m_halfmove_clock = game.m_halfmove_clock;
  const std::size_t n = game.m_moves.size();
  for (std::size_t i = 0;; ++i) {
    a.m_boards.push_back(task.m_root);
    a.m_views.push_back(view_of(task, engine, limits, model));
    if (searched) searched();
    if (i == n) break;
    const MOVE m = game.m_moves[i];
    const MOVE_MAKER legal(task.m_root);
    const unsigned k = legal.index_of(m);
    ZK_ASSERT(k < legal.m_count);  // the reader checked every move
    // The clock and the history need the board before the move, so both are updated before m_root
    // is replaced.
    task.m_halfmove_clock = is_irreversible(task.m_root, m) ? 0 : task.m_halfmove_clock + 1;
    task.m_history.push_back(task.m_root);
    task.m_root = legal.board(k);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const POSITION_VIEW& before = a.m_views[i];
    const POSITION_VIEW& after = a.m_views[i + 1];
    // The next view belongs to the opponent, hence the complement: 0.60 before and 0.52 after give
    // 0.60 - 0.48 = 0.12.
    double drop = before.m_expected - (1.0 - after.m_expected);
    if (!before.m_line.empty() && before.m_line.front() == game.m_moves[i]) drop = 0.0;
    if (drop < 0.0) drop = 0.0;
    a.m_drops.push_back(drop);
    a.m_marks.push_back(mark_of_drop(drop));
  }
  return a;
}
