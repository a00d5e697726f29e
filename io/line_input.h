// Line input shared by the front end, the EPD runner and the file readers.
//
// Lines are at most 1022 characters. A longer line yields its first 1022 characters and leaves
// the stream failed, so any loop that reads while the stream is good ends there, as it would at
// end of input.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// The longest line read_line returns whole.
constexpr std::size_t MAX_LINE_LENGTH = 1022;

// One line of `in` without its newline; the empty string when `in` is not good before reading.
std::string read_line(std::istream& in);

// After read_line: true when the line did not fit (the stream then failed, neither at its end nor
// broken by a read error, as when the name is a directory).
bool line_too_long(const std::istream& in);

// A command line for an interactive front end: as read_line, except that a line that does not fit
// is skipped whole, up to and including its newline, with a note on `log`, and the next line is
// read in its place, so the stream only leaves the good state at its end.
std::string read_command_line(std::istream& in, std::ostream& log);

// Appends every non-empty line of `in` to `lines`, in order, until `in` leaves the good state.
// A last line without a newline is kept.
void read_string_vector(std::vector<std::string>& lines, std::istream& in);
