// Helpers of the UCI pipe tests: an engine in UCI mode and the words of its replies.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine_session.h"

inline bool starts_with(const std::string& line, const std::string& prefix) { return line.compare(0, prefix.size(), prefix) == 0; }

inline std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

inline std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t end = std::min(line.find(' ', i), line.size());
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return words;
}

inline long count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return starts_with(l, prefix); });
}

// An engine in UCI mode; small default depths keep untimed searches short. The classic engine
// (exact depths, scores and moves) is chosen first unless classic is false: then the UCI mode's
// default, the full engine, plays.
struct UCI_ENGINE {
  ENGINE_SESSION engine;
  explicit UCI_ENGINE(std::vector<std::string> args = {"--max_depth", "4", "uci"}, bool classic = true) : engine(args) {
    if (classic) {
      EXPECT_TRUE(engine.send("setoption name Engine value classic"));
    }
  }

  // Every line up to and including the first that starts with prefix; a missing one fails the test.
  std::vector<std::string> read_until(const std::string& prefix, int timeout_ms = 30000) {
    std::vector<std::string> lines;
    std::string line;
    while (engine.read_line(line, timeout_ms)) {
      lines.push_back(line);
      if (starts_with(line, prefix)) return lines;
    }
    ADD_FAILURE() << "no line starting with \"" << prefix << "\"";
    return lines;
  }

  // Sends the lines and "isready"; the replies before "readyok".
  std::vector<std::string> exchange(const std::vector<std::string>& lines) {
    EXPECT_TRUE(engine.send_all(lines));
    EXPECT_TRUE(engine.send("isready"));
    std::vector<std::string> replies = read_until("readyok");
    if (!replies.empty()) replies.pop_back();
    return replies;
  }

  // The engine's legal moves of its current position, sorted.
  std::vector<std::string> legal_moves() {
    const std::vector<std::string> replies = exchange({"legalmoves"});
    const std::string prefix = "info string legalmoves";
    if (replies.size() != 1 || !starts_with(replies[0], prefix)) {
      ADD_FAILURE() << "legalmoves answered " << replies.size() << " lines";
      return {};
    }
    std::vector<std::string> moves = words_of(replies[0].substr(prefix.size()));
    return sorted(moves);
  }

  // Sends a go line, waits for its bestmove and checks that no second one follows; the lines.
  std::vector<std::string> search(const std::string& go) {
    EXPECT_TRUE(engine.send(go));
    std::vector<std::string> lines = read_until("bestmove");
    EXPECT_EQ(count_prefix(exchange({}), "bestmove"), 0) << go;
    return lines;
  }
};
