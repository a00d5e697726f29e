// The xboard clock commands as numbers.
//
// "level MPS BASE INC" sets the time control: MPS moves per session (0: the whole game is one
// session), BASE minutes or "minutes:seconds", INC seconds added after each move (may be
// fractional). "st T" sets a fixed time of T seconds per move (may be fractional), "sd D" a depth
// limit, "time N" and "otim N" the engine's and the opponent's clock in centiseconds (negative
// once a flag has fallen).
//
// clock_limits turns the engine's clock into the time budgets of its move (search/clock_budget.h),
// keeping RESERVE_MS out of them for the pipes (the clock is told in centiseconds): no budget
// exceeds the rest, and with almost nothing left the search answers the best move it has at its
// first look at the clock.
//
// The readers are strict: the whole argument must have the form, or they return false and leave
// their output alone, so a malformed line never changes the clock. Every figure saturates at
// MAX_MS (about 11 days) instead of overflowing.
#pragma once

#include <string>

#include "search/clock_budget.h"
#include "search/search_limits.h"

struct XBOARD_LEVEL {
  int m_moves_per_session = 0;  // 0: one session for the whole game
  long m_base_ms = 0;
  long m_increment_ms = 0;
};

namespace xboard_time {

constexpr long MAX_MS = 1000L * 1000L * 1000L;
// Kept out of every budget of the clock: the UCI mode's default Move Overhead.
constexpr long RESERVE_MS = static_cast<long>(CLOCK_BUDGET::LATENCY_MS);

// Writes the budgets of a move into limits: time_left_ms and increment_ms as the clock says (time
// left may be negative), moves_to_go the moves to the next time control (0: none).
void clock_limits(long time_left_ms, long increment_ms, int moves_to_go, SEARCH_LIMITS& limits);

// "MPS BASE INC", single blanks or runs of white space between the three words.
bool read_level(const std::string& arg, XBOARD_LEVEL& level);
// Non-negative seconds with an optional fraction ("5", "0.3", "2.25"), in milliseconds (rounded
// down to the millisecond).
bool read_seconds(const std::string& word, long& ms);
// An integer with an optional minus sign; centiseconds for "time" and "otim", plies for "sd".
bool read_integer(const std::string& word, long& value);

}  // namespace xboard_time
