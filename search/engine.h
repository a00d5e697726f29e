// The engine behind a game session.
//
// ENGINE is what the game session searches with. The classic engine (the exact, deterministic
// DISPATCHER search with material evaluation) and the full engine (transposition table, pruning,
// tuned evaluation, threads) each implement it; the session holds one and the front ends never know
// which.
//
// A search runs on the calling thread (the session's search thread) and returns when it ends: by its
// depth, its budgets, a mate, or the stop flag of its limits. Other threads reach a running search
// only through its limits: the stop flag (stop) and the ponder flag (ponderhit, see
// search_limits.h). new_game and set_option are never called while a search runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/move.h"
#include "search/search_limits.h"
#include "search/search_report.h"

// What a search is asked to look at: the root and the game that led to it.
struct SEARCH_TASK {
  BOARD m_root;
  // The positions before the root, oldest first, as the game session keeps them (for repetitions).
  std::vector<BOARD> m_history;
  // Half-moves since the last capture or pawn move at the root (the FEN's counter plus the game's
  // moves since), for the fifty-move rule.
  int m_halfmove_clock = 0;
};

// What a search answers.
struct SEARCH_RESULT {
  MOVE m_move{};    // in the root's side-relative frame; empty only when the root has no legal move
  MOVE m_ponder{};  // the expected reply (the reply's own frame); empty when none is known
};

class ENGINE {
 public:
  virtual ~ENGINE() = default;

  // A short name for messages: "classic" or "full".
  virtual const char* name() const = 0;
  // Forgets what earlier games taught it (tables, histories). The next search starts fresh.
  virtual void new_game() = 0;
  // An option this engine has (see engine_options.h for the names). Returns false when the engine has
  // no such option; `message` may receive a line for the user (a table that could not be allocated).
  virtual bool set_option(const std::string& name, const std::string& value, std::string& message) = 0;
  // Searches task.m_root under limits, reporting to sink (may be empty).
  virtual SEARCH_RESULT search(const SEARCH_TASK& task, const SEARCH_LIMITS& limits,
                               const SEARCH_REPORT_SINK& sink) = 0;
};
