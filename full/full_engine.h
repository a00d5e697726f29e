// The full engine: the strong search of full/ behind the ENGINE interface.
//
// It keeps one transposition table and one WORKER per thread across searches (histories survive
// from move to move within a game; new_game clears them and the table). Options: Hash (MB), Clear
// Hash, Threads, MultiPV, EvalFile, UCI_LimitStrength, UCI_Elo (see search/engine_options.h).
//
// Strength levels (full/strength_level.h): with UCI_LimitStrength "true" and UCI_Elo below the
// engine's own level, a search that is not infinite runs the level's smaller search (its node
// budget and depth cap within the limits given, one thread, at least the level's number of MultiPV
// lines, which it reports) and answers the line the level chooses among them. Analysis (an
// infinite search) keeps the full strength. A ponder search at a level is the level's search of
// the pondered position at once, answered when the ponder ends. The choice's noise is seeded by
// the root's key and the number of searches since new_game, so that a game replayed move by move
// from new_game under node limits is the same game.
//
// Evaluation: the network embedded at build time when there is one (full/embedded_net.h), else the
// hand-written evaluation (full/evaluate.h). EvalFile names a network file to use instead; the
// empty value returns to the embedded network. A file that cannot be used (missing, not a regular
// file, truncated, of another version or architecture, failing its hash) changes nothing, and the
// option's message says why and what stays. A change of evaluation clears the table, whose entries
// hold static evaluations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "full/nnue.h"
#include "full/search.h"
#include "full/strength_level.h"
#include "full/tt.h"
#include "search/engine.h"

namespace full {

class FULL_ENGINE : public ENGINE {
 public:
  static constexpr int DEFAULT_HASH_MB = 64;
  static constexpr int MAX_HASH_MB = 65536;
  static constexpr int MAX_THREADS = 256;
  static constexpr int MAX_MULTI_PV = 32;

  FULL_ENGINE();
  const char* name() const override { return "full"; }
  void new_game() override;
  bool set_option(const std::string& name, const std::string& value, std::string& message) override;
  SEARCH_RESULT search(const SEARCH_TASK& task, const SEARCH_LIMITS& limits, const SEARCH_REPORT_SINK& sink) override;

  // For tests and the bench.
  std::size_t hash_mb() const { return m_tt.size_mb(); }
  int threads() const { return static_cast<int>(m_workers.size()); }
  int multi_pv() const { return m_multipv; }
  bool limit_strength() const { return m_limit_strength; }
  int elo() const { return m_elo; }
  // Nodes of the last search, all threads.
  std::uint64_t last_nodes() const { return m_last_nodes; }
  // The depth the answering worker completed in the last search.
  int last_depth() const { return m_last_depth; }
  // The transposition table the searches share.
  const TT& table() const { return m_tt; }
  // The network the searches evaluate with; nullptr: the hand-written evaluation.
  const NNUE_NET* net() const { return m_net; }
  // "the network <describe> (<instruction path> path)" or "the hand-written evaluation", for messages.
  std::string evaluation_name() const;
  // The static evaluation the searches use, of board for its side to move, in centipawns: the
  // network's output when there is one, else the hand-written evaluation. Reads no search state
  // (safe beside a running search); allocates its own scratch, so not for hot paths.
  int static_evaluation(const BOARD& board) const;

 private:
  bool set_eval_file(const std::string& path, std::string& message);

  TT m_tt;
  std::vector<std::unique_ptr<WORKER>> m_workers;
  std::unique_ptr<NNUE_NET> m_loaded;  // the network of EvalFile, when one was loaded
  const NNUE_NET* m_net = nullptr;     // m_loaded, the embedded network, or nullptr
  int m_multipv = 1;
  bool m_limit_strength = false;
  int m_elo = STRENGTH_LEVEL::MAX_ELO;
  std::uint64_t m_searches = 0;  // since the last new_game, for the level's seed
  std::uint64_t m_last_nodes = 0;
  int m_last_depth = 0;
};

}  // namespace full
