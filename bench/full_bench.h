// The full engine's part of the search benchmark: one position's fixed-depth search and the
// signature over every bench position (see FULL_SEARCH_SIGNATURE in search_positions.h).
#pragma once

#include <cstdint>
#include <string>

#include "bench/search_positions.h"
#include "full/full_engine.h"

// Nodes of one fixed-depth search of fen by engine (which the caller has set up), and its move.
inline std::uint64_t full_search_position_nodes(full::FULL_ENGINE& engine, const char* fen, int depth,
                                                MOVE* best = nullptr) {
  SEARCH_TASK task;
  std::string rest;
  task.m_root.read_fen(fen, rest);
  SEARCH_LIMITS limits;
  limits.m_max_depth = depth;
  engine.new_game();
  const SEARCH_RESULT r = engine.search(task, limits, SEARCH_REPORT_SINK());
  if (best) *best = r.m_move;
  return engine.last_nodes();
}

// The signature: one thread, 16 MB, every bench position at FULL_SEARCH_DEPTH.
inline std::uint64_t full_search_signature(int depth = FULL_SEARCH_DEPTH) {
  full::FULL_ENGINE engine;
  std::string message;
  engine.set_option("Hash", "16", message);
  engine.set_option("Threads", "1", message);
  std::uint64_t total = 0;
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) total += full_search_position_nodes(engine, p.fen, depth);
  return total;
}
