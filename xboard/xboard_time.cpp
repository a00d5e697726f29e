/*
 * Turns clock command arguments into saturated millisecond or integer values, and a clock reading
 * into search budgets. The readers share read_digits, which advances an index through the word;
 * each caller then checks where that index stopped, so trailing text is refused. Results are built
 * in locals and stored only after the last check.
 */
#include "xboard/xboard_time.h"

#include <cctype>
#include <vector>

#include "search/clock_budget.h"

namespace xboard_time {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits from text[i] on, as many as there are, saturating at MAX_MS; false when there is none.
bool read_digits(const std::string& text, std::size_t& i, long& value) {
  const std::size_t start = i;
  value = 0;
  // Digits are still consumed once value has reached MAX_MS, so a very long number passes the
  // caller's end-of-word check.
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > MAX_MS) value = MAX_MS;
  }
  return i > start;
}

// Dividing first tests the limit without forming the product: with factor 60000 the quotient is
// 16666, so 16667 minutes gives MAX_MS. The factor must be positive.
long saturating_multiply(long value, long factor) { return value > MAX_MS / factor ? MAX_MS : value * factor; }

long saturating_add(long a, long b) { return a > MAX_MS - b ? MAX_MS : a + b; }

// A number with an optional fraction, scaled by unit (the value of 1): "1.5" with unit 1000 is 1500.
bool read_scaled(const std::string& word, long unit, long& out) {
  std::size_t i = 0;
  long whole = 0;
  if (!read_digits(word, i, whole)) return false;
  long value = saturating_multiply(whole, unit);
  if (i < word.size() && word[i] == '.') {
    ++i;
    if (i == word.size()) return false;
    // Each digit is worth a tenth of the one before, until place reaches 0 and further digits add
    // nothing: "2.2567" with unit 1000 gives 2000 + 200 + 50 + 6 = 2256.
    for (long place = unit / 10; i < word.size() && is_digit(word[i]); ++i, place /= 10)
      value = saturating_add(value, (word[i] - '0') * place);
  }
  if (i != word.size()) return false;
  out = value;
  return true;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// BASE of "level": minutes, possibly fractional, or "minutes:seconds".
bool read_base(const std::string& word, long& ms) {
  const std::size_t colon = word.find(':');
  if (colon == std::string::npos) return read_scaled(word, 60 * 1000, ms);
  std::size_t i = 0;
  long minutes = 0, seconds = 0;
  if (!read_digits(word, i, minutes) || i != colon) return false;
  ++i;
  if (!read_digits(word, i, seconds) || i != word.size()) return false;
  // Seconds are not limited to 59: "1:90" gives 60000 + 90000 = 150000 ms.
  ms = saturating_add(saturating_multiply(minutes, 60 * 1000), saturating_multiply(seconds, 1000));
  return true;
}

}  // namespace

bool read_level(const std::string& arg, XBOARD_LEVEL& level) {
  const std::vector<std::string> words = words_of(arg);
  if (words.size() != 3) return false;
  long moves = 0, base = 0, increment = 0;
  std::size_t i = 0;
  if (!read_digits(words[0], i, moves) || i != words[0].size()) return false;
  if (!read_base(words[1], base) || !read_seconds(words[2], increment)) return false;
  // The cap is applied while moves is still a long, so the value fits the int field.
  level.m_moves_per_session = static_cast<int>(moves > 100000 ? 100000 : moves);
  level.m_base_ms = base;
  level.m_increment_ms = increment;
  return true;
}

bool read_seconds(const std::string& word, long& ms) { return read_scaled(word, 1000, ms); }

bool read_integer(const std::string& word, long& value) {
  std::size_t i = word.empty() || word[0] != '-' ? 0 : 1;
  long magnitude = 0;
  if (!read_digits(word, i, magnitude) || i != word.size()) return false;
  // Reading word[0] is valid here because an empty word, like a lone "-", has already failed for
  // want of digits.
  value = word[0] == '-' ? -magnitude : magnitude;
  return true;
}

void clock_limits(long time_left_ms, long increment_ms, int moves_to_go, SEARCH_LIMITS& limits) {
  CLOCK_BUDGET::for_clock(time_left_ms, increment_ms, moves_to_go, RESERVE_MS).apply(limits);
}

}  // namespace xboard_time
