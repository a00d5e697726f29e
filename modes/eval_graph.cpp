/*
 * Turns the expected scores of one game into an SVG picture written straight to a stream.
 * write_svg fixes one mapping from position index and score to picture coordinates, then emits the
 * elements back to front: background, titles, plot, scale, move numbers, marks and legend. SVG
 * paints later elements over earlier ones, so this order decides what stays visible. Text taken
 * from the graph passes through xml_text before it is written.
 */
#include "modes/eval_graph.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double WIDTH = 860, HEIGHT = 412;
constexpr double LEFT = 56, RIGHT = 20, TOP = 62, BOTTOM = 56;
// The margins leave a plot of 784 by 294 units; changing one of them moves the scale, the ticks
// and the marks along with it.
constexpr double PLOT_W = WIDTH - LEFT - RIGHT, PLOT_H = HEIGHT - TOP - BOTTOM;

std::string num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// Length of the UTF-8 sequence starting at s[i] (1..4), or 0 when it is not a valid one.
std::size_t utf8_length(const std::string& s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
  // byte (0x80 to 0xBF) matches no pattern and yields 0, so it cannot start a sequence.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
  if (n == 2 && c < 0xC2) return 0;  // overlong
  return n;
}

const char* colour_of(MOVE_MARK mark) {
  switch (mark) {
    case MARK_INACCURACY: return "#e6b422";
    case MARK_MISTAKE: return "#e8761c";
    case MARK_BLUNDER: return "#d62728";
    default: return "none";
  }
}

const char* symbol_of(MOVE_MARK mark) {
  switch (mark) {
    case MARK_INACCURACY: return "?!";
    case MARK_MISTAKE: return "?";
    case MARK_BLUNDER: return "??";
    default: return "";
  }
}

}  // namespace

// Copies whole sequences and escapes single bytes, walking the text by utf8_length so that a
// multi-byte character is never split.
std::string xml_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8_length(text, i);
    // Only one byte is skipped after a bad start, so the text behind it is still read: 0xC3
    // followed by "(" becomes "?(".
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text, i, n);
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
    i += n;
  }
  return out;
}

void write_svg(std::ostream& out, const EVAL_GRAPH& g) {
  // At least 1, so that an empty graph does not make positions - 1 wrap around; the step is 0 for
  // a single position, which avoids dividing by zero. With 81 positions it is 784 / 80 = 9.8.
  const std::size_t positions = std::max<std::size_t>(g.m_white_expected.size(), 1);
  const double step = positions > 1 ? PLOT_W / static_cast<double>(positions - 1) : 0.0;
  auto x_of = [&](std::size_t i) { return LEFT + step * static_cast<double>(i); };
  // SVG's y grows downwards, hence 1 - e: a score of 0.75 lands at 62 + 294 * 0.25 = 135.5. The
  // clamp keeps stray values inside the plot.
  auto y_of = [&](double e) { return TOP + PLOT_H * (1.0 - std::clamp(e, 0.0, 1.0)); };

  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << num(WIDTH) << "\" height=\""
      << num(HEIGHT) << "\" viewBox=\"0 0 " << num(WIDTH) << ' ' << num(HEIGHT)
      << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  out << "<title>" << xml_text(g.m_title) << "</title>\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#f4f1ea\"/>\n";
  out << "<text x=\"" << num(LEFT) << "\" y=\"26\" font-size=\"17\" font-weight=\"bold\" fill=\"#222\">"
      << xml_text(g.m_title) << "</text>\n";
  out << "<text x=\"" << num(LEFT) << "\" y=\"46\" font-size=\"12\" fill=\"#555\">" << xml_text(g.m_subtitle)
      << "</text>\n";

  // The plot: Black's share dark, White's light, the line between them.
  out << "<rect x=\"" << num(LEFT) << "\" y=\"" << num(TOP) << "\" width=\"" << num(PLOT_W) << "\" height=\""
      << num(PLOT_H) << "\" fill=\"#3a3a3a\"/>\n";
  // The point list is built once and shared by the filled area and the stroke, so their edges
  // coincide.
  std::string line;
  for (std::size_t i = 0; i < g.m_white_expected.size(); ++i)
    line += (i ? " " : "") + num(x_of(i)) + ',' + num(y_of(g.m_white_expected[i]));
  if (!g.m_white_expected.empty()) {
    const std::string base_right = num(x_of(g.m_white_expected.size() - 1)) + ',' + num(TOP + PLOT_H);
    // Starts at the bottom left corner, follows the line and drops to the bottom under the last
    // point; SVG closes the shape itself. This paints the part beneath the line light over the
    // dark rectangle.
    out << "<polygon fill=\"#fdfcf9\" points=\"" << num(LEFT) << ',' << num(TOP + PLOT_H) << ' ' << line << ' '
        << base_right << "\"/>\n";
    out << "<polyline fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.6\" points=\"" << line << "\"/>\n";
  }
  // The scale: 0 %, 25 %, 50 %, 75 %, 100 % of White's expected score.
  for (int k = 0; k <= 4; ++k) {
    const double y = y_of(k / 4.0);
    out << "<line x1=\"" << num(LEFT) << "\" y1=\"" << num(y) << "\" x2=\"" << num(LEFT + PLOT_W) << "\" y2=\""
        << num(y) << "\" stroke=\"#8a8a8a\" stroke-width=\"" << (k == 2 ? "1" : "0.5") << "\" stroke-dasharray=\""
        << (k == 2 ? "none" : "3,3") << "\"/>\n";
    out << "<text x=\"" << num(LEFT - 6) << "\" y=\"" << num(y + 4) << "\" font-size=\"11\" fill=\"#444\" text-anchor=\"end\">"
        << k * 25 << "%</text>\n";
  }
  out << "<text x=\"14\" y=\"" << num(TOP + PLOT_H / 2) << "\" font-size=\"11\" fill=\"#444\" text-anchor=\"middle\" "
      << "transform=\"rotate(-90 14 " << num(TOP + PLOT_H / 2) << ")\">White's expected score</text>\n";
  // Move numbers along the bottom, at White's moves, every 5 or 10 moves.
  const std::size_t moves = g.m_labels.size();
  const int full_moves = static_cast<int>(moves / 2 + 1);
  // Widens the spacing while more than 15 numbers would remain. For 80 half-moves full_moves is
  // 41: 41 / 1 selects 2, 41 / 2 = 20 selects 5, and 41 / 5 = 8 stops there.
  int every = 1;
  for (const int k : {2, 5, 10, 20, 50})
    if (full_moves / every > 15) every = k;
  for (std::size_t i = 0; i < moves && i < g.m_move_numbers.size(); ++i) {
    const int n = g.m_move_numbers[i];
    // Black's moves are recognised by the "..." in their labels, so the label format matters here.
    const bool white_move = g.m_labels[i].find("...") == std::string::npos;
    if (!white_move || n % every != 0) continue;
    // Position 0 is the one before any move, so the result of move i stands at index i + 1; the
    // marks use the same offset.
    const double x = x_of(i + 1);
    out << "<line x1=\"" << num(x) << "\" y1=\"" << num(TOP + PLOT_H) << "\" x2=\"" << num(x) << "\" y2=\""
        << num(TOP + PLOT_H + 5) << "\" stroke=\"#444\"/>\n";
    out << "<text x=\"" << num(x) << "\" y=\"" << num(TOP + PLOT_H + 18) << "\" font-size=\"11\" fill=\"#444\" "
        << "text-anchor=\"middle\">" << n << "</text>\n";
  }
  out << "<text x=\"" << num(LEFT + PLOT_W) << "\" y=\"" << num(HEIGHT - 10)
      << "\" font-size=\"11\" fill=\"#444\" text-anchor=\"end\">move</text>\n";
  // The marks, at the position after the marked move.
  for (std::size_t i = 0; i < moves && i < g.m_marks.size(); ++i) {
    const MOVE_MARK mark = g.m_marks[i];
    // A mark needs the score after its move for its height, so one without such a position is left
    // out.
    if (mark == MARK_NONE || i + 1 >= g.m_white_expected.size()) continue;
    const double r = mark == MARK_BLUNDER ? 5.5 : mark == MARK_MISTAKE ? 4.5 : 3.5;
    out << "<circle cx=\"" << num(x_of(i + 1)) << "\" cy=\"" << num(y_of(g.m_white_expected[i + 1])) << "\" r=\""
        << num(r) << "\" fill=\"" << colour_of(mark) << "\" stroke=\"#222\" stroke-width=\"0.8\"><title>"
        << xml_text(g.m_labels[i]) << symbol_of(mark) << "</title></circle>\n";
  }
  // The legend, under the move numbers.
  double lx = LEFT + 4;
  // Uses colour_of like the dots, so the legend cannot drift from them; the entries start at x =
  // 60, 164 and 268.
  for (const MOVE_MARK mark : {MARK_INACCURACY, MARK_MISTAKE, MARK_BLUNDER}) {
    const char* name = mark == MARK_INACCURACY ? "inaccuracy ?!" : mark == MARK_MISTAKE ? "mistake ?" : "blunder ??";
    out << "<circle cx=\"" << num(lx) << "\" cy=\"" << num(HEIGHT - 14) << "\" r=\"4.5\" fill=\"" << colour_of(mark)
        << "\" stroke=\"#222\" stroke-width=\"0.8\"/>\n";
    out << "<text x=\"" << num(lx + 8) << "\" y=\"" << num(HEIGHT - 10) << "\" font-size=\"11\" fill=\"#444\">" << name
        << "</text>\n";
    lx += 104;
  }
  out << "</svg>\n";
}
