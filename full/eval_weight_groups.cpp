// The named arrays of EVAL_WEIGHTS, for the tuner's reader and writer.
#include <cstddef>

#include "full/eval_weights.h"

namespace full {

namespace {
// Turns a byte offset into a flat index; the division is exact because EVAL_WEIGHTS holds nothing
// but WEIGHT pairs. With 4-byte ints, piece_square starts at byte 48, so its index is 48 / 8 = 6,
// right after the six piece_value entries.
constexpr std::size_t at(std::size_t offset) { return offset / sizeof(WEIGHT); }
}  // namespace

// The member's own name supplies both the text and the offset, so these two cannot disagree; rows
// times cols must equal the member's length.
#define ZK_GROUP(name, rows, cols) {#name, at(offsetof(EVAL_WEIGHTS, name)), rows, cols}
// Entries follow the member order, so an array added to EVAL_WEIGHTS needs its entry at the same
// place.
const WEIGHT_GROUP WEIGHT_GROUPS[] = {
    ZK_GROUP(piece_value, 1, 6),
    ZK_GROUP(piece_square, 6, 64),
    ZK_GROUP(mobility_knight, 1, MOBILITY_N),
    ZK_GROUP(mobility_bishop, 1, MOBILITY_B),
    ZK_GROUP(mobility_rook, 1, MOBILITY_R),
    ZK_GROUP(mobility_queen, 1, MOBILITY_Q),
    ZK_GROUP(passed, 1, 8),
    ZK_GROUP(connected, 1, 8),
    ZK_GROUP(isolated, 1, 1),
    ZK_GROUP(doubled, 1, 1),
    ZK_GROUP(backward, 1, 1),
    ZK_GROUP(king_shield, 1, 4),
    ZK_GROUP(king_attack, 1, KING_ATTACK_SIZE),
    ZK_GROUP(bishop_pair, 1, 1),
    ZK_GROUP(rook_open, 1, 1),
    ZK_GROUP(rook_half_open, 1, 1),
    ZK_GROUP(tempo, 1, 1),
    ZK_GROUP(threat_by_pawn, 1, 6),
    ZK_GROUP(threat_by_minor, 1, 6),
    ZK_GROUP(threat_by_rook, 1, 6),
    ZK_GROUP(hanging, 1, 1),
    ZK_GROUP(passed_free, 1, 8),
    ZK_GROUP(passed_own_king, 1, 8),
    ZK_GROUP(passed_their_king, 1, 8),
    ZK_GROUP(outpost, 1, 2),
};
#undef ZK_GROUP
const std::size_t N_WEIGHT_GROUPS = sizeof(WEIGHT_GROUPS) / sizeof(WEIGHT_GROUPS[0]);

}  // namespace full
