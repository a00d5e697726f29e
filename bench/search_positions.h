// The classic search benchmark's signature over the bench positions (search/bench_positions.h).
//
// Each position is searched by a fresh DISPATCHER through set_task, writing to a null stream, with an
// empty opening book. The signature is the sum of the driver's per-ply node counters over all of
// them: the search is deterministic, so any change of search behaviour changes it. A change made on
// purpose updates SEARCH_SIGNATURE_* below in the same commit and says why.
//
// Both the bench (zelkora-bench search) and the test suite run depths 3 to 6: the whole list takes
// well under a second in an optimised build.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "core/board.h"
#include "search/bench_positions.h"
#include "search/dispatcher.h"


constexpr int SEARCH_MIN_DEPTH = 3;
constexpr int SEARCH_MAX_DEPTH = 6;
// Total nodes of the list at SEARCH_MIN_DEPTH .. SEARCH_MAX_DEPTH.
constexpr std::uint64_t SEARCH_SIGNATURE = 2029816;

// A stream buffer that drops everything, so that report lines cost no I/O.
class NULL_STREAMBUF : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Nodes counted by one search of fen (a FEN from the list above, known to be valid), and the move
// it chose.
inline std::uint64_t search_position_nodes(const char* fen, int min_depth, int max_depth, MOVE* best = nullptr) {
  BOARD board;
  std::string rest;
  board.read_fen(fen, rest);
  NULL_STREAMBUF null_buf;
  std::ostream null_out(&null_buf);
  DISPATCHER dispatcher(0, null_out, -1);
  dispatcher.set_task(board, min_depth, max_depth);
  if (best) *best = dispatcher.m_best_move;
  return dispatcher.total_nodes();
}

// Sum of the node counts of every position, searched at depths min_depth .. max_depth.
inline std::uint64_t search_signature(int min_depth, int max_depth) {
  std::uint64_t total = 0;
  for (const SEARCH_POSITION& p : SEARCH_POSITIONS) total += search_position_nodes(p.fen, min_depth, max_depth);
  return total;
}
