/*
 * Turns a stream of PGN text into one game per call of next, which drives the rest: tag pairs are
 * gathered first, start_position derives the board from them, and read_movetext then resolves each
 * move against that board. The helpers share the stream buffer through peek and get, and get alone
 * advances the line count and the line-start flag. A helper that cannot go on calls fail and
 * returns false, which next turns into BAD_GAME. Skipping the remains of such a game is left to
 * the following call of next.
 */
#include "book/pgn_game_reader.h"

#include <cstdlib>

#include "movegen/make_move.h"
#include "movegen/move_maker.h"

namespace {

using TRAITS = std::istream::traits_type;

// Takes an int so that the end-of-file value can be passed straight from peek; it matches neither
// this test nor is_digit.
bool is_ws(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// Bytes that end a move token besides white space.
bool is_delimiter(int c) {
  return c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';' || c == '$';
}
bool is_result(const std::string& t) { return t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*"; }

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_ws(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && is_ws(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Text from the input as a message shows it: printable ASCII, at most 40 bytes.
std::string shown(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  if (s.size() > 40) out += "...";
  return out;
}

void append_comment(std::string& to, const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return;
  if (!to.empty()) to += ' ';
  to += t;
}

// A piece's move with its whole origin square: L f r [x] f r. The empty move when it is none.
MOVE read_long_san(const BOARD& board, const std::string& san, BOARD& after) {
  const std::size_t n = san.size();
  // Five characters as in "Qa4b3", or six with the capture sign in the middle, as in "Qa4xb3"; a
  // check sign must already be gone.
  if ((n != 5 && n != 6) || (n == 6 && san[3] != 'x')) return MOVE();
  const unsigned piece = BOARD::char_to_piece(san[0]);
  if (piece == NO_PIECE || piece == P || san[0] < 'A' || san[0] > 'Z') return MOVE();
  auto square = [&](char f, char r) {
    if (f < 'a' || f > 'h' || r < '1' || r > '8') return -1;
    // Boards are side-relative, so when m_color is D the written rank is mirrored: "a4" is row 3,
    // square 24, for the other colour, but row 4, square 32, for D.
    const int row = board.m_color == D ? 7 - (r - '1') : r - '1';
    return row * 8 + (f - 'a');
  };
  const int from = square(san[1], san[2]), to = square(san[n - 2], san[n - 1]);
  if (from < 0 || to < 0) return MOVE();
  const MOVE_MAKER legal(board);
  // Only a move from the legal list is accepted, and after is filled only on a match; the caller
  // must not use it when the empty move comes back.
  for (unsigned i = 0; i < legal.m_count; ++i) {
    const MOVE m = legal.move(i);
    if (static_cast<int>(m.from()) == from && static_cast<int>(m.to()) == to && board.get_piece(m.from()) == piece) {
      board.make_move(after, m);
      return m;
    }
  }
  return MOVE();
}

}  // namespace

std::string PGN_GAME::tag(const std::string& name) const {
  // With a repeated tag name the first one read wins.
  for (const PGN_TAG& t : m_tags)
    if (t.m_name == name) return t.m_value;
  return std::string();
}

int PGN_GAME::white_result() const {
  if (m_result == "1-0") return 1;
  if (m_result == "0-1") return -1;
  if (m_result == "1/2-1/2") return 0;
  return -2;
}

PGN_GAME_READER::PGN_GAME_READER(std::istream& in) : m_buf(in.rdbuf()) {}

int PGN_GAME_READER::get() {
  const int c = m_buf->sbumpc();
  if (c == TRAITS::eof()) return c;
  ++m_bytes;
  // Describes the byte that peek will show next, not the one just taken. End of file returns
  // earlier and leaves the counters and this flag alone.
  m_line_start = c == '\n';
  if (c == '\n') ++m_line;
  return c;
}

bool PGN_GAME_READER::fail(const std::string& message, unsigned line) {
  // The first message is kept, so a caller that fails again cannot hide the original cause; next
  // clears it before each game.
  if (m_error.empty()) {
    m_error = message;
    m_error_line = line != 0 ? line : m_line;
  }
  return false;
}

void PGN_GAME_READER::skip_blank() {
  for (;;) {
    const int c = peek();
    if (is_ws(c)) {
      get();
    } else if (c == '%' && m_line_start) {
      // The newline is consumed too, which sets m_line_start again, so several "%" lines in a row
      // are all skipped. Elsewhere in a line "%" is left for the caller.
      while (peek() != TRAITS::eof() && get() != '\n') {
      }
    } else {
      return;
    }
  }
}

void PGN_GAME_READER::resynchronise(bool in_tags) {
  // After a failure inside the tags, each following line that starts with "[" still belongs to the
  // bad game. Consuming that bracket clears m_line_start, so the inner loop moves on to the next
  // line; the first line without one ends this stage.
  if (in_tags) {
    // The rest of the bad game's tag lines first, so that they do not read as a game of their own.
    for (;;) {
      while (!m_line_start && peek() != TRAITS::eof()) get();
      if (peek() != '[') break;
      get();
    }
  }
  for (;;) {
    // The "[" is only peeked at, so the next game still finds its first tag whole.
    const int c = peek();
    if (c == TRAITS::eof() || (c == '[' && m_line_start)) return;
    get();
  }
}

bool PGN_GAME_READER::read_tag(PGN_GAME& game) {
  get();  // "["
  while (is_ws(peek()) && peek() != '\n') get();
  PGN_TAG tag;
  tag.m_line = m_line;
  while (peek() != TRAITS::eof() && !is_ws(peek()) && peek() != '"' && peek() != ']') {
    // Tested before appending, so a name of exactly MAX_TEXT bytes is accepted and the next byte
    // fails.
    if (tag.m_name.size() == MAX_TEXT) return fail("a tag name longer than " + std::to_string(MAX_TEXT) + " bytes");
    tag.m_name += TRAITS::to_char_type(get());
  }
  while (is_ws(peek()) && peek() != '\n') get();
  if (tag.m_name.empty() || peek() != '"') return fail("a tag pair without a quoted value");
  get();
  for (;;) {
    int c = get();
    if (c == TRAITS::eof() || c == '\n') return fail("a tag value without its closing quote");
    if (c == '"') break;
    if (c == '\\') {
      c = get();
      if (c == TRAITS::eof() || c == '\n') return fail("a tag value without its closing quote");
    }
    if (tag.m_value.size() == MAX_TEXT) return fail("a tag value longer than " + std::to_string(MAX_TEXT) + " bytes");
    tag.m_value += TRAITS::to_char_type(c);
  }
  while (is_ws(peek()) && peek() != '\n') get();
  if (peek() != ']') return fail("a tag pair without its closing bracket");
  get();
  if (game.m_tags.size() == MAX_TAGS) return fail("more than " + std::to_string(MAX_TAGS) + " tag pairs");
  game.m_tags.push_back(std::move(tag));
  return true;
}

bool PGN_GAME_READER::read_comment(std::string& text) {
  get();  // "{"
  std::string body;
  for (;;) {
    const int c = get();
    if (c == TRAITS::eof()) return fail("a comment without its closing brace");
    // Braces do not nest: the first closing one ends the comment, whatever was opened inside it.
    // Line breaks within the text are kept.
    if (c == '}') break;
    if (body.size() == MAX_TEXT) return fail("a comment longer than " + std::to_string(MAX_TEXT) + " bytes");
    body += TRAITS::to_char_type(c);
  }
  append_comment(text, body);
  return true;
}

bool PGN_GAME_READER::read_line_comment(std::string& text) {
  get();  // ";"
  std::string body;
  // The newline stays in the stream, for skip_blank to take.
  while (peek() != TRAITS::eof() && peek() != '\n') {
    if (body.size() == MAX_TEXT) return fail("a comment longer than " + std::to_string(MAX_TEXT) + " bytes");
    body += TRAITS::to_char_type(get());
  }
  append_comment(text, body);
  return true;
}

bool PGN_GAME_READER::skip_variation() {
  // The opening line is remembered because a missing parenthesis is noticed only much later,
  // possibly many lines on.
  const unsigned line = m_line;
  // The first byte taken is the opening "(", so depth is at least 1 before any decrement. For
  // "(a(b)c)" it runs 1, 2, 1, 0 and the last step returns.
  std::size_t depth = 0;
  for (;;) {
    const int c = peek();
    // A "[" at the start of a line is taken as the next game's first tag, so an unclosed variation
    // does not swallow the games after it.
    if (c == TRAITS::eof() || (c == '[' && m_line_start)) return fail("a variation without its closing parenthesis", line);
    // Comments are read as a unit so that parentheses inside them do not change the depth.
    if (c == '{') {
      std::string ignored;
      if (!read_comment(ignored)) return false;
      continue;
    }
    get();
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) return true;
  }
}

bool PGN_GAME_READER::start_position(PGN_GAME& game, BOARD& board) {
  unsigned variant_line = 0, fen_line = 0;
  for (const PGN_TAG& t : game.m_tags) {
    if (t.m_name == "Variant") variant_line = t.m_line;
    if (t.m_name == "FEN") fen_line = t.m_line;
  }
  const std::string variant = game.tag("Variant");
  if (!variant.empty() && variant != "Standard" && variant != "standard" && variant != "chess")
    return fail("the variant \"" + shown(variant) + "\", which is not standard chess", variant_line);
  const std::string fen = game.tag("FEN");
  std::string rest;
  if (fen.empty()) {
    board.read_fen(START_FEN, rest);
    game.m_first_move_number = 1;
  } else {
    if (!board.read_fen(fen, rest) || !board.is_valid()) return fail("the FEN \"" + shown(fen) + "\", which is no valid position", fen_line);
    // The move number is the FEN's last field (after the half-move clock); 1 without one.
    const char* p = rest.c_str();
    char* end = nullptr;
    // Defaults for the clock and the move number; n counts the fields really parsed. A rest of "3
    // 17" gives clock 3 and move 17, "3" alone gives clock 3 and move 1, and an empty rest keeps
    // both defaults. Values out of range fall back to the same defaults.
    long numbers[2] = {0, 1};
    int n = 0;
    for (; n < 2; ++n) {
      const long v = std::strtol(p, &end, 10);
      if (end == p) break;
      numbers[n] = v;
      p = end;
    }
    game.m_first_move_number = n == 2 && numbers[1] >= 1 && numbers[1] < 100000 ? static_cast<int>(numbers[1]) : 1;
    game.m_halfmove_clock = n >= 1 && numbers[0] >= 0 && numbers[0] < 1000 ? static_cast<int>(numbers[0]) : 0;
  }
  game.m_start = board;
  return true;
}

bool PGN_GAME_READER::read_movetext(PGN_GAME& game, BOARD& board) {
  for (;;) {
    skip_blank();
    const int c = peek();
    if (c == TRAITS::eof() || c == '[') return true;  // the game ends without a result token
    // Looked up afresh on every pass, since adding a move can relocate the vector's strings. It
    // relies on m_moves and m_comments growing together below.
    std::string& comments = game.m_moves.empty() ? game.m_preamble : game.m_comments.back();
    if (c == '{') {
      if (!read_comment(comments)) return false;
      continue;
    }
    if (c == ';') {
      if (!read_line_comment(comments)) return false;
      continue;
    }
    if (c == '(') {
      if (!skip_variation()) return false;
      continue;
    }
    if (c == ')' || c == '}' || c == ']') {
      get();
      return fail(std::string("a stray \"") + static_cast<char>(c) + "\"");
    }
    if (c == '$') {
      get();
      while (is_digit(peek())) get();
      continue;
    }
    // A token: a move number, a result or a move (possibly all of "12.e4").
    std::string token;
    // All delimiters and white space were dealt with above, so the token gets at least one byte
    // and the loop always advances.
    while (peek() != TRAITS::eof() && !is_ws(peek()) && !is_delimiter(peek())) {
      if (token.size() == 64) return fail("a move text longer than 64 bytes");
      token += TRAITS::to_char_type(get());
    }
    // Must come before the number test, because three of the four results begin with a digit.
    if (is_result(token)) {
      game.m_result = token;
      return true;
    }
    // Strips a move number only when a dot follows: "12.e4" leaves "e4", and "12..." leaves
    // nothing and is passed over. A token such as "0-0" starts with a digit but has no dot after
    // it, so at goes back to 0 and the whole text is tried as a move.
    std::size_t at = 0;
    while (at < token.size() && is_digit(static_cast<unsigned char>(token[at]))) ++at;
    if (at > 0 && at < token.size() && token[at] == '.') {
      while (at < token.size() && token[at] == '.') ++at;
    } else if (at == token.size()) {
      return fail("the number \"" + shown(token) + "\" where a move was expected");
    } else {
      at = 0;
    }
    std::string san = token.substr(at);
    if (san.empty()) continue;
    // Suffixes: annotations and the mate sign.
    while (!san.empty() && (san.back() == '!' || san.back() == '?' || san.back() == '#')) san.pop_back();
    BOARD after;
    MOVE m = san.empty() ? MOVE() : board.parse_SAN(san, after);
    // The long form is tried only after parse_SAN has refused the text. It expects no check sign,
    // so a final "+" is cut off here; "#" went with the suffixes above.
    if (m.empty() && !san.empty()) m = read_long_san(board, san.back() == '+' ? san.substr(0, san.size() - 1) : san, after);
    if (m.empty()) return fail("\"" + shown(token) + "\" is no legal move in its position");
    if (game.m_moves.size() == MAX_PLIES) return fail("more than " + std::to_string(MAX_PLIES) + " moves");
    game.m_moves.push_back(m);
    game.m_comments.emplace_back();
    // Turns the board to the side now to move, the frame in which the next move text is parsed and
    // its MOVE stored.
    after.reflect_in_place();
    board = after;
  }
}

PGN_GAME_READER::STATUS PGN_GAME_READER::next(PGN_GAME& game) {
  // Done now rather than at the failure, so that line() and bytes() still tell where reading
  // stopped until next is called again.
  if (m_resync) {
    resynchronise(m_resync_tags);
    m_resync = false;
  }
  game = PGN_GAME();
  m_error.clear();
  m_error_line = 0;
  // A byte-order mark that some editors put at the start of a UTF-8 file.
  if (m_bytes == 0 && peek() == 0xEF) {
    get();
    if (peek() == 0xBB) get();
    if (peek() == 0xBF) get();
  }
  for (;;) {
    skip_blank();
    const int c = peek();
    if (c == TRAITS::eof()) return END;
    // Stray closing brackets between games are dropped.
    if (c != ']' && c != '}' && c != ')') break;
    get();
  }
  game.m_line = m_line;
  bool ok = true;
  while (ok) {
    skip_blank();
    if (peek() != '[') break;
    ok = read_tag(game);
  }
  // Set before start_position runs: a bad FEN or variant is found after all tags have been
  // consumed, so it counts as a failure outside them.
  m_resync_tags = !ok;
  BOARD board;
  ok = ok && start_position(game, board) && read_movetext(game, board);
  if (!ok) {
    m_resync = true;
    return BAD_GAME;
  }
  if (game.m_result.empty()) {
    // The tag is a fallback for movetext without a result token, and is used only when it is one
    // of the four known results.
    const std::string tag = game.tag("Result");
    game.m_result = is_result(tag) ? tag : "*";
  }
  return GAME;
}
