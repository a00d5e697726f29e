// Conversions between files of training records (tools/common/training_record.h) and their text
// form, one "FEN | score | result" line a record.
//
// records_to_text writes every record of in as a line; a record that fails record_is_valid, or a
// trailing piece shorter than a record, stops it with a message naming the record's index.
// text_to_records reads lines (empty ones and those starting with '#' skipped) into records of the
// given run id; a line that does not read stops it with its line number. Both return false then,
// having written the records or lines before the bad one.
#pragma once

#include <iosfwd>
#include <string>

namespace zk_tools {

bool records_to_text(std::istream& in, std::ostream& out, std::ostream& err);
bool text_to_records(std::istream& in, std::ostream& out, int run, std::ostream& err);

// The same on files; an empty out_path for records_to_text_file writes to standard output.
bool records_to_text_file(const std::string& in_path, const std::string& out_path, std::ostream& err);
bool text_to_records_file(const std::string& in_path, const std::string& out_path, int run, std::ostream& err);

}  // namespace zk_tools
