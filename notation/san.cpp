// Reading standard algebraic notation (SAN): BOARD::parse_SAN.
//
// The token is never analysed on its own. The legal moves of the position are walked in generation
// order (the MOVE_MAKER order) and the first one the token describes is returned, so a token that
// fits several moves gives the first of them and ambiguity is never reported. Anything malformed,
// illegal or unmatched gives the empty move; no character of the token is trusted, every index is
// guarded and a square named off the board matches nothing.
//
// Every token form names its target square, so only the pseudo-legal moves onto that square are
// generated (gen_moves with that square as its target mask, which keeps the order and adds every
// promotion and en passant capture), and only a move the token fits is made to test its legality.
// Walking these in order and skipping the illegal ones gives the same move as walking the whole
// legal list: the moves left out cannot fit the token.
//
// Accepted forms, after one trailing '+' is dropped (a second '+', '#', '!' or '?' stay and make the
// token unmatchable) and an "=N"/"=Q"/"=B"/"=R" promotion suffix is taken off:
//   castling   "O-O" "o-o" "0-0", "O-O-O" "o-o-o" "0-0-0"
//   pieces     Ls, Lxs, Lds, Ldxs  (L one of K Q R B N, d a file letter or a rank digit of the origin;
//              the 'x' is not compared with the board, a promotion suffix is ignored)
//   pawns      fr (advance on file f), fxs (the pawn of file f captures on s, en passant included)
// Ranks in the token are real ranks; they are mirrored into the side-relative frame when black is
// to move. Files never change.

#include <string>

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

char piece_letter(unsigned piece) {
  switch (piece) {
    case K: return 'K';
    case Q: return 'Q';
    case R: return 'R';
    case B: return 'B';
    case N: return 'N';
    default: return '\0';  // pawns have no letter (never asked for)
  }
}

bool is_king_side_castling(const std::string& t) { return t == "O-O" || t == "o-o" || t == "0-0"; }
bool is_queen_side_castling(const std::string& t) { return t == "O-O-O" || t == "o-o-o" || t == "0-0-0"; }

// Outcome of matching the token against one legal move.
enum class FIT { NO, YES, NEVER };  // NEVER: the token is malformed, no move can fit it

// A piece move (the token's first character is the piece's letter): Ls, Lxs, Lds, Ldxs.
FIT fit_piece_move(const std::string& t, MOVE m, bool black) {
  const std::size_t n = t.size();
  if (n < 3 || n > 5) return FIT::NEVER;
  if (n == 5 && t[2] != 'x') return FIT::NEVER;
  const int to_col = file_col(t[n - 2]);
  const int to_row = rank_row(t[n - 1], black);
  if (to_col < 0 || to_row < 0) return FIT::NEVER;
  if (m.to() != POS(to_row, to_col)) return FIT::NO;
  const bool has_disambiguator = n == 5 || (n == 4 && t[1] != 'x');
  if (!has_disambiguator) return FIT::YES;
  const char d = t[1];
  const int row = rank_row(d, black);
  if (row >= 0) return m.from().row() == row ? FIT::YES : FIT::NO;
  const int col = file_col(d);
  if (col >= 0) return m.from().col() == col ? FIT::YES : FIT::NO;
  return FIT::NO;  // a disambiguator of any other character matches nothing
}

// A pawn move: fr or fxs, with the requested promotion.
FIT fit_pawn_move(const std::string& t, MOVE m, bool black, unsigned promotion) {
  std::size_t target_at;
  if (t.size() == 2) {
    target_at = 0;
  } else if (t.size() == 4 && t[1] == 'x') {
    target_at = 2;
  } else {
    return FIT::NEVER;
  }
  const int from_col = file_col(t[0]);
  const int to_col = file_col(t[target_at]);
  const int to_row = rank_row(t[target_at + 1], black);
  if (from_col < 0 || to_col < 0 || to_row < 0) return FIT::NO;  // off the board: matches nothing
  return m.to() == POS(to_row, to_col) && m.from().col() == from_col && m.promotion() == promotion
             ? FIT::YES
             : FIT::NO;
}

// gen_moves keeps the moves onto m_target, every promotion and every en passant capture.
struct GEN_MOVE_ACTION_STORE_ONTO {
  MOVE m_moves[MAX_MOVES];
  bb_t m_target;
  static constexpr bool captures_and_promo = false;
  bb_t target_mask() const { return m_target; }
};

// The target square a token names (castling: the king's), or -1 when the token has no form that
// any move can fit.
int target_square(const std::string& t, bool black, bool king_side, bool queen_side) {
  if (king_side) return G1;
  if (queen_side) return C1;
  const std::size_t n = t.size();
  std::size_t at;
  if (t[0] == 'K' || t[0] == 'Q' || t[0] == 'R' || t[0] == 'B' || t[0] == 'N') {
    if (n < 3 || n > 5) return -1;
    at = n - 2;
  } else if (n == 2) {
    at = 0;
  } else if (n == 4 && t[1] == 'x') {
    at = 2;
  } else {
    return -1;
  }
  const int col = file_col(t[at]);
  const int row = rank_row(t[at + 1], black);
  return col < 0 || row < 0 ? -1 : row * 8 + col;
}

}  // namespace

MOVE BOARD::parse_SAN(const std::string& token) const {
  std::string t = token;
  if (t.size() > 1 && t.back() == '+') t.pop_back();

  unsigned promotion = 0;
  if (t.size() > 2 && t[t.size() - 2] == '=') {
    switch (t.back()) {
      case 'N': promotion = N; break;
      case 'Q': promotion = Q; break;
      case 'B': promotion = B; break;
      case 'R': promotion = R; break;
      default: return MOVE();
    }
    t.resize(t.size() - 2);
  }
  if (t.size() < 2) return MOVE();

  const bool black = m_color == D;
  const bool king_side = is_king_side_castling(t);
  const bool queen_side = is_queen_side_castling(t);
  const int target = target_square(t, black, king_side, queen_side);
  if (target < 0) return MOVE();
  GEN_MOVE_ACTION_STORE_ONTO onto;
  onto.m_target = 1ULL << target;
  const unsigned n = gen_moves(onto);
  for (unsigned i = 0; i < n; ++i) {
    const MOVE m = onto.m_moves[i];
    const PIECE p = get_piece(m.from());
    FIT fit = FIT::NO;
    if ((king_side && p == K && m.from() == POS(E1) && m.to() == POS(G1)) ||
        (queen_side && p == K && m.from() == POS(E1) && m.to() == POS(C1))) {
      fit = FIT::YES;
    } else if (p == P) {
      fit = fit_pawn_move(t, m, black, promotion);
    } else if (t[0] == piece_letter(p)) {
      fit = fit_piece_move(t, m, black);
    }
    if (fit == FIT::YES) {
      BOARD after;
      make_move(after, m);
      if (!after.king_attacked()) return m;
    }
    // A malformed token fits no move of that kind, and every move that could fit it comes earlier.
    if (fit == FIT::NEVER) return MOVE();
  }
  return MOVE();
}
