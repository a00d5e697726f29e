/*
 * Turns binary training records into text lines and back, one record at a time, so a file of any
 * length needs little memory. The file versions only open the streams and hand them to the stream
 * versions, which do the checking and stop at the first bad item.
 */
#include "tools/datagen/record_convert.h"

#include <fstream>
#include <iostream>

#include "tools/common/training_record.h"

namespace zk_tools {

bool records_to_text(std::istream& in, std::ostream& out, std::ostream& err) {
  TRAINING_RECORD r;
  for (std::uint64_t index = 0;; ++index) {
    in.read(reinterpret_cast<char*>(r.m_bytes), RECORD_BYTES);
    const std::streamsize got = in.gcount();
    // Zero bytes means the input ended exactly between two records, the normal end; any other
    // short count is a torn record.
    if (got == 0) break;
    if (got != static_cast<std::streamsize>(RECORD_BYTES)) {
      err << "record " << index << ": only " << got << " bytes (a cut-off record)\n";
      return false;
    }
    if (!record_is_valid(r)) {
      err << "record " << index << ": not a valid record\n";
      return false;
    }
    out << record_to_text(r) << '\n';
  }
  // Failed writes are not checked inside the loop; the stream remembers them, so its state here
  // covers every line.
  return static_cast<bool>(out);
}

bool text_to_records(std::istream& in, std::ostream& out, int run, std::ostream& err) {
  std::string line;
  for (std::uint64_t number = 1; std::getline(in, line); ++number) {
    // Leading blanks and a carriage return are passed over, so a line of blanks counts as empty
    // and an indented '#' still starts a comment.
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    TRAINING_RECORD r;
    if (!record_from_text(line, run, r)) {
      err << "line " << number << ": not a position line \"FEN | score | result\": " << line << "\n";
      return false;
    }
    out.write(reinterpret_cast<const char*>(r.m_bytes), RECORD_BYTES);
  }
  return static_cast<bool>(out);
}

bool records_to_text_file(const std::string& in_path, const std::string& out_path, std::ostream& err) {
  std::ifstream in(in_path, std::ios::binary);
  if (!in) {
    err << "cannot read " << in_path << "\n";
    return false;
  }
  if (out_path.empty()) return records_to_text(in, std::cout, err);
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out) {
    err << "cannot write " << out_path << "\n";
    return false;
  }
  return records_to_text(in, out, err);
}

bool text_to_records_file(const std::string& in_path, const std::string& out_path, int run, std::ostream& err) {
  // The input is opened first, so a wrong input path leaves an existing output file untouched
  // instead of truncated.
  std::ifstream in(in_path, std::ios::binary);
  if (!in) {
    err << "cannot read " << in_path << "\n";
    return false;
  }
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out) {
    err << "cannot write " << out_path << "\n";
    return false;
  }
  return text_to_records(in, out, run, err);
}

}  // namespace zk_tools
