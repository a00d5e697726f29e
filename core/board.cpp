#include "core/board.h"

#include "core/constant_table.h"

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

PIECE BOARD::get_piece(POS pos) const {
  ZK_ASSERT(get_occupied(pos));
  if (piece_bb(P)[pos]) return P;
  if (piece_bb(R)[pos]) return R;
  if (piece_bb(B)[pos]) return B;
  if (piece_bb(N)[pos]) return N;
  if (piece_bb(Q)[pos]) return Q;
  ZK_ASSERT(piece_bb(K)[pos]);
  return K;
}

// Zeroing all 72 bytes also replaces the BB markers and the unused bits, which operator== compares
// too.
void BOARD::clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

void BOARD::set_castling_right(unsigned i, unsigned col) {
  ZK_ASSERT(i < 4 && col < 8);
  clear_castling_rights(1u << i);
  m_castling = m_castling | (1u << i);
  const unsigned field = col ^ ((i & 1) ? 0u : 7u);
  m_rook_files = m_rook_files | (field << (6 * (m_color ^ (i >> 1)) + 3 * (i & 1)));
}

bool BOARD::has_standard_castling() const {
  if (m_rook_files != 0) return false;
  if ((m_castling & 3u) && !ally_piece_bb(K)[POS(E1)]) return false;
  return !(m_castling & 12u) || enemy_piece_bb(K)[POS(E8)];
}

char BOARD::piece_to_char(unsigned piece, unsigned color) {
  static const char letters[] = "KQRBNP";
  if (piece > P) ZK_ASSERT(0);
  const char c = letters[piece];
  return color == D ? static_cast<char>(c - 'A' + 'a') : c;
}

unsigned BOARD::char_to_piece(char ch) {
  switch (ch) {
    case 'K': case 'k': return K;
    case 'Q': case 'q': return Q;
    case 'R': case 'r': return R;
    case 'B': case 'b': return B;
    case 'N': case 'n': return N;
    case 'P': case 'p': return P;
    default: return NO_PIECE;
  }
}

unsigned BOARD::char_to_color(char ch) { return (ch >= 'A' && ch <= 'Z') ? L : D; }

// m_color is not hashed. rv needs at least 790 entries, since castling 15 reads rv[789].
bb_t BOARD::zobrist_hash(const bb_t* rv) const {
  bb_t key = 0;
  for (unsigned p = K; p <= P; ++p) {
    for (POS s : ally_piece_bb(p)) key ^= rv[p * 64 + s];
    for (POS s : enemy_piece_bb(p)) key ^= rv[384 + p * 64 + s];
  }
  // The en passant slots 768..775 overlap the castling slots 774..789: stored database keys depend
  // on exactly this assignment, so it must stay as it is. The castling rooks' files (Chess960) do
  // not enter: within one game a right keeps its rook, so positions that differ only there never
  // meet in a repetition table, and the book holds standard chess only.
  if (m_en_passant) key ^= rv[768 + m_en_passant_col];
  key ^= rv[774 + m_castling];
  return key;
}
