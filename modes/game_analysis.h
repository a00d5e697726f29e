// What the engine thinks of every move of a game.
//
// analyse_game searches every position of a game once, with one ENGINE and the same limits each
// time, after telling the engine that a new game begins (so that a game's analysis depends on the
// game and the limits alone, not on what the engine saw before). From the search of the position
// before a move it keeps the engine's score and best line; from the position after it, the score
// the move is judged by. A position with no legal move is not searched: mate or stalemate.
//
// The judgement of a move is the drop in its mover's expected score (full/wdl.h: win + draw / 2):
// the expected score before the move (the search of the position it was played from) less the one
// after it (one less the opponent's, from the search of the next position), taken as 0 when the
// move played is the engine's own choice or when the drop is negative. A drop of at least
// INACCURACY marks the move ?!, MISTAKE ?, BLUNDER ??.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "book/pgn_game_reader.h"
#include "core/board.h"
#include "core/move.h"
#include "full/wdl.h"
#include "search/engine.h"
#include "search/search_limits.h"

// One position's search: the engine's view, side to move.
struct POSITION_VIEW {
  int m_score_cp = 0;   // centipawns (the engine's own scale) when m_mate is 0
  int m_mate = 0;       // > 0: the side to move mates in m_mate moves; < 0: it is mated in -m_mate
  bool m_terminal = false;   // no legal move: checkmate when m_mate < 0, else stalemate
  double m_expected = 0.5;   // the side to move's expected score
  std::vector<MOVE> m_line;  // the best line, side-relative moves from this position
  std::uint64_t m_nodes = 0;
};

enum MOVE_MARK { MARK_NONE, MARK_INACCURACY, MARK_MISTAKE, MARK_BLUNDER };

struct GAME_ANALYSIS {
  static constexpr double INACCURACY = 0.05;
  static constexpr double MISTAKE = 0.10;
  static constexpr double BLUNDER = 0.15;

  // m_views[i]: the position before move i; the last one, the position after the last move.
  std::vector<POSITION_VIEW> m_views;
  std::vector<BOARD> m_boards;         // the positions, as m_views
  std::vector<double> m_drops;         // m_drops[i]: the mover's drop for move i
  std::vector<MOVE_MARK> m_marks;      // m_marks[i]: its mark
};

MOVE_MARK mark_of_drop(double drop);

// The view from White's side: the expected score and the text of [%eval] (pawns with two
// decimals of the normalised score, "#3" / "#-3" when White / Black mates, "#0" / "#-0" when White
// / Black has mated on the board).
double white_expected(const POSITION_VIEW& view, const BOARD& board);
std::string eval_text(const POSITION_VIEW& view, const BOARD& board, const full::WDL_MODEL& model);

// Calls `searched` after every position with the count searched so far (for a progress line); it
// may be empty.
GAME_ANALYSIS analyse_game(const PGN_GAME& game, ENGINE& engine, const SEARCH_LIMITS& limits,
                           const full::WDL_MODEL& model, const std::function<void()>& searched = {});
