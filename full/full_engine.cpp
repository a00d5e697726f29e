#include "full/full_engine.h"

#include "movegen/move_maker.h"
#include "search/engine_options.h"

namespace full {

bool FULL_ENGINE::set_option(const std::string& name, const std::string&, std::string&) {
  return name == engine_option::HASH || name == engine_option::CLEAR_HASH || name == engine_option::THREADS ||
         name == engine_option::MULTI_PV;
}

SEARCH_RESULT FULL_ENGINE::search(const SEARCH_TASK& task, const SEARCH_LIMITS&, const SEARCH_REPORT_SINK& sink) {
  const MOVE_MAKER legal(task.m_root);
  SEARCH_RESULT result;
  int best = -EVAL_LIMIT - 1;
  for (unsigned i = 0; i < legal.m_count; ++i) {
    const int score = -evaluate(legal.board(i), m_pawns);
    if (score > best) {
      best = score;
      result.m_move = legal.move(i);
    }
  }
  if (sink && !result.m_move.empty()) {
    SEARCH_REPORT report;
    report.m_depth = 1;
    report.m_complete = true;
    report.m_score = best;
    report.m_units_per_pawn = 100;
    report.m_nodes = legal.m_count;
    report.m_black_at_root = task.m_root.m_color == D;
    report.m_pv_length = 1;
    report.m_pv[0] = result.m_move;
    sink(report);
  }
  return result;
}

}  // namespace full
