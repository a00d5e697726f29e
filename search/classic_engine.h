// The classic engine behind the engine interface.
//
// CLASSIC_ENGINE runs the DISPATCHER's search (opening book first, then the iterative deepening with
// material evaluation) exactly as the driver does on its own: the same moves, scores, node counts,
// iteration lines and trace lines. It has none of the full engine's options; it ignores the game's
// history and half-move clock, as the driver always has. The ponder move is the reply in the last
// completed iteration's variation when that variation starts with the answered move.
#pragma once

#include <ostream>

#include "search/dispatcher.h"
#include "search/engine.h"

class CLASSIC_ENGINE : public ENGINE {
 public:
  // The driver writes its iteration lines and its trace lines (up to ply trace, -1 for none) to out,
  // which must outlive the engine.
  CLASSIC_ENGINE(std::ostream& out, int trace);

  const char* name() const override { return "classic"; }
  void new_game() override {}
  bool set_option(const std::string&, const std::string&, std::string&) override { return false; }
  SEARCH_RESULT search(const SEARCH_TASK& task, const SEARCH_LIMITS& limits, const SEARCH_REPORT_SINK& sink) override;

  DISPATCHER& driver() { return m_driver; }

 private:
  DISPATCHER m_driver;
};
