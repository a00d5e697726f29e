// Reading standard algebraic notation (SAN): BOARD::parse_SAN.
//
// The token is never analysed on its own. The legal moves of the position are walked in generation
// order (the MOVE_MAKER order) and the first one the token describes is returned, so a token that
// fits several moves gives the first of them and ambiguity is never reported. Anything malformed,
// illegal or unmatched gives the empty move; no character of the token is trusted, every index is
// guarded and a square named off the board matches nothing.
//
// Every form names the moving kind and the target square, and generation lists the moves of one
// kind onto one square by increasing origin. So only those moves are looked at, computed with the
// generator's own reach tables in that order, and only the ones the token fits are made to test
// their legality: the first legal one is the first fitting move of the whole legal list.
//
// Accepted forms, after one trailing '+' is dropped (a second '+', '#', '!' or '?' stay and make the
// token unmatchable) and an "=N"/"=Q"/"=B"/"=R" promotion suffix is taken off:
//   castling   "O-O" "o-o" "0-0", "O-O-O" "o-o-o" "0-0-0"
//   pieces     Ls, Lxs, Lds, Ldxs  (L one of K Q R B N, d a file letter or a rank digit of the origin;
//              the 'x' is not compared with the board, a promotion suffix is ignored)
//   pawns      fr (advance on file f), fxs (the pawn of file f captures on s, en passant included)
// Ranks in the token are real ranks; they are mirrored into the side-relative frame when black is
// to move. Files never change.

#include <string_view>

#include "core/board.h"
#include "movegen/gen_moves.h"
#include "movegen/make_move.h"

namespace {

// Column of a file letter, or -1 for any other character.
int file_col(char ch) { return ch >= 'a' && ch <= 'h' ? ch - 'a' : -1; }

// Side-relative row of a real rank digit, or -1 for any other character.
int rank_row(char ch, bool black_to_move) {
  if (ch < '1' || ch > '8') return -1;
  const int row = ch - '1';
  return black_to_move ? 7 - row : row;
}

// "O-O", "o-o", "0-0" (one letter throughout); with two more characters the queen side's.
bool is_castling(std::string_view t, bool queen_side) {
  const char c = t[0];
  if (c != 'O' && c != 'o' && c != '0') return false;
  const std::size_t n = queen_side ? 5 : 3;
  if (t.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (t[i] != (i % 2 ? '-' : c)) return false;
  return true;
}

// A piece move (the token's first character is the piece's letter): Ls, Lxs, Lds, Ldxs. The
// target square must already have been matched; true when the disambiguator, if any, fits.
bool fits_origin(std::string_view t, MOVE m, bool black) {
  const std::size_t n = t.size();
  const bool has_disambiguator = n == 5 || (n == 4 && t[1] != 'x');
  if (!has_disambiguator) return true;
  const char d = t[1];
  const int row = rank_row(d, black);
  if (row >= 0) return m.from().row() == row;
  const int col = file_col(d);
  if (col >= 0) return m.from().col() == col;
  return false;  // a disambiguator of any other character matches nothing
}

// The piece kind of a letter, or NO_PIECE.
unsigned letter_piece(char ch) {
  switch (ch) {
    case 'K': return K;
    case 'Q': return Q;
    case 'R': return R;
    case 'B': return B;
    case 'N': return N;
    default: return NO_PIECE;
  }
}

// The square named by a file letter and a real rank digit, or -1.
int square_of(char file, char rank, bool black) {
  const int col = file_col(file), row = rank_row(rank, black);
  return col < 0 || row < 0 ? -1 : row * 8 + col;
}

// Makes m into after and tells whether it is legal.
bool is_legal_here(const BOARD& b, MOVE m, BOARD& after) {
  b.make_move(after, m);
  return !after.king_attacked();
}

}  // namespace

MOVE BOARD::parse_SAN(std::string_view token) const {
  BOARD after;
  return parse_SAN(token, after);
}

MOVE BOARD::parse_SAN(std::string_view token, BOARD& after) const {
  std::string_view t = token;
  if (t.size() > 1 && t.back() == '+') t.remove_suffix(1);

  unsigned promotion = 0;
  if (t.size() > 2 && t[t.size() - 2] == '=') {
    switch (t.back()) {
      case 'N': promotion = N; break;
      case 'Q': promotion = Q; break;
      case 'B': promotion = B; break;
      case 'R': promotion = R; break;
      default: return MOVE();
    }
    t.remove_suffix(2);
  }
  if (t.size() < 2) return MOVE();

  const bool black = m_color == D;
  const bb_t ally = m_side_bb[L].m_bb, enemy = m_side_bb[D].m_bb, occ = ally | enemy;
  const bool king_side = is_castling(t, false);
  if (king_side || is_castling(t, true)) {
    // The king's castling move onto G1 or C1, wherever the king and the rook stand (Chess960).
    const unsigned to = king_side ? G1 : C1;
    if (!(gen_castling().m_bb >> to & 1u)) return MOVE();
    const MOVE m = MOVE::castling(POS(lsb_index(ally & m_piece_bb[K].m_bb)), POS(to));
    return is_legal_here(*this, m, after) ? m : MOVE();
  }

  const std::size_t n = t.size();
  const unsigned piece = letter_piece(t[0]);
  if (piece != NO_PIECE) {
    // Ls, Lxs, Lds, Ldxs (a promotion suffix was ignored).
    if (n < 3 || n > 5 || (n == 5 && t[2] != 'x')) return MOVE();
    const int to = square_of(t[n - 2], t[n - 1], black);
    if (to < 0 || (ally >> to & 1u)) return MOVE();
    // The pieces of the kind that reach the target (every reach is symmetric, the king's castling
    // target aside).
    const bb_t own = ally & m_piece_bb[piece].m_bb;
    bb_t origins;
    switch (piece) {
      case N: origins = own & TABLE.knight_bb[to].m_bb; break;
      case B: origins = own & zk_attacks::bishop_reach(to, occ); break;
      case R: origins = own & zk_attacks::rook_reach(to, occ); break;
      case Q: origins = own & (zk_attacks::bishop_reach(to, occ) | zk_attacks::rook_reach(to, occ)); break;
      default: {
        if (!own) return MOVE();
        const unsigned k = lsb_index(own);
        if (TABLE.king_bb[k].m_bb >> to & 1u) {
          origins = own;
          break;
        }
        // A king's move onto a castling target it cannot step to (Kg1 from e1) is castling.
        if (!(gen_castling().m_bb >> to & 1u)) return MOVE();
        const MOVE m = MOVE::castling(POS(k), POS(to));
        return fits_origin(t, m, black) && is_legal_here(*this, m, after) ? m : MOVE();
      }
    }
    for (; origins; origins &= origins - 1) {
      const MOVE m(POS(lsb_index(origins)), POS(to));
      if (fits_origin(t, m, black) && is_legal_here(*this, m, after)) return m;
    }
    return MOVE();
  }

  // Pawns: fr (an advance on file f) or fxs (any move of a pawn of file f onto s).
  std::size_t at;
  if (n == 2) {
    at = 0;
  } else if (n == 4 && t[1] == 'x') {
    at = 2;
  } else {
    return MOVE();
  }
  const int from_col = file_col(t[0]);
  const int to = square_of(t[at], t[at + 1], black);
  if (from_col < 0 || to < 0) return MOVE();
  const bb_t to_bit = 1ULL << to;
  // The pawns of the file that generation moves, by increasing origin: their targets as the
  // generator computes them; a pawn on the last row but one moves only with a promotion.
  const bb_t movers = ally & m_piece_bb[P].m_bb & (TABLE.non_promo_rows_bb.m_bb | TABLE.promo_row_bb.m_bb);
  for (bb_t set = movers & (0x0101010101010101ULL << from_col); set; set &= set - 1) {
    const unsigned f = lsb_index(set);
    bb_t targets = (enemy & TABLE.pawn_capture_bb[f].m_bb) | (TABLE.pawn_push_bb[f].m_bb & ~occ);
    if ((f >> 3) == 1 && (occ >> (f + 8) & 1u)) targets &= ~(1ULL << (f + 16));
    if (!(targets & to_bit)) continue;
    const bool promoting = (TABLE.promo_row_bb.m_bb >> f & 1u) != 0;
    if (promoting != (promotion != 0)) continue;
    const MOVE m(POS(f), POS(to), promotion);
    if (is_legal_here(*this, m, after)) return m;
  }
  // En passant, listed after every other pawn move.
  if (m_en_passant && promotion == 0 && to == 40 + static_cast<int>(m_en_passant_col)) {
    const int c = static_cast<int>(m_en_passant_col);
    if ((from_col == c + 1 || from_col == c - 1) && (movers >> (32 + from_col) & 1u)) {
      const MOVE m(POS(32 + from_col), POS(to));
      if (is_legal_here(*this, m, after)) return m;
    }
  }
  return MOVE();
}
