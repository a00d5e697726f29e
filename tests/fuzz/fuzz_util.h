// Shared pieces of the fuzz harnesses.
//
// Every harness feeds one kind of outside input (an EPD line, a SAN token, a PGN stream, a
// database file, xboard command lines, a command line) to the engine's reader for it. A run fails
// when the engine crashes, trips a ZK_ASSERT, reads or writes out of bounds, leaks, hangs, or when
// one of the harness's own FUZZ_CHECK properties breaks (for example a SAN token yielding a move
// that is not in the legal-move list). The engine's report streams are silenced: the harnesses
// judge behaviour, not messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/board.h"

namespace fuzz {

// A stream that discards everything written to it and stays good.
class NULL_BUF : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::ostream& null_stream();

// Points std::cout, std::cerr and std::clog at a discarding buffer. Sanitizer and assertion
// reports go to file descriptor 2 directly and stay visible.
void silence_standard_streams();

// Writes the failed property and aborts, so libFuzzer records the input as a crash.
[[noreturn]] void property_failed(const char* expr, const char* file, int line);

// The input bytes as a string (NUL bytes included).
inline std::string as_string(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut at each '\n' (the line end itself dropped); a text that ends in '\n' gives an
// empty last line, as a line reader would see end of input there.
std::vector<std::string> split_lines(const std::string& text);

// Reads `fen` into `board`, which must succeed and pass is_valid (harness positions are fixed).
BOARD fixed_position(const char* fen);

// The properties every position an outside reader hands on must keep: its legal moves can be listed,
// made and listed again one ply deeper, it evaluates, and its FEN reads back to the same board.
void exercise_position(const BOARD& board);

}  // namespace fuzz

#define FUZZ_CHECK(expr) ((expr) ? static_cast<void>(0) : ::fuzz::property_failed(#expr, __FILE__, __LINE__))
