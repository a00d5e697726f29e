#include "book/ogdb.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unordered_set>
#include <vector>

#include "core/constant_table.h"
#include "movegen/move_maker.h"

namespace {

constexpr std::size_t RECORD_BYTES = 2 * sizeof(bb_t);
constexpr std::size_t INITIAL_BUCKETS = 100;

bb_t read_le64(const unsigned char* bytes) {
  bb_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

OGDB THE_OGDB;

OGDB::OGDB() : m_table(INITIAL_BUCKETS), m_entry() {}

OGDB::~OGDB() { m_table.clear(); }

void OGDB::read(const std::string& file_name) {
  // 1. Open. Only a regular file is opened: a FIFO would block the open until a writer comes, a
  // device could hand out bytes forever, and a directory opens as a stream on some systems.
  if (!is_regular_file(file_name)) {
    std::cerr << "No ogdb found" << std::endl;
    return;
  }
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    std::cerr << "No ogdb found" << std::endl;
    return;
  }
  // 2. Size, which must be a whole number of records.
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (end < 0 || !in) {
    std::cerr << "ogdb file " << file_name << " cannot be read; no book loaded" << std::endl;
    return;
  }
  const std::size_t size_in_bytes = static_cast<std::size_t>(end);
  if (size_in_bytes % RECORD_BYTES != 0) {
    std::cerr << "ogdb file " << file_name << " is damaged: its size " << size_in_bytes
              << " is not a multiple of " << RECORD_BYTES << "; no book loaded" << std::endl;
    return;
  }
  const std::size_t n = size_in_bytes / RECORD_BYTES;
  // 3. The whole file.
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(size_in_bytes);
  } catch (const std::exception&) {  // bad_alloc, or length_error beyond max_size
    std::cerr << "ogdb file " << file_name << " is too large to load; no book loaded" << std::endl;
    return;
  }
  if (size_in_bytes > 0 &&
      !in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(size_in_bytes))) {
    std::cerr << "ogdb file " << file_name << " cannot be read; no book loaded" << std::endl;
    return;
  }
  // 4. Records in file order; a later record overwrites an earlier one with the same key.
  std::unordered_set<bb_t, BB_HASH> keys;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char* record = buffer.data() + i * RECORD_BYTES;
    const bb_t key = read_le64(record);
    m_table[key] = read_le64(record + sizeof(bb_t));
    keys.insert(key);
  }
  // 5.
  std::cerr << "Read OGDB: " << n << " entries" << " " << keys.size() << std::endl;
}

bool OGDB::probe(const BOARD& board, const MOVE_MAKER& legal, MOVE& book_move) {
  // 1-2. Look the position up.
  const auto it = m_table.find(key(board));
  if (it == m_table.end()) return false;
  // 3. One of the eight slots at random.
  m_entry = BB(it->second);
  const unsigned r = static_cast<unsigned>(std::rand()) & 7u;
  const unsigned index = static_cast<unsigned>((m_entry.m_bb >> (8 * r)) & 255u);
  // 4. An index beyond the list names no move of this position.
  if (index >= legal.m_count) return false;
  book_move = legal.move(index);
  return true;
}

bool OGDB::is_regular_file(const std::string& file_name) {
  // status() follows symbolic links and never opens the file.
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::status(file_name, error));
}

bool OGDB::has_entry(const BOARD& board) const { return m_table.count(key(board)) != 0; }

bb_t OGDB::key(const BOARD& board) { return board.zobrist_hash(CONSTANT_TABLE::random_values); }
