// FEN reading and writing. FEN text is always in real orientation (rank 8 first, white in
// capitals); the board is stored from the side to move's view, so a position with black to move is
// mirrored after reading and before writing.
#include <cctype>
#include <iostream>

#include "core/board.h"
#include "core/constant_table.h"

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::int32_t raw_material(const BOARD& b) {
  std::int32_t res = 0;
  for (unsigned p = Q; p <= P; ++p)
    res += SCORE::piece_score_arr[p] *
           (static_cast<std::int32_t>(b.ally_piece_bb(p).popcnt()) - static_cast<std::int32_t>(b.enemy_piece_bb(p).popcnt()));
  return res;
}

}  // namespace

bool BOARD::read_fen(const std::string& text, std::string& rest) {
  clear();
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Writes what follows the offending character at i - 1 to standard error.
  auto complain = [&]() { std::cerr << text.substr(i); };

  // Placement, rank 8 first.
  for (int row = 7; row >= 0; --row) {
    int col = 0;
    while (col <= 7) {
      if (i >= n) return false;
      const char c = text[i++];
      if (c >= '1' && c <= '8') {
        col += c - '0';
      } else if (char_to_piece(c) != NO_PIECE) {
        set_piece(POS(row, col), char_to_piece(c), char_to_color(c) == L ? L : D);
        col += 1;
      } else {
        complain();
        return false;
      }
    }
    if (col != 8) {
      complain();
      return false;
    }
    if (row > 0) {
      if (i >= n) return false;
      if (text[i++] != '/') {
        complain();
        return false;
      }
    }
  }

  // Side to move.
  while (i < n && is_space(text[i])) ++i;
  if (i >= n) return false;
  const char side = text[i++];
  if (side != 'w' && side != 'b') {
    complain();
    return false;
  }

  // Castling rights: '-' or a run of K, Q, k, q ended by white space.
  while (i < n && is_space(text[i])) ++i;
  if (i >= n) return false;
  unsigned castling = 0;
  if (text[i] == '-') {
    ++i;
    if (i < n && !is_space(text[i])) return false;
  } else {
    const std::size_t start = i;
    for (; i < n; ++i) {
      const char c = text[i];
      if (c == 'K') castling |= 1u;
      else if (c == 'Q') castling |= 2u;
      else if (c == 'k') castling |= 4u;
      else if (c == 'q') castling |= 8u;
      else break;
    }
    if (i == start || i >= n || !is_space(text[i])) return false;
  }
  m_castling = castling;

  // En passant: '-' or a file letter and a rank digit; the rank is tested but not stored.
  while (i < n && is_space(text[i])) ++i;
  if (i >= n) return false;
  if (text[i] == '-') {
    ++i;
  } else {
    if (i + 1 >= n) return false;
    const char file = text[i], rank = text[i + 1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
    m_en_passant = 1;
    m_en_passant_col = static_cast<unsigned>(file - 'a');
    i += 2;
  }

  // Rights and en passant fields the move generator could not honour are refused here, in real
  // orientation: a right needs its king at home and its rook in the corner; an en passant file needs
  // the pawn that just advanced two squares and an empty square behind it.
  struct RIGHT { unsigned bit, side, king, rook; };
  static const RIGHT rights[4] = {{1u, L, E1, H1}, {2u, L, E1, A1}, {4u, D, E8, H8}, {8u, D, E8, A8}};
  for (const RIGHT& r : rights) {
    if (!(castling & r.bit)) continue;
    const BB own = m_side_bb[r.side];
    if (!(own[POS(r.king)] && m_piece_bb[K][POS(r.king)])) return false;
    if (!(own[POS(r.rook)] && m_piece_bb[R][POS(r.rook)])) return false;
  }
  if (m_en_passant) {
    const int pawn_row = side == 'w' ? 4 : 3, behind_row = side == 'w' ? 5 : 2;
    const unsigned pawn_side = side == 'w' ? D : L;
    const POS pawn_pos(pawn_row, static_cast<int>(m_en_passant_col));
    const POS behind(behind_row, static_cast<int>(m_en_passant_col));
    if (!(m_side_bb[pawn_side][pawn_pos] && m_piece_bb[P][pawn_pos])) return false;
    if (get_occupied(behind)) return false;
  }

  // Material that cannot be represented is refused rather than asserted.
  const std::int32_t material = raw_material(*this);
  if (!(material < SCORE::MAX && material > SCORE::MIN)) return false;
  m_material = eval_material();
  ZK_ASSERT(m_material < SCORE::MAX && m_material > SCORE::MIN);

  if (side == 'b') reflect_in_place();

  while (i < n && is_space(text[i])) ++i;
  rest = text.substr(i);
  return true;
}

std::string BOARD::fen() const {
  BOARD b = *this;
  if (b.m_color == D) b.reflect_in_place();
  std::string s;
  for (int row = 7; row >= 0; --row) {
    int empty = 0;
    for (int col = 0; col < 8; ++col) {
      const POS pos(row, col);
      if (!b.get_occupied(pos)) {
        ++empty;
        continue;
      }
      if (empty) s += static_cast<char>('0' + empty);
      empty = 0;
      s += piece_to_char(b.get_piece(pos), b.ally_bb()[pos] ? L : D);
    }
    if (empty) s += static_cast<char>('0' + empty);
    if (row > 0) s += '/';
  }
  s += m_color == L ? " w " : " b ";
  // With black to move, white's rights are the enemy bits 2 and 3.
  const unsigned white = m_color == L ? (m_castling & 3u) : (m_castling >> 2);
  const unsigned black = m_color == L ? (m_castling >> 2) : (m_castling & 3u);
  std::string rights;
  if (white & 1u) rights += 'K';
  if (white & 2u) rights += 'Q';
  if (black & 1u) rights += 'k';
  if (black & 2u) rights += 'q';
  s += rights.empty() ? "-" : rights;
  s += ' ';
  if (!m_en_passant) {
    s += '-';
  } else {
    s += static_cast<char>('a' + m_en_passant_col);
    s += m_color == L ? '6' : '3';
  }
  s += ' ';
  return s;
}
