// A set of match openings made from the data generator's own openings.
//
// Candidate number n of a seed is the opening that game n of that seed's training records would be
// played from (scored_game_opening in self_play.h: the start position plus 8 to 10 random plies that
// the first search, at the data's node limits, scores within +-m_opening_cp). A candidate is kept
// when a deeper search of it (the same search at m_verify_nodes: a new game, no history) scores it
// within +-m_level_cp and no mate, and when it is not the same opening (position_list.h) as one
// already kept or one of the m_exclude list. Candidates are decided in the order of their numbers,
// so the set depends on the seed and the settings alone, not on the thread count: the first
// m_count openings kept, written one a line as "FEN 0 F" (the FEN's four fields, half-move clock
// 0 as the games have it, F the full-move number after the random plies), the file replaced.
// The engine is the full engine, evaluating with the network file m_evalfile when one is given (a
// file the loader refuses ends the run before it starts), else with what the build embeds.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace zk_tools {

struct OPENINGS_OPTIONS {
  std::string m_out;
  std::string m_exclude;              // a position list whose openings are not written; empty: none
  std::string m_evalfile;             // a network file the engine evaluates with; empty: the build's evaluation
  std::uint64_t m_count = 240;
  std::uint64_t m_seed = 1;
  int m_threads = 1;
  std::uint64_t m_nodes = 5000;       // the opening check's soft node limit (the data's)
  std::uint64_t m_hard_nodes = 0;     // its hard cap; 0: 4 x m_nodes
  int m_opening_cp = 400;             // the opening check's bound
  std::uint64_t m_verify_nodes = 100000;  // the deeper search's soft node limit (hard: 4 x)
  int m_level_cp = 60;                // the deeper search's bound
  int m_hash_mb = 16;                 // each worker's transposition table
  std::uint64_t m_max_candidates = 0; // give up after this many; 0: 100 x m_count + 1000
  double m_report_seconds = 10;       // progress line interval
};

// 0 when m_count openings were written; a message on err otherwise. Progress lines on err.
int run_openings(const OPENINGS_OPTIONS& options, std::ostream& err);

}  // namespace zk_tools
