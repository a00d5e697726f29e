#include "uci/uci_mode.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

#include "io/standard_streams.h"
#include "uci/uci_front_end.h"

namespace {

// Hands back the bytes already taken from `source`, then reads on from it.
class REPLAY_BUF : public std::streambuf {
 public:
  REPLAY_BUF(std::streambuf* source, std::string taken) : m_source(source), m_taken(std::move(taken)) {
    setg(m_taken.data(), m_taken.data(), m_taken.data() + m_taken.size());
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const int_type c = m_source->sbumpc();
    if (traits_type::eq_int_type(c, traits_type::eof())) return c;
    m_one = traits_type::to_char_type(c);
    // A one-byte get area keeps a peeked byte available without reading ahead, which could block
    // on an interactive source.
    setg(&m_one, &m_one, &m_one + 1);
    return c;
  }

 private:
  std::streambuf* m_source;
  std::string m_taken;
  char m_one = 0;
};

bool is_blank(int c) { return c != '\n' && std::isspace(c) != 0; }

}  // namespace

int run_uci_mode(const PARAM& param, bool first_line_taken) {
  end_quietly_when_reader_vanishes();
  std::ofstream file;
  if (!param.m_debug_file.empty()) file.open(param.m_debug_file, std::ios::out | std::ios::trunc);
  std::cout << std::unitbuf;
  UCI uci(param, std::cin, std::cout, file.is_open() ? &file : nullptr);
  if (first_line_taken && !uci.handle("uci")) return 0;
  return uci.run();
}

bool take_uci_first_line(std::istream& in) {
  using TRAITS = std::streambuf::traits_type;
  std::streambuf* source = in.rdbuf();
  const std::string word = "uci";
  std::string taken;
  std::size_t matched = 0;  // characters of the word seen; blanks may come before and after it
  for (;;) {
    const TRAITS::int_type c = source->sbumpc();
    const bool end = TRAITS::eq_int_type(c, TRAITS::eof());
    if (end || c == '\n') {
      if (matched == word.size()) return true;
      if (!end) taken += '\n';
      break;
    }
    taken += TRAITS::to_char_type(c);
    if (is_blank(c) && (matched == 0 || matched == word.size())) continue;
    if (matched == word.size() || c != word[matched]) break;
    ++matched;
  }
  if (!taken.empty()) {
    // Never destroyed: the xboard mode's reader thread may still be reading through it while a
    // quit command ends the process (a static object would be destroyed under it).
    static REPLAY_BUF* const replay = new REPLAY_BUF(source, taken);
    in.rdbuf(replay);
  }
  return false;
}
