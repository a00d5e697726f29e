// Helpers for tests that write opening databases byte by byte: records, entries, keys, files.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "core/constant_table.h"
#include "tests/search_test_util.h"

namespace ogdb_test {

using BYTES = std::vector<unsigned char>;

// One 16-byte record: key, then entry, both little-endian.
inline BYTES record(bb_t key, bb_t entry) {
  BYTES bytes;
  for (bb_t word : {key, entry})
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
  return bytes;
}

inline BYTES operator+(BYTES a, const BYTES& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Eight slot bytes b0 .. b7 as one entry.
inline bb_t entry_of(const std::vector<unsigned>& slots) {
  bb_t entry = 0;
  int i = 0;
  for (unsigned s : slots) entry |= static_cast<bb_t>(s) << (8 * i++);
  return entry;
}

inline bb_t key_of(const std::string& fen) {
  return search_test::board_of(fen).zobrist_hash(CONSTANT_TABLE::random_values);
}

inline void write_file(const std::string& path, const BYTES& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ogdb_test
