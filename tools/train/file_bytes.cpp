/*
 * Moves whole files between disk and byte vectors, reporting failure as false with a message;
 * reading is capped in size, and writing goes through a replacement file.
 */
#include "tools/train/file_bytes.h"

#include <fstream>

#include "core/file_replacement.h"

namespace zk_tools {

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out, std::size_t max_size,
                     std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  out.clear();
  char buf[1 << 16];
  while (in) {
    in.read(buf, sizeof buf);
    // The last read usually comes up short and sets the fail state, so gcount() bytes are appended
    // before the loop tests the stream again.
    out.insert(out.end(), buf, buf + in.gcount());
    if (out.size() > max_size) {
      error = path + " is too large";
      return false;
    }
  }
  // Reaching the end also sets failbit, so only badbit marks a real read error.
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  FILE_REPLACEMENT file(path);
  if (!file.is_open()) {
    error = file.error();
    return false;
  }
  file.stream().write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The return value of commit() decides success.
  if (!file.commit()) {
    error = file.error();
    return false;
  }
  return true;
}

}  // namespace zk_tools
