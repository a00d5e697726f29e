#include "io/line_input.h"

#include <limits>
#include <utility>

namespace {
constexpr std::streamsize LINE_BUFFER_SIZE = MAX_LINE_LENGTH + 1;  // and the terminating zero
}

std::string read_line(std::istream& in) {
  if (!in.good()) return std::string();
  char buffer[LINE_BUFFER_SIZE];
  in.getline(buffer, LINE_BUFFER_SIZE);
  // The count includes the newline when one was taken; a NUL byte is kept like any other byte.
  std::streamsize n = in.gcount();
  if (n > 0 && !(in.rdstate() & (std::ios::eofbit | std::ios::failbit))) --n;
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool line_too_long(const std::istream& in) { return in.fail() && !in.eof() && !in.bad(); }

std::string read_command_line(std::istream& in, std::ostream& log) {
  for (;;) {
    std::string line = read_line(in);
    if (!line_too_long(in)) return line;
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    log << "skipped a line longer than " << MAX_LINE_LENGTH << " characters" << std::endl;
  }
}

void read_string_vector(std::vector<std::string>& lines, std::istream& in) {
  while (in.good()) {
    std::string line = read_line(in);
    if (!line.empty()) lines.push_back(std::move(line));
  }
}
