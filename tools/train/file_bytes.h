// Whole files as bytes: the trainer's net files and checkpoints are read and written in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zk_tools {

// Reads a whole file (at most max_size bytes); false with a reason.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out, std::size_t max_size,
                     std::string& error);
// Replaces the file atomically (a temporary file renamed over it, core/file_replacement.h); false
// with a reason.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace zk_tools
