// Small helpers shared by the search tests: positions and moves from text, a driver writing to a
// string stream, standard output captured for the T5 lines, and text split into lines.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "notation/coordinate.h"
#include "search/dispatcher.h"

namespace search_test {

inline BOARD board_of(const std::string& fen) {
  BOARD b;
  std::string rest;
  const bool ok = b.read_fen(fen, rest) && b.is_valid();
  EXPECT_TRUE(ok) << fen;
  return b;
}

// A move in the side-relative frame of the board it is meant for (a white-to-move text as is).
inline MOVE move_of(const std::string& text) {
  MOVE m = MOVE();
  EXPECT_TRUE(parse_coordinate_text(text, false, m)) << text;
  return m;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Redirects std::cout into a string for its lifetime.
class COUT_CAPTURE {
 public:
  COUT_CAPTURE() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
  ~COUT_CAPTURE() { std::cout.rdbuf(m_old); }
  std::string str() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
  std::streambuf* m_old;
};

// A driver over its own string stream.
struct TRACED_DISPATCHER {
  std::ostringstream out;
  DISPATCHER d;
  explicit TRACED_DISPATCHER(int trace = -1) : out(), d(0, out, trace) {}
};

}  // namespace search_test
