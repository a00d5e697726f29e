// A stream of xboard command lines through the front end, with both search depths at 2 so that
// every engine move is quick. Replies and the transcript go to discarding streams.
//
// The quit commands end the process by design, which a fuzzer would report as a crash. The
// harness therefore changes the input in two documented ways before feeding it:
// every line whose command word (as the front end reads it: leading white space skipped, none
// for a line longer than 1022 characters, which the front end skips) is "q" or "quit" is dropped, and so is "exit"
// unless it surely leaves an analysis (the last of "analyze", "exit", "go", "playother" and
// "result" was "analyze", and a "new" came before it, so the analysis had a position), and only
// the first 200 lines are kept, so that one input stays quick. The lines are read on the front
// end's reader thread, so which searches a later line drops depends on timing.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "xboard/xboard_front_end.h"
#include "io/line_input.h"
#include "cmdline/param.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

constexpr std::size_t MAX_LINES = 200;

const PARAM& quick_param() {
  static char program[] = "zelkora", max_opt[] = "--max_depth", min_opt[] = "--min_depth", two[] = "2";
  static char* argv[] = {program, max_opt, two, min_opt, two, nullptr};
  static const PARAM param(5, argv);
  return param;
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The command word the front end would see in `line`.
std::string command_word(const std::string& line) {
  if (line.size() > MAX_LINE_LENGTH) return std::string();
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  std::size_t end = i;
  while (end < line.size() && !is_blank(line[end])) ++end;
  return line.substr(i, end - i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  quick_param();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::as_string(data, size);
  std::string script;
  std::size_t lines = 0;
  bool seen_new = false, analysing = false;
  for (const std::string& line : fuzz::split_lines(text)) {
    if (lines == MAX_LINES) break;
    const std::string word = command_word(line);
    const bool leaves_analysis = word == "exit" && analysing;
    if (word == "new") seen_new = true;
    if (word == "analyze") analysing = seen_new;
    if (word == "exit" || word == "go" || word == "playother" || word == "result") analysing = false;
    if (leaves_analysis || (word != "exit" && word != "q" && word != "quit")) {
      script += line;
      script += '\n';
      ++lines;
    }
  }

  std::istringstream input(script);
  CLI cli(quick_param(), input, fuzz::null_stream(), fuzz::null_stream());
  cli.run();
  if (cli.m_has_position) {
    const BOARD board = cli.m_session.board();
    FUZZ_CHECK(board.is_valid());
    std::string rest;
    BOARD again;
    FUZZ_CHECK(again.read_fen(board.fen(), rest) && again == board);
  }
  return 0;
}
