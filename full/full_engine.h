// Placeholder of the full engine until its search lands: one ply over the evaluation.
#pragma once

#include "full/evaluate.h"
#include "search/engine.h"

namespace full {

class FULL_ENGINE : public ENGINE {
 public:
  const char* name() const override { return "full"; }
  void new_game() override { m_pawns.clear(); }
  bool set_option(const std::string& name, const std::string& value, std::string& message) override;
  SEARCH_RESULT search(const SEARCH_TASK& task, const SEARCH_LIMITS& limits, const SEARCH_REPORT_SINK& sink) override;

 private:
  PAWN_CACHE m_pawns;
};

}  // namespace full
