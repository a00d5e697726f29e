#include "book/pgn_reader.h"

#include <iostream>


namespace {

using TRAITS = std::istream::traits_type;

// peek() and get() give the byte as an unsigned value or EOF. White space is that of isspace in the
// "C" locale, which the program never changes: blank, \t, \n, \v, \f and \r; compared here
// without a library call per byte.
bool is_ws(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_result_text(std::string_view t) { return t == "*" || t == "1-0" || t == "0-1" || t == "1/2-1/2"; }

}  // namespace

PGN_READER::PGN_READER(std::istream& in) : m_buf(in.rdbuf()), m_held(TRAITS::eof()), m_overlong(false) {
  ZK_ASSERT(m_buf != nullptr);
  std::string rest;
  const bool ok = m_start.read_fen(START_FEN, rest);
  ZK_ASSERT(ok);
  m_board = m_start;
}

bool PGN_READER::overlong() {
  m_overlong = true;
  return false;
}

void PGN_READER::skip_ws() {
  // A held byte is a digit, never white space. Otherwise the buffer is read directly: this and
  // read_token see nearly every byte of the input.
  if (m_held != TRAITS::eof()) return;
  for (int c = m_buf->sgetc(); is_ws(c); c = m_buf->snextc()) {
  }
}

void PGN_READER::skip_comment() {
  const int c = peek();
  if (c != '(' && c != '{') return;
  get();
  for (std::size_t length = 0;; ++length) {
    if (length > MAX_TEXT) {
      overlong();
      return;
    }
    const int d = get();
    if (d == TRAITS::eof() || d == ')' || d == '}') return;
  }
}

unsigned long long PGN_READER::read_digits() {
  // Saturates far above any pair number, so a long run of digits compares unequal instead of
  // overflowing.
  const unsigned long long cap = 1ULL << 40;
  unsigned long long v = 0;
  while (is_digit(peek())) {
    const int c = get();
    if (v < cap) v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

void PGN_READER::skip_dollar() {
  skip_ws();
  if (peek() != '$') return;
  get();
  // The glyph number is read like a stream integer (leading white space, an optional sign), but
  // digits are consumed without conversion: its value is discarded anyway.
  skip_ws();
  const int c = peek();
  if (c == '+' || c == '-') get();
  read_digits();
}

void PGN_READER::read_token(TOKEN& t) {
  skip_ws();
  t.m_length = 0;
  // A held digit starts the token; the rest comes straight from the buffer.
  if (m_held != TRAITS::eof()) t.m_text[t.m_length++] = TRAITS::to_char_type(get());
  for (int c = m_buf->sgetc(); c != TRAITS::eof() && !is_ws(c); c = m_buf->snextc()) {
    if (t.m_length == MAX_TEXT) {
      overlong();
      return;
    }
    if (t.m_length < TOKEN::KEPT) t.m_text[t.m_length] = TRAITS::to_char_type(c);
    ++t.m_length;
  }
}

bool PGN_READER::read_tag() {
  skip_ws();
  if (peek() != '[') return false;
  get();
  TOKEN name;
  read_token(name);
  if (m_overlong) return false;
  const bool is_result = name.kept_whole() && name.text() == "Result";
  skip_ws();
  if (peek() != '"') return false;
  get();

  // Only the result's value is used; every other value is consumed and measured without being kept.
  // No byte is held here (a held byte is a digit, and the quote was just consumed), so the value
  // is read straight from the buffer.
  ZK_ASSERT(m_held == TRAITS::eof());
  std::string value;
  for (std::size_t length = 0;; ++length) {
    int c = m_buf->sgetc();
    if (c == TRAITS::eof() || c == '"') break;
    if (length == MAX_TEXT) return overlong();
    if (c == '\\') {
      c = m_buf->snextc();  // the escaped byte, kept as it is
      if (c == TRAITS::eof()) break;
    }
    m_buf->sbumpc();
    if (is_result) value += TRAITS::to_char_type(c);
  }

  // The closing quote must be followed at once by the closing bracket.
  if (peek() != '"') return false;
  get();
  if (peek() != ']') return false;
  get();

  if (is_result) m_result = value == "1-0" ? 1 : value == "0-1" ? -1 : 0;
  return true;
}

bool PGN_READER::read_tag_pairs() {
  bool any = false;
  while (read_tag()) any = true;
  return any;
}

int PGN_READER::apply_move_text(const TOKEN& text) {
  if (!text.kept_whole()) return -1;  // longer than any move or result
  BOARD after;
  const MOVE m = m_board.parse_SAN(text.text(), after);
  if (m.empty()) return is_result_text(text.text()) ? 0 : -1;
  m_moves.push_back(m);
  after.reflect_in_place();
  m_board = after;
  return 1;
}

bool PGN_READER::read_move(unsigned n) {
  // 1. The pair number, right here, followed by ".".
  if (!is_digit(peek())) return false;
  if (read_digits() != n) return false;
  if (peek() != '.') return false;
  get();
  skip_ws();

  // 2.-5. White's move text, its annotation and comment, Black's, and Black's.
  TOKEN white, black;
  read_token(white);
  skip_dollar();
  skip_comment();
  read_token(black);
  skip_dollar();
  skip_comment();
  skip_ws();
  if (m_overlong) return false;

  // 6. A result after Black's move ("1-0", "0-1", "1/2-1/2", "*"). A digit not followed by "-" or
  // "/" is the next pair's number (such as the "1" of 10): it is held back for the next read.
  const int c = peek();
  if (c == '0' || c == '1') {
    get();
    const int d = peek();
    if (d == '-' || d == '/') {
      TOKEN result;
      read_token(result);
    } else {
      m_held = c;
    }
  } else if (c == '*') {
    get();
  }

  // 7. Play the two texts; a result token in place of a move ends the move text cleanly.
  for (const TOKEN* text : {&white, &black}) {
    const int r = apply_move_text(*text);
    if (r == 0) return true;
    if (r < 0) return false;
  }
  return true;
}

bool PGN_READER::read_move_text() {
  bool any = false;
  for (unsigned n = 1; read_move(n); ++n) any = true;
  return any;
}

bool PGN_READER::read_one_game() {
  // A game without a "Result" tag must not inherit the previous game's result.
  m_result = 0;
  m_overlong = false;
  skip_ws();
  if (peek() == TRAITS::eof()) return false;
  const bool tags = read_tag_pairs();
  if (m_overlong) {
    std::cerr << "PGN text longer than " << MAX_TEXT << " bytes: game skipped" << std::endl;
    return false;
  }
  if (!tags) return false;

  m_board = m_start;
  m_moves.clear();

  const bool moves = read_move_text() || !m_moves.empty();
  if (m_overlong) {
    std::cerr << "PGN text longer than " << MAX_TEXT << " bytes: game skipped" << std::endl;
    return false;
  }
  if (moves) return true;
  std::cerr << "corrupted MOVEs" << std::endl;
  return false;
}

bool PGN_READER::skip_corrupted_game() {
  for (;;) {
    const int c = peek();
    if (c == '[') return true;
    if (c == TRAITS::eof()) return false;
    get();
  }
}
