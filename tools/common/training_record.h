// The binary training record: one position, the score a search gave it and its game's result, in
// 32 bytes. Written by tools/datagen, read by the network trainer; files of records are plain
// concatenations and can be joined with cat.
//
// All multi-byte fields little-endian. Squares a1 = 0, b1 = 1, ..., h8 = 63, in real colours
// (White's view), whatever side is to move.
//   bytes  0-7   occupancy: u64, bit s set when square s holds a piece
//   bytes  8-23  32 nibbles, one per occupied square in increasing square order (nibble i: byte
//                8 + i / 2, the low nibble for even i). Low 3 bits the kind: 0 pawn, 1 knight,
//                2 bishop, 3 rook, 4 queen, 5 king, 6 a rook that may still castle (a castling
//                right is marked by its rook's own square, so Chess960 needs no other format);
//                bit 3: black. Unused nibbles are 0.
//   byte   24    bit 7: black to move; bits 0-6: the en passant target square, 64 when none
//   byte   25    half-move clock (saturated at 255)
//   bytes 26-27  full-move number, u16
//   bytes 28-29  score: i16, centipawns from White's side, on the scale of the engine that searched
//   byte   30    result from White's side: 0 Black won, 1 draw, 2 White won
//   byte   31    run id: names the data run (engine and settings) the score comes from; the README
//                maps ids to runs (0: a run of no table, tests and trials)
// A game is a maximal run of consecutive records with the same run id and result and strictly
// increasing ply (ply = 2 * (fullmove - 1) + black to move); a writer keeps a game's records
// together. (Two games of the same run and result whose plies happen to continue each other read
// as one: groups only become coarser.)
//
// A record from outside is checked with record_is_valid before anything else reads it: every
// accessor below assumes a valid record. A valid record is a well-formed position description (one
// king a side, at most 32 pieces, the en passant square on the right rank and empty, castling rooks
// on their own first rank); it need not be a position the engine can play (decode_record checks
// that).
//
// Text form, one line: "<FEN> | <score> | <result>", the FEN with all six fields, the score an
// integer (White's side), the result 1.0, 0.5 or 0.0. Castling rights are written KQkq when the
// rooks stand on the corners and the king on its e-file square; any other castling rook by its file
// letter (upper case for White). Reading also takes a four-field FEN (clocks 0 and 1), results 1, 0,
// 1-0, 1/2-1/2, 0-1, and K/Q for the outermost rook on that side of the king.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/board.h"

namespace zk_tools {

constexpr std::size_t RECORD_BYTES = 32;
struct TRAINING_RECORD {
  std::uint8_t m_bytes[RECORD_BYTES];
};
static_assert(sizeof(TRAINING_RECORD) == RECORD_BYTES, "a record is 32 bytes");

constexpr int RECORD_NO_EN_PASSANT = 64;
constexpr int RECORD_CASTLING_ROOK = 6;

// Structural check of outside bytes (see above).
bool record_is_valid(const TRAINING_RECORD& r);

inline std::uint64_t record_occupancy(const TRAINING_RECORD& r) {
  std::uint64_t occ = 0;
  for (int i = 7; i >= 0; --i) occ = (occ << 8) | r.m_bytes[i];
  return occ;
}
inline int record_nibble(const TRAINING_RECORD& r, int i) { return (r.m_bytes[8 + i / 2] >> ((i & 1) * 4)) & 15; }

inline bool record_black_to_move(const TRAINING_RECORD& r) { return (r.m_bytes[24] & 0x80) != 0; }
inline int record_en_passant(const TRAINING_RECORD& r) { return r.m_bytes[24] & 0x7F; }  // 64: none
inline int record_halfmove(const TRAINING_RECORD& r) { return r.m_bytes[25]; }
inline int record_fullmove(const TRAINING_RECORD& r) { return r.m_bytes[26] | (r.m_bytes[27] << 8); }
// White's side, centipawns.
inline int record_score(const TRAINING_RECORD& r) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(r.m_bytes[28] | (r.m_bytes[29] << 8)));
}
// White's side: 1, 0.5, 0.
inline double record_result(const TRAINING_RECORD& r) { return r.m_bytes[30] * 0.5; }
inline int record_run(const TRAINING_RECORD& r) { return r.m_bytes[31]; }
inline int record_ply(const TRAINING_RECORD& r) { return 2 * (record_fullmove(r) - 1) + (record_black_to_move(r) ? 1 : 0); }

// f(square 0..63, kind 0..5 pawn..king (castling rooks reported as 3), colour 0 white / 1 black), in
// increasing square order. No allocation. (On an invalid record it still reads nothing beyond the
// record: at most 32 pieces.)
template <class F>
void for_each_piece(const TRAINING_RECORD& r, F&& f) {
  std::uint64_t occ = record_occupancy(r);
  for (int i = 0; occ && i < 32; ++i, occ &= occ - 1) {
    const int sq = __builtin_ctzll(occ);
    const int code = record_nibble(r, i);
    const int kind = code & 7;
    f(sq, kind == RECORD_CASTLING_ROOK ? 3 : kind, code >> 3);
  }
}

// The board (side-to-move view as the engine keeps it) -> record. False (out unspecified) when the
// score is outside the i16 range, the result not 0, 0.5 or 1, the run outside 0..255 or the
// full-move number outside 1..65535. The half-move clock saturates at 255.
bool encode_record(const BOARD& b, int score_white, double result_white, int run, int fullmove, int halfmove,
                   TRAINING_RECORD& out);
// Record -> board. False when the record is invalid or holds what the engine cannot play: a castling
// rook without its king between it and the other corner (Chess960 rights read as the engine's
// Chess960 FEN check takes them), an en passant square with no pawn in front of it, the side not to
// move in check, more than 16 pieces a side.
bool decode_record(const TRAINING_RECORD& r, BOARD& out, int* fullmove = nullptr, int* halfmove = nullptr);

// Text form (see above). record_to_text expects a valid record; record_from_text is false (out
// unspecified) for a line it cannot read or that makes an invalid record.
std::string record_to_text(const TRAINING_RECORD& r);
bool record_from_text(const std::string& line, int run, TRAINING_RECORD& out);

}  // namespace zk_tools
