/*
 * Wraps the caller's sink to keep the first two moves of the latest completed iteration while the
 * driver solves the root, then builds the answer from them.
 */
#include "search/classic_engine.h"

CLASSIC_ENGINE::CLASSIC_ENGINE(std::ostream& out, int trace) : m_driver(0, out, trace) {}

SEARCH_RESULT CLASSIC_ENGINE::search(const SEARCH_TASK& task, const SEARCH_LIMITS& limits,
                                     const SEARCH_REPORT_SINK& sink) {
  // The last completed iteration's variation gives the ponder move.
  MOVE pv[2] = {MOVE(), MOVE()};
  int pv_length = 0;
  const SEARCH_REPORT_SINK watch = [&](const SEARCH_REPORT& report) {
    if (report.m_complete) {
      pv_length = report.m_pv_length;
      for (int i = 0; i < 2 && i < report.m_pv_length; ++i) pv[i] = report.m_pv[i];
    }
    if (sink) sink(report);
  };
  m_driver.solve(task.m_root, limits, watch);
  SEARCH_RESULT result;
  result.m_move = m_driver.m_best_move;
  // A one-move line overwrites pv[0] but leaves an older pv[1], so the length is tested as well.
  if (!result.m_move.empty() && pv_length >= 2 && pv[0] == result.m_move) result.m_ponder = pv[1];
  return result;
}
