// The evaluation graph of one game, as an SVG picture.
//
// EVAL_GRAPH holds what the picture shows: a title (the players and the result) and a subtitle,
// and for every position of the game, from the start to the end, White's expected score (0..1);
// for every move, its label ("23... Nf3") and its mark. write_svg draws White's chances over the
// moves (the area above the line white, below it dark, 50 % across the middle), the move numbers
// along the bottom, and a dot on every marked move (yellow ?!, orange ?, red ??) with its label as
// a tooltip. The file is a complete, self-contained SVG 1.1 document (no script, no outside
// reference) that any browser shows; every text from the game is escaped.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "modes/game_analysis.h"

struct EVAL_GRAPH {
  std::string m_title;
  std::string m_subtitle;
  std::vector<double> m_white_expected;  // one a position: moves + 1
  std::vector<std::string> m_labels;     // one a move
  std::vector<MOVE_MARK> m_marks;        // one a move
  std::vector<int> m_move_numbers;       // one a move: the number of the move it belongs to
};

void write_svg(std::ostream& out, const EVAL_GRAPH& graph);

// Text as XML character data or attribute value: & < > " ' escaped, bytes below 0x20 (tab, line
// feed and carriage return aside) and invalid UTF-8 replaced by "?".
std::string xml_text(const std::string& text);
