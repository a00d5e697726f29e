/*
 * Decides when two boards count as one opening, and loads lists of openings. The text identity and
 * the hash key both start from the same en passant clean-up, so boards that differ only in an idle
 * mark agree in both.
 */
#include "tools/datagen/position_list.h"

#include "core/constant_table.h"
#include "movegen/move_maker.h"

namespace zk_tools {

BOARD without_idle_en_passant(const BOARD& board) {
  if (!board.m_en_passant) return board;
  BOARD plain = board;
  plain.m_en_passant = 0;
  plain.m_en_passant_col = 0;
  // En passant captures are the only moves the mark allows: the same count, none of them is legal.
  return MOVE_MAKER(plain).m_count == MOVE_MAKER(board).m_count ? plain : board;
}

std::string position_identity(const BOARD& board) {
  std::string fen = without_idle_en_passant(board).fen();
  while (!fen.empty() && fen.back() == ' ') fen.pop_back();
  return fen;
}

std::uint64_t position_key(const BOARD& board) {
  return without_idle_en_passant(board).zobrist_hash(CONSTANT_TABLE::random_values);
}

bool read_position_list(std::istream& in, std::vector<BOARD>& boards, std::string& error) {
  std::string line;
  for (std::uint64_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    BOARD board;
    std::string rest;
    // The order matters: moves are generated only for a board that was read and found valid.
    if (!board.read_fen(line, rest, true) || !board.is_valid() || !MOVE_MAKER(board).m_count) {
      error = "line " + std::to_string(number) + " is not a position with a move to play: " + line.substr(0, 100);
      return false;
    }
    boards.push_back(board);
  }
  return true;
}

}  // namespace zk_tools
