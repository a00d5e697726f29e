/*
 * Converts between one line of position text and a board, a White-side result and a game token.
 * The reader cuts the line at its first bracket pair: the FEN stands before it, the result inside,
 * the token after it. The writer puts the same three parts together in that order.
 */
#include "tools/common/training_data.h"

#include <cstdio>

namespace zk_tools {

namespace {

bool read_result(const std::string& text, double& result) {
  if (text == "1.0" || text == "1" || text == "1-0") result = 1.0;
  else if (text == "0.5" || text == "1/2-1/2") result = 0.5;
  else if (text == "0.0" || text == "0" || text == "0-1") result = 0.0;
  else return false;
  return true;
}

}  // namespace

LINE_KIND parse_training_line(const std::string& raw, TRAINING_LINE& out) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return LINE_KIND::SKIP;
  const std::size_t open = line.find('['), close = line.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return LINE_KIND::ERROR;
  if (!read_result(line.substr(open + 1, close - open - 1), out.m_result)) return LINE_KIND::ERROR;
  std::string rest;
  // read_fen needs white space after the en passant field's text to end it cleanly.
  if (!out.m_board.read_fen(line.substr(first, open - first) + " ", rest) || !out.m_board.is_valid())
    return LINE_KIND::ERROR;
  const std::size_t game = line.find_first_not_of(" \t", close + 1);
  // Assigned even when no token follows, so that an out reused from line to line does not keep the
  // previous token.
  out.m_game = game == std::string::npos ? std::string() : line.substr(game);
  if (out.m_game.find_first_of(" \t") != std::string::npos) return LINE_KIND::ERROR;
  return LINE_KIND::POSITION;
}

std::string format_training_line(const BOARD& board, double result, const std::string& game) {
  std::string s = board.fen();  // ends with a space
  // Rounds to the nearest of the three results: 0.6 gives [0.5], 0.75 gives [1.0].
  s += result >= 0.75 ? "[1.0]" : result >= 0.25 ? "[0.5]" : "[0.0]";
  if (!game.empty()) s += " " + game;
  return s;
}

}  // namespace zk_tools
