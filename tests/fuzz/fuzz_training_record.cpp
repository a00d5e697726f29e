// Training records from outside (files of 32-byte records, written by the data generator and read
// by the trainer) and their text lines "FEN | score | result". The first 32 bytes are taken as a
// record, the whole input as a text line. A record that passes record_is_valid gives a text line
// that reads back as the same bytes and pieces that match its occupancy; one that decodes gives a
// valid board that encodes back to the same bytes. A line that reads gives a valid record whose
// text reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_util.h"
#include "tools/common/training_record.h"

namespace {

bool same(const zk_tools::TRAINING_RECORD& a, const zk_tools::TRAINING_RECORD& b) {
  return std::memcmp(a.m_bytes, b.m_bytes, zk_tools::RECORD_BYTES) == 0;
}

void check_record(const zk_tools::TRAINING_RECORD& r) {
  if (!zk_tools::record_is_valid(r)) {
    BOARD b;
    FUZZ_CHECK(!zk_tools::decode_record(r, b));
    return;
  }
  int pieces = 0, last = -1;
  zk_tools::for_each_piece(r, [&](int sq, int kind, int colour) {
    FUZZ_CHECK(sq > last && sq < 64 && kind >= 0 && kind <= 5 && (colour == 0 || colour == 1));
    last = sq;
    ++pieces;
  });
  FUZZ_CHECK(pieces == __builtin_popcountll(zk_tools::record_occupancy(r)));
  const std::string text = zk_tools::record_to_text(r);
  zk_tools::TRAINING_RECORD again;
  FUZZ_CHECK(zk_tools::record_from_text(text, zk_tools::record_run(r), again));
  FUZZ_CHECK(same(again, r));

  BOARD b;
  int fullmove = 0, halfmove = 0;
  if (!zk_tools::decode_record(r, b, &fullmove, &halfmove)) return;
  FUZZ_CHECK(b.is_valid());
  if (fullmove >= 1) {
    zk_tools::TRAINING_RECORD encoded;
    FUZZ_CHECK(zk_tools::encode_record(b, zk_tools::record_score(r), zk_tools::record_result(r), zk_tools::record_run(r),
                                       fullmove, halfmove, encoded));
    FUZZ_CHECK(same(encoded, r));
  }
  fuzz::exercise_position(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= zk_tools::RECORD_BYTES) {
    zk_tools::TRAINING_RECORD r;
    std::memcpy(r.m_bytes, data, zk_tools::RECORD_BYTES);
    check_record(r);
  }
  zk_tools::TRAINING_RECORD from_line;
  if (zk_tools::record_from_text(fuzz::as_string(data, size), 1, from_line)) {
    FUZZ_CHECK(zk_tools::record_is_valid(from_line));
    check_record(from_line);
  }
  return 0;
}
