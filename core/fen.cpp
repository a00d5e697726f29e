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

bool BOARD::read_fen(const std::string& text, std::string& rest, bool chess960) {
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

  // Castling rights: '-' or a run of K, Q, k, q and column letters ended by white space; resolved
  // against the placement below.
  while (i < n && is_space(text[i])) ++i;
  if (i >= n) return false;
  std::size_t rights_at = i, rights_end = i;
  if (text[i] == '-') {
    ++i;
    if (i < n && !is_space(text[i])) return false;
  } else {
    for (; i < n; ++i) {
      const char c = text[i];
      if (!(c == 'K' || c == 'Q' || c == 'k' || c == 'q' || (c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h'))) break;
    }
    rights_end = i;
    if (i == rights_at || i >= n || !is_space(text[i])) return false;
  }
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
  // orientation (white is still the ally): a right needs its king on its first row and its rook on
  // that row, on the right's side of the king (K and Q: the outermost rook there; a letter: the
  // rook of that column); an en passant file needs the pawn that just advanced two squares and an
  // empty square behind it.
  for (std::size_t r = rights_at; r < rights_end; ++r) {
    const char c = text[r];
    const bool white = c >= 'A' && c <= 'Z';
    const unsigned side = white ? L : D;
    const int row = white ? 0 : 7;
    const bb_t row_bb = 0xFFULL << (8 * row);
    const bb_t kings = m_side_bb[side].m_bb & m_piece_bb[K].m_bb & row_bb;
    if (!kings) return false;
    const int king_col = static_cast<int>(lsb_index(kings) & 7u);
    const unsigned rooks = static_cast<unsigned>((m_side_bb[side].m_bb & m_piece_bb[R].m_bb & row_bb) >> (8 * row));
    int col;
    if (c == 'K' || c == 'k') {
      const unsigned beyond = rooks & ~((2u << king_col) - 1u);
      if (!beyond) return false;
      col = static_cast<int>(msb_index(beyond));
    } else if (c == 'Q' || c == 'q') {
      const unsigned below = rooks & ((1u << king_col) - 1u);
      if (!below) return false;
      col = static_cast<int>(lsb_index(below));
    } else {
      col = (white ? c - 'A' : c - 'a');
      if (col == king_col || !((rooks >> col) & 1u)) return false;
    }
    const bool king_side = col > king_col;
    if (!chess960 && (king_col != 4 || col != (king_side ? 7 : 0))) return false;
    const unsigned right = (white ? 0u : 2u) + (king_side ? 0u : 1u);
    if ((m_castling >> right & 1u) && castling_rook(right).col() != col) return false;  // two rooks for one right
    set_castling_right(right, static_cast<unsigned>(col));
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

std::string BOARD::fen(CASTLING_FIELD form) const {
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
  // b sees the position from white's side: rights 0 and 1 are white's, 2 and 3 black's.
  std::string rights;
  for (unsigned r = 0; r < 4; ++r) {
    if (!(b.m_castling >> r & 1u)) continue;
    const bool white = r < 2, king_side = (r & 1u) == 0;
    const int row = white ? 0 : 7;
    const int col = b.castling_rook(r).col();
    const unsigned rooks =
        static_cast<unsigned>((b.m_side_bb[white ? L : D].m_bb & b.m_piece_bb[R].m_bb) >> (8 * row)) & 0xFFu;
    const unsigned beyond = king_side ? rooks & ~((2u << col) - 1u) : rooks & ((1u << col) - 1u);
    char c;
    if (form == CASTLING_FIELD::X_FEN && !beyond) c = king_side ? 'K' : 'Q';
    else c = static_cast<char>('A' + col);
    rights += white ? c : static_cast<char>(c - 'A' + 'a');
  }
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
