// A stream of UCI command lines through the UCI front end, with both command-line depths at 2.
// Searches run on the session's thread while the later lines are read, as they do in a game; after
// the last line the harness sends "stop", so that no search (go infinite, go depth 25) outlives
// the input, and the front end's destructor waits for the answer.
//
// Both engines are driven: an input of odd length runs on the classic engine (the harness puts
// "setoption name Engine value classic" in front of it), any other on the full one, with a 1 MB
// table.
//
// The harness changes the input in three documented ways: only the first 200 lines are kept;
// every line that names BookFile (in any case) is dropped, since its value is a file name and a
// fuzzer must not read the machine's files; and every line that names Hash or Threads is dropped,
// since gigabytes of table and hundreds of threads are the machine's limits, not the input's.
// "quit" ends the session as it ends the process.
//
// Properties: every "go" line handled but "go perft" is answered by exactly one "bestmove" (there is
// no book: no --ogdb and no BookFile), every output line is one of the protocol's replies or of
// perft's ("e2e4: 20", the blank line, "Nodes searched: N"), printable ASCII
// (input echoed in an info string is quoted: control bytes as \xNN, at most 100 characters; an
// output line is never much longer than that), and the final
// position is valid and keeps the properties of fuzz::exercise_position.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cmdline/param.h"
#include "uci/uci_front_end.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

constexpr std::size_t MAX_LINES = 200;

const PARAM& quick_param() {
  static char program[] = "zelkora", max_opt[] = "--max_depth", min_opt[] = "--min_depth", two[] = "2",
              hash_opt[] = "--hash", one[] = "1", uci[] = "uci";
  static char* argv[] = {program, max_opt, two, min_opt, two, hash_opt, one, uci, nullptr};
  static const PARAM param(8, argv);
  return param;
}

// Lines the harness leaves out: those that name files, memory or threads, and the bench (a fixed
// search of seconds that reads no input).
bool names_machine_resource(std::string line) {
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return line.find("bookfile") != std::string::npos || line.find("hash") != std::string::npos ||
         line.find("threads") != std::string::npos || line.find("bench") != std::string::npos ||
         line.find("evalfile") != std::string::npos;
}

bool starts_with(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// A root move's line of go perft: a coordinate move, ": " and digits.
bool is_perft_line(const std::string& line) {
  const std::size_t colon = line.find(": ");
  if (colon != 4 && colon != 5) return false;
  return colon + 2 < line.size() && std::all_of(line.begin() + static_cast<std::ptrdiff_t>(colon) + 2, line.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
}

// A line of the board and evaluation texts of "d" and "eval".
bool is_description_line(const std::string& line) {
  return starts_with(line, " +-") || starts_with(line, " | ") || starts_with(line, " |   ") ||
         line == "   a   b   c   d   e   f   g   h" || starts_with(line, "Fen: ") || starts_with(line, "Key: ") ||
         starts_with(line, "Evaluation: ") || starts_with(line, "Each piece's share ") ||
         starts_with(line, "Final evaluation ");
}

bool is_reply(const std::string& line) {
  return starts_with(line, "id ") || starts_with(line, "option name ") || line == "uciok" || line == "readyok" ||
         starts_with(line, "info ") || starts_with(line, "bestmove ") || line.empty() ||
         starts_with(line, "Nodes searched: ") || is_perft_line(line) || is_description_line(line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  quick_param();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::as_string(data, size);
  std::vector<std::string> lines;
  if (size % 2 == 1) lines.push_back("setoption name Engine value classic");
  for (const std::string& line : fuzz::split_lines(text)) {
    if (lines.size() == MAX_LINES) break;
    if (!names_machine_resource(line)) lines.push_back(line);
  }

  std::ostringstream output;
  std::istringstream no_input;
  long go_lines = 0;
  BOARD final_board;
  {
    UCI uci(quick_param(), no_input, output);
    for (const std::string& line : lines) {
      const std::vector<std::string> words = split_words(line);
      const std::size_t at = command_at(words);
      if (at < words.size() && words[at] == "go" && !(at + 1 < words.size() && words[at + 1] == "perft")) ++go_lines;
      if (!uci.handle(line)) break;
    }
    uci.handle("stop");
    final_board = uci.session().board();
  }

  std::istringstream replies(output.str());
  long bestmoves = 0;
  for (std::string line; std::getline(replies, line);) {
    FUZZ_CHECK(is_reply(line));
    FUZZ_CHECK(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; }));
    // The longest replies: "info string legalmoves" and every legal move, and a PV of 128 moves.
    FUZZ_CHECK(line.size() < 2000);
    if (starts_with(line, "bestmove ")) ++bestmoves;
  }
  FUZZ_CHECK(bestmoves == go_lines);
  FUZZ_CHECK(final_board.is_valid());
  fuzz::exercise_position(final_board);
  return 0;
}
