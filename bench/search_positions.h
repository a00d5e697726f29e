// The search benchmark's fixed positions and its signature.
//
// Twenty positions (openings, middlegames, tactics from the EPD suites, endgames, a mate in one)
// are each searched by a fresh DISPATCHER through set_task, writing to a null stream, with an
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
#include "search/dispatcher.h"

struct SEARCH_POSITION {
  const char* fen;
  const char* note;
};

inline constexpr SEARCH_POSITION SEARCH_POSITIONS[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "start position"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "after 1. e4"},
    {"r1bqkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", "open Sicilian"},
    {"rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -", "BK.04"},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "perft position 2"},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", "perft position 4"},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", "perft position 5"},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -", "perft position 6"},
    {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -", "BK.01"},
    {"3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - -", "BK.02"},
    {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", "WAC.001"},
    {"r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - -", "WAC.004"},
    {"2q1r1k1/1ppb4/r2p1Pp1/p4n1p/2P1n3/5NPP/PP3Q1K/2BRRB2 w - -", "ECM.001"},
    {"r1bqk1r1/1p1p1n2/p1n2pN1/2p1b2Q/2P1Pp2/1PN5/PB4PP/R4RK1 w q -", "ERET 001"},
    {"8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - -", "WAC.002, rook endgame"},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "perft position 3, rook endgame"},
    {"8/8/p2p3p/3k2p1/PP6/3K1P1P/8/8 b - -", "E_E_T 001, pawn endgame"},
    {"8/1p3p2/p7/8/2k5/4P1pP/2P1K1P1/8 w - -", "E_E_T 003, pawn endgame"},
    {"1K1k4/1P6/8/8/8/8/r7/2R5 w - -", "rook endgame with a pawn on the seventh"},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "back-rank mate in one"},
};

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

// The full engine's signature: the total nodes of the same positions searched by FULL_ENGINE to
// FULL_SEARCH_DEPTH on one thread with a 16 MB table, new_game before each. Unlike the classic one it
// changes with every change of the full search; the commit that changes it says `Bench: N`.
constexpr int FULL_SEARCH_DEPTH = 12;
constexpr std::uint64_t FULL_SEARCH_SIGNATURE = 741502;
