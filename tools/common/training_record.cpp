/*
 * Converts chess positions with a score, a result and a run number between BOARD, a packed binary
 * record and a text line of FEN, score and result split by bars. Both directions meet in SQUARES,
 * one code per square in real colours. encode_record and record_from_text fill it, pack turns it
 * into bytes, and record_is_valid has the last word, so out may already be overwritten when they
 * return false. The way back runs through unpack and record_fen, whose FEN serves as text output
 * and as decode_record's input to BOARD.
 */
#include "tools/common/training_record.h"

#include <cctype>
#include <cstdlib>

namespace zk_tools {

namespace {

constexpr int KING = 5;
// Indexed by record kind, for writing and for parsing. The order is part of the stored format:
// changing it would give existing records other pieces.
constexpr char KIND_CHARS[] = "pnbrqk";

// The board's piece numbers (K Q R B N P) as record kinds (P N B R Q K).
constexpr int RECORD_KIND[6] = {5, 4, 3, 2, 1, 0};

// A position in real colours, one code a square: -1 empty, else kind | colour << 3.
struct SQUARES {
  // Indexed row * 8 + col, so a1 is 0, h1 is 7 and h8 is 63.
  int m_code[64];
};

// Bytes 0 to 7 hold the occupancy, lowest square first; from byte 8 on follow 4-bit codes in
// ascending square order, two a byte, low half first. With only kings on e1 (code 5) and e8 (code
// 13), bytes 0 and 7 are 0x10 and byte 8 is 0xD5. Callers must have checked the ranges, since the
// casts here cut off silently.
void pack(const SQUARES& s, bool black, int en_passant, int halfmove, int fullmove, int score, int result, int run,
          TRAINING_RECORD& out) {
  // The codes are ORed in below, and record_is_valid wants unused ones to be zero, so old contents
  // must go first.
  std::memset(out.m_bytes, 0, RECORD_BYTES);
  std::uint64_t occ = 0;
  int n = 0;
  for (int sq = 0; sq < 64; ++sq) {
    if (s.m_code[sq] < 0) continue;
    occ |= 1ULL << sq;
    // A piece beyond the 32nd gets no code but keeps its occupancy bit, which makes
    // record_is_valid refuse the record.
    if (n < 32) out.m_bytes[8 + n / 2] |= static_cast<std::uint8_t>(s.m_code[sq] << ((n & 1) * 4));
    ++n;
  }
  for (int i = 0; i < 8; ++i) out.m_bytes[i] = static_cast<std::uint8_t>(occ >> (8 * i));
  // Bit 7 is the side to move and the rest the en passant square: Black to move with e3 (20) gives
  // 0x94.
  out.m_bytes[24] = static_cast<std::uint8_t>((black ? 0x80 : 0) | en_passant);
  out.m_bytes[25] = static_cast<std::uint8_t>(halfmove);
  out.m_bytes[26] = static_cast<std::uint8_t>(fullmove & 0xFF);
  out.m_bytes[27] = static_cast<std::uint8_t>(fullmove >> 8);
  // Going through 16 bits keeps the two's complement form: -2 becomes 0xFFFE, stored as FE, FF.
  const std::uint16_t sc = static_cast<std::uint16_t>(static_cast<std::int16_t>(score));
  out.m_bytes[28] = static_cast<std::uint8_t>(sc & 0xFF);
  out.m_bytes[29] = static_cast<std::uint8_t>(sc >> 8);
  out.m_bytes[30] = static_cast<std::uint8_t>(result);
  out.m_bytes[31] = static_cast<std::uint8_t>(run);
}

void unpack(const TRAINING_RECORD& r, SQUARES& s) {
  for (int& c : s.m_code) c = -1;
  std::uint64_t occ = record_occupancy(r);
  // Clearing the lowest set bit each round visits the squares in the order pack numbered them, so
  // code i lands on the i-th occupied square.
  for (int i = 0; occ && i < 32; ++i, occ &= occ - 1) s.m_code[__builtin_ctzll(occ)] = record_nibble(r, i);
}

// Exact comparison works because all three values are exact in binary; anything else, NaN
// included, yields -1, which encode_record refuses.
int result_code(double result) {
  if (result == 1.0) return 2;
  if (result == 0.5) return 1;
  if (result == 0.0) return 0;
  return -1;
}

std::string square_name(int sq) {
  std::string s;
  s += static_cast<char>('a' + (sq & 7));
  s += static_cast<char>('1' + (sq >> 3));
  return s;
}

// The six-field FEN of a valid record, without a trailing space.
std::string record_fen(const TRAINING_RECORD& r) {
  SQUARES s;
  unpack(r, s);
  std::string fen;
  for (int row = 7; row >= 0; --row) {
    int empty = 0;
    for (int col = 0; col < 8; ++col) {
      const int code = s.m_code[row * 8 + col];
      if (code < 0) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      // A rook that may castle has its own kind but is printed as a plain rook; the right itself
      // appears in the castling field.
      const int kind = (code & 7) == RECORD_CASTLING_ROOK ? 3 : code & 7;
      const char c = KIND_CHARS[kind];
      fen += (code & 8) ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (row > 0) fen += '/';
  }
  fen += record_black_to_move(r) ? " b " : " w ";
  std::string rights;
  for (int colour = 0; colour < 2; ++colour) {
    const int first = colour ? 56 : 0;
    // K and Q are written only with the king on the e-file and the marked rook in the corner.
    // Otherwise the rook's file letter is used: king on b1 with marked rooks on a1 and h1 gives
    // "AH".
    const bool king_home = s.m_code[first + 4] == (KING | colour << 3);
    const int castle = RECORD_CASTLING_ROOK | colour << 3;
    auto letter = [&](char c) { return colour ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    if (king_home && s.m_code[first + 7] == castle) rights += letter('k');
    if (king_home && s.m_code[first] == castle) rights += letter('q');
    for (int col = 0; col < 8; ++col) {
      if (s.m_code[first + col] != castle) continue;
      // These corner rooks were already written as k or q above.
      if (king_home && (col == 0 || col == 7)) continue;
      rights += letter(static_cast<char>('a' + col));
    }
  }
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  const int ep = record_en_passant(r);
  fen += ep == RECORD_NO_EN_PASSANT ? "-" : square_name(ep);
  fen += ' ' + std::to_string(record_halfmove(r)) + ' ' + std::to_string(record_fullmove(r));
  return fen;
}

// Reads a non-negative decimal number at text[i], advancing i; false when none or above limit.
bool read_number(const std::string& text, std::size_t& i, long long limit, long long& value) {
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i++] - '0');
    // Checking after each digit keeps value near limit, so a long run of digits cannot overflow.
    // On failure i may stand in the middle of the number.
    if (value > limit) return false;
  }
  return true;
}

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  const std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

bool record_is_valid(const TRAINING_RECORD& r) {
  const std::uint64_t occ = record_occupancy(r);
  const int count = __builtin_popcountll(occ);
  if (count > 32) return false;
  // Codes past the last piece must be zero, so leftover data there cannot pass unnoticed.
  for (int i = count; i < 32; ++i)
    if (record_nibble(r, i) != 0) return false;
  if (r.m_bytes[30] > 2) return false;
  int kings[2] = {0, 0};
  std::uint64_t rest = occ;
  for (int i = 0; rest; ++i, rest &= rest - 1) {
    const int sq = __builtin_ctzll(rest), code = record_nibble(r, i), kind = code & 7, colour = code >> 3;
    if (kind > RECORD_CASTLING_ROOK) return false;
    if (kind == KING) ++kings[colour];
    // A castling rook must stand on its own side's first rank, row 0 for White and row 7 for
    // Black.
    if (kind == RECORD_CASTLING_ROOK && (sq >> 3) != (colour ? 7 : 0)) return false;
  }
  if (kings[0] != 1 || kings[1] != 1) return false;
  const int ep = record_en_passant(r);
  if (ep != RECORD_NO_EN_PASSANT) {
    if (ep > 63) return false;
    // The square lies behind a pawn that just moved two steps: row 2 when Black is to move, row 5
    // when White is.
    if ((ep >> 3) != (record_black_to_move(r) ? 2 : 5)) return false;
    if (occ & (1ULL << ep)) return false;
  }
  return true;
}

bool encode_record(const BOARD& b, int score_white, double result_white, int run, int fullmove, int halfmove,
                   TRAINING_RECORD& out) {
  const int result = result_code(result_white);
  // These limits are the widths of the record's fields. Only a large halfmove is let through, to
  // be capped at 255 below.
  if (score_white < -32768 || score_white > 32767 || result < 0 || run < 0 || run > 255 || fullmove < 1 ||
      fullmove > 65535 || halfmove < 0)
    return false;
  const bool black = b.m_color == D;
  BOARD real = b;
  if (black) real.reflect_in_place();  // now side L is White
  SQUARES s;
  for (int sq = 0; sq < 64; ++sq) {
    const POS pos(sq);
    if (!real.get_occupied(pos)) {
      s.m_code[sq] = -1;
      continue;
    }
    const int colour = real.ally_bb()[pos] ? 0 : 1;
    s.m_code[sq] = RECORD_KIND[real.get_piece(pos)] | colour << 3;
  }
  // Each right marks its own rook (White's rights are the ally's of the board seen from White).
  for (unsigned i = 0; i < 4; ++i)
    if ((real.m_castling >> i) & 1u)
      s.m_code[real.castling_rook(i).m_index] = RECORD_CASTLING_ROOK | (i >= 2 ? 8 : 0);
  // Built from b, whose side to move is still unreflected: column 4 with Black to move gives 16 +
  // 4 = 20, e3.
  const int ep = b.m_en_passant ? (black ? 16 : 40) + static_cast<int>(b.m_en_passant_col) : RECORD_NO_EN_PASSANT;
  pack(s, black, ep, halfmove > 255 ? 255 : halfmove, fullmove, score_white, result, run, out);
  return record_is_valid(out);
}

// Both counter pointers may be null, and they are written only on success.
bool decode_record(const TRAINING_RECORD& r, BOARD& out, int* fullmove, int* halfmove) {
  if (!record_is_valid(r)) return false;
  std::string rest;
  if (!out.read_fen(record_fen(r) + " ", rest, true) || !out.is_valid()) return false;
  if (fullmove) *fullmove = record_fullmove(r);
  if (halfmove) *halfmove = record_halfmove(r);
  return true;
}

std::string record_to_text(const TRAINING_RECORD& r) {
  static const char* const RESULTS[3] = {"0.0", "0.5", "1.0"};
  // The guard keeps a result byte above 2 from indexing past RESULTS; it prints as 0.5.
  return record_fen(r) + " | " + std::to_string(record_score(r)) + " | " + RESULTS[r.m_bytes[30] > 2 ? 1 : r.m_bytes[30]];
}

// The text carries no run number, so the caller supplies it. The line must have exactly two bars.
bool record_from_text(const std::string& line, int run, TRAINING_RECORD& out) {
  if (run < 0 || run > 255) return false;
  const std::size_t bar1 = line.find('|');
  if (bar1 == std::string::npos) return false;
  const std::size_t bar2 = line.find('|', bar1 + 1);
  if (bar2 == std::string::npos || line.find('|', bar2 + 1) != std::string::npos) return false;
  const std::string fen = trim(line.substr(0, bar1)), score_text = trim(line.substr(bar1 + 1, bar2 - bar1 - 1)),
                    result_text = trim(line.substr(bar2 + 1));

  // Score and result.
  std::size_t i = 0;
  const bool negative = !score_text.empty() && score_text[0] == '-';
  if (negative || (!score_text.empty() && score_text[0] == '+')) i = 1;
  long long score = 0;
  // The limit is one above the largest positive score so that -32768 can be read; +32768 is
  // refused after the sign is applied.
  if (!read_number(score_text, i, 32768, score) || i != score_text.size()) return false;
  if (negative) score = -score;
  if (score > 32767) return false;
  int result;
  if (result_text == "1.0" || result_text == "1" || result_text == "1-0") result = 2;
  else if (result_text == "0.5" || result_text == "1/2-1/2") result = 1;
  else if (result_text == "0.0" || result_text == "0" || result_text == "0-1") result = 0;
  else return false;

  // Placement, rank 8 first.
  SQUARES s;
  for (int& c : s.m_code) c = -1;
  i = 0;
  for (int row = 7; row >= 0; --row) {
    int col = 0;
    while (col < 8) {
      if (i >= fen.size()) return false;
      const char c = fen[i++];
      if (c >= '1' && c <= '8') {
        col += c - '0';
        continue;
      }
      const char* k = std::strchr(KIND_CHARS, std::tolower(static_cast<unsigned char>(c)));
      // strchr also matches the terminating zero, so a zero character in the text needs the second
      // test.
      if (!k || !*k) return false;
      s.m_code[row * 8 + col] = static_cast<int>(k - KIND_CHARS) | (std::islower(static_cast<unsigned char>(c)) ? 8 : 0);
      ++col;
    }
    // A digit can overshoot the row: "72" ends at column 9 and is refused here.
    if (col != 8) return false;
    if (row > 0 && (i >= fen.size() || fen[i++] != '/')) return false;
  }
  auto spaces = [&]() {
    const std::size_t start = i;
    while (i < fen.size() && (fen[i] == ' ' || fen[i] == '\t')) ++i;
    return i > start;
  };

  // Side to move.
  if (!spaces() || i >= fen.size() || (fen[i] != 'w' && fen[i] != 'b')) return false;
  const bool black = fen[i++] == 'b';

  // Castling: '-' or letters; K/Q the outermost rook on that side of the king, a-h/A-H by file.
  if (!spaces() || i >= fen.size()) return false;
  if (fen[i] == '-') {
    ++i;
  } else {
    const std::size_t start = i;
    for (; i < fen.size() && fen[i] != ' ' && fen[i] != '\t'; ++i) {
      const char c = fen[i];
      const int colour = std::islower(static_cast<unsigned char>(c)) ? 1 : 0;
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const int first = colour ? 56 : 0, rook = 3 | colour << 3, king = KING | colour << 3;
      const int marked = RECORD_CASTLING_ROOK | colour << 3;
      // Accepting a marked rook makes a repeated right harmless, as in "KH" with the rook on h1.
      auto is_rook = [&](int code) { return code == rook || code == marked; };
      int target = -1;
      if (lower == 'k' || lower == 'q') {
        int king_col = -1;
        for (int col = 0; col < 8; ++col)
          if (s.m_code[first + col] == king) king_col = col;
        if (king_col < 0) return false;
        if (lower == 'k') {
          // Scanning inward from the edge finds the outermost rook: with the king on f1 and rooks
          // on g1 and h1, K marks h1.
          for (int col = 7; col > king_col && target < 0; --col)
            if (is_rook(s.m_code[first + col])) target = first + col;
        } else {
          for (int col = 0; col < king_col && target < 0; ++col)
            if (is_rook(s.m_code[first + col])) target = first + col;
        }
      } else if (lower >= 'a' && lower <= 'h') {
        target = first + (lower - 'a');
      } else {
        return false;
      }
      // The square must hold a rook of that colour (or one already marked).
      if (target < 0) return false;
      if (!is_rook(s.m_code[target])) return false;
      s.m_code[target] = marked;
    }
    if (i == start) return false;
  }

  // En passant.
  if (!spaces() || i >= fen.size()) return false;
  int ep = RECORD_NO_EN_PASSANT;
  if (fen[i] == '-') {
    ++i;
  } else {
    if (i + 1 >= fen.size() || fen[i] < 'a' || fen[i] > 'h' || fen[i + 1] < '1' || fen[i + 1] > '8') return false;
    // Only the shape is checked here; "e4" becomes 28 and is refused by record_is_valid for its
    // rank.
    ep = (fen[i + 1] - '1') * 8 + (fen[i] - 'a');
    i += 2;
  }

  // Clocks, optional.
  long long halfmove = 0, fullmove = 1;
  // Either both counters are present or neither; fen is trimmed, so any remaining text must be the
  // counters.
  if (i < fen.size()) {
    if (!spaces() || !read_number(fen, i, 1000000, halfmove) || !spaces() || !read_number(fen, i, 65535, fullmove))
      return false;
  }
  if (i != fen.size()) return false;

  int pieces = 0;
  for (int c : s.m_code) pieces += c >= 0;
  if (pieces > 32) return false;
  pack(s, black, ep, halfmove > 255 ? 255 : static_cast<int>(halfmove), static_cast<int>(fullmove),
       static_cast<int>(score), result, run, out);
  return record_is_valid(out);
}

}  // namespace zk_tools
