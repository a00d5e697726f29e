/*
 * Turns a position into text seen from White's side, while the board stores it from the side to
 * move. The helpers convert squares, colours and the sign of the evaluation between the two views,
 * and both diagrams read pieces through them. The shares come from evaluating altered copies, so
 * the caller's board stays as it was.
 */
#include "full/describe.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "full/position_key.h"

namespace full {

namespace {

constexpr const char* RULE = " +---+---+---+---+---+---+---+---+";
constexpr const char* WIDE_RULE = " +-------+-------+-------+-------+-------+-------+-------+-------+";

// The piece character on the real square (rank 0..7 from White's side, file 0..7), or ' '.
char piece_char(const BOARD& board, int rank, int file) {
  // With Black to move the rows are mirrored: real e8 (rank 7, file 4) is row 0, column 4. Files
  // are never mirrored.
  const int row = board.m_color == L ? rank : 7 - rank;  // the board's own frame
  const POS pos(row, file);
  if (!board.get_occupied(pos)) return ' ';
  const unsigned ally = board.ally_bb()[pos] ? 1u : 0u;
  const unsigned color = ally ? board.m_color : 1u - board.m_color;
  return BOARD::piece_to_char(board.get_piece(pos), color);
}

// The evaluation from White's side, centipawns.
int white_eval(const BOARD& board, const FULL_ENGINE& engine) {
  // The engine's value is for the side to move, hence the sign change when that is Black.
  const int v = engine.static_evaluation(board);
  return board.m_color == L ? v : -v;
}

// Dropping a decimal from ten pawns on keeps the text five characters wide, as the diagram cells
// need: 95 gives +0.95, 1234 gives +12.3.
std::string pawns(int cp) {
  char text[16];
  std::snprintf(text, sizeof text, cp > -1000 && cp < 1000 ? "%+.2f" : "%+.1f", cp / 100.0);
  return text;
}

}  // namespace

void write_board(std::ostream& out, const BOARD& board) {
  out << "\n" << RULE << "\n";
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) out << " | " << piece_char(board, rank, file);
    out << " | " << rank + 1 << "\n" << RULE << "\n";
  }
  out << "   a   b   c   d   e   f   g   h\n\n";
  char key[20];
  std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(key_of(board)));
  std::string fen = board.fen();
  while (!fen.empty() && fen.back() == ' ') fen.pop_back();
  out << "Fen: " << fen << "\nKey: " << key << std::endl;
}

// A share is positive when the piece helps White. If the total is 30 and becomes 350 without a
// black knight, the knight's share is -320. Each piece is removed alone from a fresh copy, so the
// shares need not add up to the total.
EVALUATION_SHARES evaluation_shares(const BOARD& board, const FULL_ENGINE& engine) {
  EVALUATION_SHARES shares;
  shares.m_total = white_eval(board, engine);
  for (int square = 0; square < 64; ++square) {
    // XOR with 56 flips the row and keeps the file: e1 (4) becomes 60.
    const POS pos(board.m_color == L ? square : square ^ 56);  // the board's own frame
    if (!board.get_occupied(pos) || board.get_piece(pos) == K) continue;
    BOARD without = board;
    without.m_piece_bb[board.get_piece(pos)].clear(pos);
    // Clearing the square in both side sets avoids testing whose piece it was.
    without.m_side_bb[L].clear(pos);
    without.m_side_bb[D].clear(pos);
    // m_material must match the piece sets again after the removal; BOARD::evaluate asserts that
    // equality.
    without.m_material = without.eval_material();
    shares.m_has_share[square] = true;
    shares.m_share[square] = shares.m_total - white_eval(without, engine);
  }
  return shares;
}

void write_evaluation(std::ostream& out, const BOARD& board, const FULL_ENGINE& engine) {
  const EVALUATION_SHARES shares = evaluation_shares(board, engine);
  out << "\nEvaluation: " << engine.evaluation_name() << "\n";
  out << "\nEach piece's share of the evaluation (White's side, pawns):\n\n" << WIDE_RULE << "\n";
  for (int rank = 7; rank >= 0; --rank) {
    std::string pieces = " |", values = " |";
    for (int file = 0; file < 8; ++file) {
      const int square = rank * 8 + file;
      pieces += std::string("   ") + piece_char(board, rank, file) + "   |";
      // Kings and empty squares have no share and get seven blanks, the width of a cell.
      values += shares.m_has_share[square] ? " " + pawns(shares.m_share[square]) + " |" : "       |";
    }
    out << pieces << "\n" << values << "\n" << WIDE_RULE << "\n";
  }
  out << "\nFinal evaluation " << pawns(shares.m_total) << " (white side)" << std::endl;
}

}  // namespace full
