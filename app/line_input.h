// Line input shared by the front end, the EPD runner and the file readers.
//
// Lines are at most 1022 characters. A longer line yields its first 1022 characters and leaves
// the stream failed, so any loop that reads while the stream is good ends there, as it would at
// end of input.
#pragma once

#include <istream>
#include <string>
#include <vector>

// One line of `in` without its newline; the empty string when `in` is not good before reading.
std::string read_line(std::istream& in);

// Appends every non-empty line of `in` to `lines`, in order, until `in` leaves the good state.
// A last line without a newline is kept.
void read_string_vector(std::vector<std::string>& lines, std::istream& in);
