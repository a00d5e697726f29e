// The opening database (book).
//
// An OGDB maps the Zobrist key of a position (BOARD::zobrist_hash over random_values) to a book
// entry: eight one-byte indices b0 .. b7 (b_i in bits 8i .. 8i+7) into the position's legal-move
// list in MOVE_MAKER order. A move stored in s of the eight slots is played with probability s/8.
// Keys have no side-to-move term, so a position and its colour-mirrored twin share one entry.
//
// File format: a flat sequence of 16-byte records, no header; bytes 0-7 the key and bytes 8-15 the
// entry, both little-endian unsigned 64-bit. A later record with the same key overwrites an earlier
// one. A file whose length is not a multiple of 16 is refused as a whole with a message.
//
// `THE_OGDB` is the program's book: empty (room for 100 entries) until `read` loads the file
// named by the command line; afterwards m_table is only read. has_entry only reads, so threads
// may call it, and probe for positions it has no entry for, at the same time; a probe that finds
// an entry writes m_entry and draws from rand(), so those run on one thread.
#pragma once

#include <string>
#include <unordered_map>

#include "book/bb_hash.h"
#include "core/bb.h"
#include "core/board.h"
#include "core/move.h"

class MOVE_MAKER;

class OGDB {
 public:
  std::unordered_map<bb_t, bb_t, BB_HASH> m_table;
  BB m_entry;  // the entry of the most recent book hit

  OGDB();
  ~OGDB();
  OGDB(const OGDB&) = delete;
  OGDB& operator=(const OGDB&) = delete;

  // Adds the records of file_name to m_table, reporting on standard error: "No ogdb found" when
  // the file cannot be opened or is not a regular file (a FIFO, a device, a directory: refused
  // before any open, which could block), a refusal when its size is not a multiple of 16 (nothing is
  // loaded then), else "Read OGDB: <records> entries <distinct keys>".
  void read(const std::string& file_name);
  // Whether file_name names a regular file (after symbolic links), found without opening it.
  static bool is_regular_file(const std::string& file_name);

  // The book move for board, whose legal moves are legal (in MOVE_MAKER order). Returns false when
  // the key is absent. On a hit it keeps the entry in m_entry, draws rand() & 7 and takes that
  // byte as the move index; an index not below the number of legal moves names no move, and the
  // position then counts as not in the book (the draw has happened all the same).
  bool probe(const BOARD& board, const MOVE_MAKER& legal, MOVE& book_move);

  // Whether m_table holds an entry for board: whether probe would draw for it.
  bool has_entry(const BOARD& board) const;

 private:
  static bb_t key(const BOARD& board);
};

extern OGDB THE_OGDB;
