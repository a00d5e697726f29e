/*
 * Checks the line a timer writes: its name, the milliseconds, then whole seconds rounded down, so
 * 2500 gives 2 and 999 gives 0. TIMER::report writes that line directly, while a TIMER object
 * given a stream writes it when its scope ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "modes/timer.h"

namespace {

TEST(Timer, ReportsMillisecondsAndWholeSeconds) {
  std::ostringstream out;
  TIMER::report(out, "main_timer", 2500);
  TIMER::report(out, "short", 999);
  EXPECT_EQ(out.str(), "TIMER: main_timer: 2500 2\nTIMER: short: 999 0\n");
}

TEST(Timer, ReportsOnceWhenItGoesOutOfScope) {
  std::ostringstream out;
  {
    TIMER timer("scope", &out);
    EXPECT_EQ(out.str(), "");
    TIMER silent("silent", nullptr);
  }
  const std::string text = out.str();
  const std::string head = "TIMER: scope: ";
  ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
  std::istringstream figures(text.substr(head.size()));
  // The elapsed time differs from run to run, so the figures are tested only against each other.
  long ms = -1;
  long seconds = -1;
  figures >> ms >> seconds;
  EXPECT_GE(ms, 0) << text;
  EXPECT_EQ(seconds, ms / 1000) << text;
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
