#include "search/search_report.h"

std::string SEARCH_REPORT::pv_text() const {
  std::string text;
  bool black = m_black_at_root;
  for (int i = 0; i < m_pv_length; ++i) {
    if (i != 0) text += ' ';
    text += m_pv[i].coordinate_notation(black);
    black = !black;
  }
  return text;
}
