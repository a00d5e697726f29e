// The staged move picker gives every pseudo-legal move exactly once, whatever table, killer and
// counter moves it is handed (legal, pseudo-legal, stale or nonsense): perft through it equals the
// generator's. Also the incremental position key and part keys against the keys from scratch along
// the same trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "full/move_picker.h"
#include "full/position_key.h"
#include "movegen/make_move.h"
#include "tests/full/full_test_util.h"

using namespace full_test;

namespace {

struct RANDOM {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

// A move to inject: sometimes a real move of this position, sometimes one from elsewhere (with a
// random promotion field), sometimes nothing.
MOVE random_move(RANDOM& rng, const BOARD& b) {
  const unsigned kind = rng.next() % 4;
  if (kind == 0) return MOVE();
  if (kind == 1) {
    GEN_MOVE_ACTION_STORE all;
    const unsigned n = b.gen_moves(all);
    if (n) return all.m_moves[rng.next() % n];
  }
  const std::uint64_t r = rng.next();
  return MOVE(POS(static_cast<unsigned>(r & 63)), POS(static_cast<unsigned>((r >> 6) & 63)),
              static_cast<unsigned>((r >> 12) % 5));
}

std::uint64_t perft_generator(const BOARD& b, int depth) {
  GEN_MOVE_ACTION_STORE all;
  const unsigned n = b.gen_moves(all);
  std::uint64_t count = 0;
  for (unsigned i = 0; i < n; ++i) {
    BOARD c;
    b.make_move(c, all.m_moves[i]);
    if (c.king_attacked()) continue;
    c.reflect_in_place();
    count += depth == 1 ? 1 : perft_generator(c, depth - 1);
  }
  return count;
}

bool operator==(const full::PART_KEYS& a, const full::PART_KEYS& b) {
  return a.m_pawns == b.m_pawns && a.m_pieces[0] == b.m_pieces[0] && a.m_pieces[1] == b.m_pieces[1];
}

std::uint64_t perft_picker(const BOARD& b, full::KEY key, const full::PART_KEYS& parts, int depth, RANDOM& rng,
                           full::HISTORY& history) {
  const MOVE tt = random_move(rng, b), k1 = random_move(rng, b), k2 = random_move(rng, b), counter = random_move(rng, b);
  full::MOVE_PICKER picker(b, tt, k1, k2, counter, &history, nullptr, nullptr);
  std::uint64_t count = 0;
  for (MOVE m; !(m = picker.next()).empty();) {
    BOARD c;
    b.make_move(c, m);
    if (c.king_attacked()) continue;
    full::PART_KEYS child_parts = parts;
    const full::KEY child_key = full::key_after_move(key, b, c, child_parts);
    EXPECT_EQ(full::key_after_move(key, b, c), child_key);
    c.reflect_in_place();
    EXPECT_EQ(child_key, full::key_of(c));
    EXPECT_TRUE(child_parts == full::part_keys_of(c)) << c.fen();
    count += depth == 1 ? 1 : perft_picker(c, child_key, child_parts, depth - 1, rng, history);
  }
  return count;
}

}  // namespace

TEST(FullMovePicker, PerftThroughThePickerEqualsTheGenerator) {
  struct CASE {
    const char* fen;
    int depth;
  };
  const CASE cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3},  // en passant at the root
  };
  RANDOM rng{0x9E3779B97F4A7C15ULL};
  std::unique_ptr<full::HISTORY> history(new full::HISTORY);
  history->clear();
  for (const CASE& c : cases) {
    const BOARD b = board_of(c.fen);
    EXPECT_EQ(perft_picker(b, full::key_of(b), full::part_keys_of(b), c.depth, rng, *history), perft_generator(b, c.depth)) << c.fen;
  }
  // Chess960: castling with the king on its target, king and rook swapping, rights lost on the way.
  const CASE chess960[] = {
      {"1r4rk/8/8/8/8/8/8/1RK3R1 w GB - 0 1", 3},
      {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", 3},
      {"2r1kr2/8/8/8/8/8/8/R3K2R w KQfc - 0 1", 3},
  };
  for (const CASE& c : chess960) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(c.fen, rest, true)) << c.fen;
    EXPECT_EQ(perft_picker(b, full::key_of(b), full::part_keys_of(b), c.depth, rng, *history), perft_generator(b, c.depth)) << c.fen;
  }
}

TEST(FullMovePicker, QuiescenceFormGivesTheWinningCapturesAndPromotions) {
  // White may take the rook on a8 with the pawn (promoting) or the queen, the rook on h8 with the
  // other queen, the knight on c8 with the pawn; Qxh7 (the rook recaptures), b8=Q (the rook takes)
  // and the under-promotions lose and are left out.
  const BOARD b = board_of("r1n1k2r/1P5p/4p3/3p4/4N3/8/8/Q3K2Q w - - 0 1");
  full::MOVE_PICKER picker(b, MOVE());
  std::vector<std::string> got;
  for (MOVE m; !(m = picker.next()).empty();) got.push_back(m.coordinate_notation(false));
  const std::vector<std::string> expected = {"b7a8q", "b7c8q", "a1a8", "a1h8"};
  std::vector<std::string> sorted_got = got;
  std::sort(sorted_got.begin(), sorted_got.end());
  std::vector<std::string> sorted_expected = expected;
  std::sort(sorted_expected.begin(), sorted_expected.end());
  EXPECT_EQ(sorted_got, sorted_expected);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "b7a8q");  // the most valuable victim plus the promotion first
}

TEST(FullKey, KeyIgnoresAnUnusableEnPassantRightAndFollowsTheRealPosition) {
  // 1. e4 with and without the right: no black pawn can take, so the keys agree.
  EXPECT_EQ(full::key_of(board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")),
            full::key_of(board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
  // A usable right changes the key.
  EXPECT_NE(full::key_of(board_of("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1")),
            full::key_of(board_of("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
  // The side to move and castling rights count.
  EXPECT_NE(full::key_of(board_of("4k3/8/8/8/8/8/8/4K2R w K - 0 1")), full::key_of(board_of("4k3/8/8/8/8/8/8/4K2R w - - 0 1")));
  EXPECT_NE(full::key_of(board_of("4k3/8/8/8/8/8/8/4K2R w - - 0 1")), full::key_of(board_of("4k3/8/8/8/8/8/8/4K2R b - - 0 1")));
  // So do the castling rooks: the same pieces and rights with another rook castling (Chess960).
  BOARD g, h;
  std::string rest;
  ASSERT_TRUE(g.read_fen("4k3/8/8/8/8/8/8/1R2K1RR w GB - 0 1", rest, true));
  ASSERT_TRUE(h.read_fen("4k3/8/8/8/8/8/8/1R2K1RR w HB - 0 1", rest, true));
  EXPECT_NE(full::key_of(g), full::key_of(h));
  // Colour-mirrored positions are different positions.
  EXPECT_NE(full::key_of(board_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")), full::key_of(board_of("4k3/4p3/8/8/8/8/8/4K3 b - - 0 1")));
}

TEST(FullKey, PartKeysFollowTheirOwnPiecesOnly) {
  // The same position with the other side to move, other rights or an en passant right: the same parts.
  const full::PART_KEYS base = full::part_keys_of(board_of("r3k2r/ppp2ppp/2n5/3pP3/8/5N2/PPP2PPP/R3K2R w KQkq d6 0 1"));
  for (const char* fen : {"r3k2r/ppp2ppp/2n5/3pP3/8/5N2/PPP2PPP/R3K2R b - - 0 1",
                          "r3k2r/ppp2ppp/2n5/3pP3/8/5N2/PPP2PPP/R3K2R w Kq - 0 1"})
    EXPECT_TRUE(full::part_keys_of(board_of(fen)) == base) << fen;
  // A white knight moved: white's pieces key alone changes. A black pawn moved: the pawn key alone.
  const full::PART_KEYS knight = full::part_keys_of(board_of("r3k2r/ppp2ppp/2n5/3pP3/8/8/PPP2PPP/R3K1NR w KQkq - 0 1"));
  EXPECT_NE(knight.m_pieces[L], base.m_pieces[L]);
  EXPECT_EQ(knight.m_pieces[D], base.m_pieces[D]);
  EXPECT_EQ(knight.m_pawns, base.m_pawns);
  const full::PART_KEYS pawn = full::part_keys_of(board_of("r3k2r/pp3ppp/2n5/2ppP3/8/5N2/PPP2PPP/R3K2R w KQkq - 0 1"));
  EXPECT_NE(pawn.m_pawns, base.m_pawns);
  EXPECT_EQ(pawn.m_pieces[L], base.m_pieces[L]);
  EXPECT_EQ(pawn.m_pieces[D], base.m_pieces[D]);
  // The colours count: a lone white pawn is not a lone black pawn on the same square.
  EXPECT_NE(full::part_keys_of(board_of("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1")).m_pawns,
            full::part_keys_of(board_of("4k3/8/8/8/4p3/8/8/4K3 w - - 0 1")).m_pawns);
}
