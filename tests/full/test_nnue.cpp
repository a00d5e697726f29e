// The network evaluation: the loader, the forward pass against an independent one, the two
// instruction paths, and the incremental accumulators along random games.
//
// The test nets of tests/fixtures/nnue/ are random weights written by make_test_net.py there; the
// stored outputs below come from that script's own forward pass, written from the file format
// alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "full/embedded_net.h"
#include "full/full_engine.h"
#include "full/nnue.h"
#include "full/nnue_accumulator.h"
#include "full/nnue_simd.h"
#include "movegen/make_move.h"
#include "movegen/move_maker.h"
#include "search/engine_options.h"
#include "tests/full/full_test_util.h"

namespace {

using full::NNUE_NET;
using full_test::board_of;

// Constants in one file are initialised in the order they stand, so NETS has to stay above the two
// paths built from it.
const std::string NETS = std::string(ZELKORA_SOURCE_DIR) + "/tests/fixtures/nnue/";
const std::string SCRELU_NET = NETS + "screlu_32x8.nnue";
const std::string CRELU_NET = NETS + "crelu_16.nnue";

// A file that cannot be opened gives an empty vector and no error here. It shows up later, as a
// failed load in net_of or as a wrong size in the loader tests.
std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns null when the load fails. gtest's ASSERT macros need a void function, so the failure is
// only recorded here, and the callers assert on the pointer before they use it.
std::unique_ptr<NNUE_NET> net_of(const std::string& path, const full::NNUE_KERNELS* kernels = nullptr) {
  const std::vector<unsigned char> bytes = read_file(path);
  std::string error;
  std::unique_ptr<NNUE_NET> net = NNUE_NET::from_bytes(bytes.data(), bytes.size(), error, kernels);
  EXPECT_TRUE(net) << path << ": " << error;
  return net;
}

// Evaluates without an accumulator stack, so nothing carries over from an earlier position. That
// makes it the reference for the incremental path. The buffer holds one hidden layer for each of
// the two perspectives, 2 * 32 = 64 values for the SCReLU net.
int scratch_eval(const NNUE_NET& net, const BOARD& b) {
  std::vector<std::int16_t> scratch(2 * net.hidden());
  return net.evaluate(b, scratch.data());
}

// The instruction paths to try: the portable one, and AVX2 where this processor has it.
std::vector<const full::NNUE_KERNELS*> all_kernels() {
  // nnue_avx2_kernels() gives null where the processor lacks AVX2, so the list has one or two
  // entries and the loops over it still run.
  std::vector<const full::NNUE_KERNELS*> k = {&full::nnue_portable_kernels()};
  if (full::nnue_avx2_kernels()) k.push_back(full::nnue_avx2_kernels());
  return k;
}

struct STORED {
  const char* fen;
  int cp;
};

// Pins the forward pass to numbers computed outside the engine. Comparing the instruction paths
// only with each other would miss an error they share.
TEST(Nnue, TestNetsGiveTheStoredOutputs) {
  // make_test_net.py --check over these positions; buckets 0 to 7 of the 8-bucket net are met
  // (32 pieces down to 3), black and white to move, en passant and castling rights set.
  const STORED screlu[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -86},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -28},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 243},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", -72},
      {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", 54},
      {"6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1", -93},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", -171},
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 2 8", 90},
  };
  // The same eight positions in the same order as above. This net has a single output bucket, so
  // the piece count selects nothing here.
  const STORED crelu[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -404},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -579},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", -250},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", -441},
      {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", -184},
      {"6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1", -462},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", -40},
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 2 8", -306},
  };
  for (const full::NNUE_KERNELS* k : all_kernels()) {
    const auto s = net_of(SCRELU_NET, k);
    const auto c = net_of(CRELU_NET, k);
    ASSERT_TRUE(s && c);
    // Only the shape and the activation are compared: the 20 characters run up to and including
    // the comma, and whatever describe() adds after it is free to change.
    EXPECT_EQ(s->describe().substr(0, 20), "768->32x2->8 SCReLU,");
    EXPECT_EQ(c->describe().substr(0, 19), "768->16x2->1 CReLU,");
    for (const STORED& p : screlu) EXPECT_EQ(scratch_eval(*s, board_of(p.fen)), p.cp) << k->m_name << " " << p.fen;
    for (const STORED& p : crelu) EXPECT_EQ(scratch_eval(*c, board_of(p.fen)), p.cp) << k->m_name << " " << p.fen;
  }
}

// Feeds both kernel sets the same random arrays and wants identical results, with no net or board
// involved. This reaches lane values that the two small test nets may never produce.
TEST(Nnue, InstructionPathsAgreeOnEveryLaneValue) {
  if (!full::nnue_avx2_kernels()) GTEST_SKIP() << "no AVX2 on this processor";
  const full::NNUE_KERNELS& a = full::nnue_portable_kernels();
  const full::NNUE_KERNELS& b = *full::nnue_avx2_kernels();
  // The fixed seed gives the same arrays on every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  // Values over the whole int16 range, and bunched at the edges where clamps and wraps act.
  auto lane = [&rng](int round) -> std::int16_t {
    // Even rounds span -32768 to 32767, odd rounds -200 to 399, which lies on both sides of 0 and
    // of a QA of 255. The casts come before the subtraction because rng() is unsigned and a
    // negative result would wrap.
    const int v = round % 2 == 0 ? static_cast<int>(rng() % 65536) - 32768 : static_cast<int>(rng() % 600) - 200;
    return static_cast<std::int16_t>(v);
  };
  for (int round = 0; round < 400; ++round) {
    // Lengths run from 16 to 256 in steps of 16, the number of int16 lanes in one AVX2 register.
    // The loader test below likewise expects a hidden size of 24 to be refused.
    const int n = 16 * (1 + round % 16);
    // w is twice as long as the others because the output layer has one weight for each lane of us
    // and one for each lane of them.
    std::vector<std::int16_t> in(n), rows[4], w(2 * n), us(n), them(n);
    for (auto& v : in) v = lane(round);
    for (auto& r : rows) {
      r.resize(n);
      for (auto& v : r) v = lane(round);
    }
    for (int i = 0; i < n; ++i) us[i] = lane(round), them[i] = lane(round);
    // Every third round uses 255, the others anything from 1 to 32767. Since 3 and 2 share no
    // factor, 255 meets both the wide and the bunched lane values.
    const int qa = round % 3 == 0 ? 255 : 1 + static_cast<int>(rng() % 32767);
    // SCReLU needs |w| * qa within int16 (the loader's check); CReLU takes any weight.
    const int wmax = 32767 / qa;
    // Draws from -wmax to wmax. With qa 255, wmax is 128: 128 * 255 = 32640 fits int16, while 129
    // * 255 = 32895 would not.
    for (auto& v : w) v = static_cast<std::int16_t>(static_cast<int>(rng() % (2 * wmax + 1)) - wmax);
    EXPECT_EQ(a.m_screlu(us.data(), them.data(), w.data(), n, qa), b.m_screlu(us.data(), them.data(), w.data(), n, qa));
    // The weights are drawn again over the lane range, as the SCReLU bound would leave most of
    // what CReLU accepts untested.
    for (auto& v : w) v = lane(round);
    EXPECT_EQ(a.m_crelu(us.data(), them.data(), w.data(), n, qa), b.m_crelu(us.data(), them.data(), w.data(), n, qa));
    const std::int16_t* add[2] = {rows[0].data(), rows[1].data()};
    const std::int16_t* sub[2] = {rows[2].data(), rows[3].data()};
    // Each pair is rows added, then rows removed. {0, 0} is a plain copy of in, {1, 1} a piece
    // changing square, {1, 2} a capture with the taken piece going too, {2, 2} castling with king
    // and rook both moving.
    const int shapes[][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}};
    for (const auto& shape : shapes) {
      std::vector<std::int16_t> out_a(n), out_b(n);
      a.m_update(out_a.data(), in.data(), add, shape[0], sub, shape[1], n);
      b.m_update(out_b.data(), in.data(), add, shape[0], sub, shape[1], n);
      ASSERT_EQ(out_a, out_b) << shape[0] << "+" << shape[1] << " n " << n;
    }
  }
}

// The kind of move m is in b, for the coverage counts.
enum MOVE_KIND { QUIET, CAPTURE, EN_PASSANT, CASTLE_SHORT, CASTLE_LONG, PROMOTION, PROMOTION_CAPTURE, NULL_MOVE, KINDS };

// The order of the tests matters. Promotion comes first, or a capturing promotion would count as a
// plain capture. NULL_MOVE is never returned; random_games counts null moves itself.
MOVE_KIND kind_of(const BOARD& b, MOVE m) {
  const unsigned piece = b.get_piece(m.from());
  const bool capture = b.enemy_bb()[m.to()];
  if (m.promotion()) return capture ? PROMOTION_CAPTURE : PROMOTION;
  if (capture) return CAPTURE;
  // The pawn taken en passant does not stand on the target square, so the capture test above
  // misses it. A pawn that changes column without a capture there can only be taking en passant.
  if (piece == P && m.from().col() != m.to().col()) return EN_PASSANT;
  // The board is reflected after each move so that the side to move plays up from the first rank.
  // G1 therefore means short castling for both colours.
  if (m.is_castling()) return m.to() == POS(G1) ? CASTLE_SHORT : CASTLE_LONG;
  return QUIET;
}

// Random games from positions rich in castling, en passant and promotions; special moves are
// preferred when there is one, and a null move is made now and then. Calls visit(ply, board)
// after every move made on the stack.
template <class VISIT>
void random_games(full::NNUE_STACK& stack, int positions, unsigned seed, int* counts, VISIT&& visit) {
  const char* starts[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1b1k2r/1P3ppp/8/2pP4/8/8/p4PPP/R3K2R w KQkq c6 0 1",
      "rnbqkbnr/ppp1pppp/8/8/3pP3/5N2/PPPP1PPP/RNBQKB1R b KQkq e3 0 3",
      "r3k2r/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/R3K2R w KQkq e6 0 3",
      // Chess960: the king beside its rook, a rook on the king's target, double Chess960.
      "1rk3r1/pppppppp/8/8/8/8/PPPPPPPP/1RK3R1 w GBgb - 0 1",
      "2r1kr2/pppppppp/8/8/8/8/PPPPPPPP/2R1KR2 w FCfc - 0 1",
      "r5kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBha - 0 1",
  };
  std::mt19937 rng(seed);
  std::unique_ptr<MOVE_MAKER> legal;
  int done = 0;
  // Cycles through the start positions until enough moves are made, counted over all games. The
  // root visits at ply 0 are not counted, so visit runs more than `positions` times.
  for (int game = 0; done < positions; ++game) {
    BOARD b;
    std::string rest;
    const char* start = starts[game % (sizeof starts / sizeof *starts)];
    EXPECT_TRUE(b.read_fen(start, rest, true) && b.is_valid()) << start;
    // The root must be set before the first visit, since the visitors ask the stack about ply 0
    // straight away.
    stack.set_root(b);
    visit(0, b);
    // Short games, so that the openings' special moves come often.
    const int length = 20 + static_cast<int>(rng() % 40);
    for (int ply = 1; ply <= length && done < positions; ++ply, ++done) {
      // No null move while in check: the opponent could then capture the king.
      if (!b.king_attacked() && rng() % 16 == 0) {
        BOARD c = b;
        // An en passant right lasts for one move only, so passing loses it. It is cleared before
        // the reflection hands the move to the other side.
        c.m_en_passant = 0;
        c.m_en_passant_col = 0;
        c.reflect_in_place();
        // push_null takes no board: no piece changes square, so no input feature changes either.
        stack.push_null(ply);
        ++counts[NULL_MOVE];
        b = c;
        visit(ply, b);
        continue;
      }
      legal.reset(new MOVE_MAKER(b));
      // Mate or stalemate ends the game early, and the outer loop starts another one.
      if (legal->m_count == 0) break;
      std::vector<unsigned> special;
      // Special means every kind after CAPTURE, so this relies on the order of MOVE_KIND: QUIET
      // and CAPTURE have to stay first.
      for (unsigned i = 0; i < legal->m_count; ++i)
        if (kind_of(b, legal->move(i)) > CAPTURE) special.push_back(i);
      // With a special move at hand, half the draws choose among those alone. The other half
      // choose among all legal moves, where a special one can still come up.
      const unsigned i = !special.empty() && rng() % 2 ? special[rng() % special.size()] : rng() % legal->m_count;
      const MOVE m = legal->move(i);
      ++counts[kind_of(b, m)];
      // The stack takes the position before the move together with the moving piece, so the push
      // has to come before b is replaced on the next line.
      stack.push_move(ply, b, m, b.get_piece(m.from()));
      b = legal->board(i);
      visit(ply, b);
    }
  }
}

// Plays random games on the stack and checks its accumulators against ones rebuilt from the board.
// An update error would persist through the later plies, so comparing at scattered plies still
// finds it.
TEST(Nnue, IncrementalAccumulatorsEqualRefreshedOnes) {
  for (const std::string& path : {SCRELU_NET, CRELU_NET}) {
    const auto net = net_of(path);
    ASSERT_TRUE(net);
    full::NNUE_STACK stack(full::MAX_PLY + 4);
    // The stack gets a raw pointer, so the net must outlive it. It does, as net is declared first
    // and destroyed last.
    stack.bind(net.get());
    const unsigned n = net->hidden();
    std::vector<std::int16_t> white(n), black(n);
    int counts[KINDS] = {};
    // The choice of positions to compare has its own generator, so it does not disturb the games
    // that the seed 11 produces.
    std::mt19937 lazy(3);
    int compared = 0;
    random_games(stack, 3000, 11, counts, [&](int ply, const BOARD& b) {
      // Not every position is looked at, so that the lazy update catches up over several plies.
      if (lazy() % 3 != 0) return;
      net->refresh(b, white.data(), black.data());
      const std::int16_t* w = stack.accumulator(ply, L);
      const std::int16_t* k = stack.accumulator(ply, D);
      // Within the lambda an ASSERT leaves only this visit; the game goes on and later plies are
      // still compared.
      ASSERT_TRUE(std::equal(white.begin(), white.end(), w)) << b.fen() << " ply " << ply;
      ASSERT_TRUE(std::equal(black.begin(), black.end(), k)) << b.fen() << " ply " << ply;
      ASSERT_EQ(stack.evaluate(ply, b), scratch_eval(*net, b)) << b.fen();
      ++compared;
    });
    // One visit in three of more than 3000 gives about 1000 comparisons. The bound catches a test
    // that passes because it looked at almost nothing.
    EXPECT_GT(compared, 900);
    const char* names[] = {"quiet", "capture", "en passant", "short castling", "long castling",
                           "promotion", "capturing promotion", "null move"};
    // Shows that the games really contained each kind of move; the equalities above would say
    // nothing about a kind that never came up. The names follow the order of MOVE_KIND.
    for (int k = 0; k < KINDS; ++k) EXPECT_GE(counts[k], 10) << names[k];
  }
}

// Crosses two differences at once: incremental against rebuilt, portable against AVX2. Every ply
// is evaluated here, so the stack is at most one move behind, unlike in the test before.
TEST(Nnue, InstructionPathsAgreeAlongGames) {
  if (!full::nnue_avx2_kernels()) GTEST_SKIP() << "no AVX2 on this processor";
  for (const std::string& path : {SCRELU_NET, CRELU_NET}) {
    const auto portable = net_of(path, &full::nnue_portable_kernels());
    const auto avx2 = net_of(path, full::nnue_avx2_kernels());
    ASSERT_TRUE(portable && avx2);
    // The portable path incrementally, the AVX2 path from scratch.
    full::NNUE_STACK stack(full::MAX_PLY + 4);
    stack.bind(portable.get());
    int counts[KINDS] = {};
    random_games(stack, 2000, 5, counts, [&](int ply, const BOARD& board) {
      ASSERT_EQ(stack.evaluate(ply, board), scratch_eval(*avx2, board)) << board.fen();
    });
  }
}

// --- the loader ---

void put_u32(std::vector<unsigned char>& f, std::size_t at, std::uint32_t v) {
  // Writes the lowest byte first. 70000 is 0x11170 and becomes the bytes 70 11 01 00.
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void rehash(std::vector<unsigned char>& f) {
  // The stored hash fills bytes 36 to 43 and covers only what follows the 44-byte header. A
  // changed header field therefore needs no new hash, a changed weight does.
  const std::uint64_t h = full::nnue_hash(f.data() + 44, f.size() - 44);
  for (int i = 0; i < 8; ++i) f[36 + i] = static_cast<unsigned char>(h >> (8 * i));
}

TEST(Nnue, LoaderRefusesEveryBadFile) {
  const std::vector<unsigned char> good = read_file(SCRELU_NET);
  // In int16 values: 24576 input weights, 32 hidden biases, 512 output weights and 8 output biases
  // make 25128, so 50256 bytes plus the header are 50300. The fixed offsets and sizes in the cases
  // below depend on this shape.
  ASSERT_EQ(good.size(), 44u + 2 * (768 * 32 + 32 + 2 * 32 * 8 + 8));
  struct CASE {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  std::vector<CASE> cases;
  // Copies the good file and overwrites one 32-bit header field. From byte 4 on, these are
  // version, inputs, hidden size, buckets, activation, QA, QB and SCALE.
  auto with = [&good](std::size_t at, std::uint32_t v) {
    std::vector<unsigned char> f = good;
    put_u32(f, at, v);
    return f;
  };
  cases.push_back({"empty", {}, "truncated"});
  cases.push_back({"half a header", std::vector<unsigned char>(good.begin(), good.begin() + 20), "truncated"});
  cases.push_back({"header only", std::vector<unsigned char>(good.begin(), good.begin() + 44), "truncated"});
  cases.push_back({"last byte cut", std::vector<unsigned char>(good.begin(), good.end() - 1), "truncated"});
  std::vector<unsigned char> longer = good;
  longer.push_back(0);
  cases.push_back({"a byte too many", longer, "trailing bytes"});
  std::vector<unsigned char> magic = good;
  magic[0] = 'X';
  cases.push_back({"magic", magic, "magic"});
  cases.push_back({"version 2", with(4, 2), "version 2"});
  cases.push_back({"version 0", with(4, 0), "version 0"});
  cases.push_back({"769 inputs", with(8, 769), "architecture"});
  cases.push_back({"hidden 24", with(12, 24), "architecture"});
  cases.push_back({"hidden 0", with(12, 0), "architecture"});
  cases.push_back({"hidden 2^31", with(12, 0x80000000u), "architecture"});
  // 64 is an allowed hidden size, unlike the three above, so this header passes the architecture
  // check and it is the file's length that gives it away.
  cases.push_back({"hidden 64 (sizes disagree)", with(12, 64), "truncated"});
  cases.push_back({"no bucket", with(16, 0), "architecture"});
  cases.push_back({"33 buckets", with(16, 33), "architecture"});
  // A bucket count within range that the weights do not match: the size says so, naming the shape.
  cases.push_back({"4 buckets (sizes disagree)", with(16, 4),
                   "trailing bytes: 50300 bytes, the architecture 768->32x2->4 needs 49780"});
  // Each bucket takes 2 * 32 weights and a bias, 130 bytes. Nine need 50300 + 130 = 50430, and
  // four need 50300 - 4 * 130 = 49780.
  cases.push_back({"9 buckets (sizes disagree)", with(16, 9),
                   "truncated: 50300 bytes, the architecture 768->32x2->9 needs 50430"});
  cases.push_back({"activation 3", with(20, 3), "architecture"});
  cases.push_back({"QA 0", with(24, 0), "quantisation"});
  cases.push_back({"QB 70000", with(28, 70000), "quantisation"});
  cases.push_back({"SCALE 0", with(32, 0), "quantisation"});
  std::vector<unsigned char> flipped = good;
  // Byte 1000 lies among the input weights, so header and length stay right and only the hash can
  // tell.
  flipped[1000] ^= 1;
  cases.push_back({"a weight bit flipped", flipped, "hash mismatch"});
  std::vector<unsigned char> hash = good;
  hash[40] ^= 0x80;
  cases.push_back({"a hash bit flipped", hash, "hash mismatch"});
  // An output weight of 200 with QA 255 overflows the int16 product; rehashed, so only that fails.
  std::vector<unsigned char> big = good;
  // Skips the header, the input weights and the hidden biases to reach the first output weight, at
  // byte 49260. Both its bytes are set, making it exactly 200; 200 * 255 = 51000 is beyond 32767.
  const std::size_t out_at = 44 + 2 * (768 * 32 + 32);
  big[out_at] = 200;
  big[out_at + 1] = 0;
  rehash(big);
  cases.push_back({"output weight 200", big, "leaves int16"});

  for (const CASE& c : cases) {
    std::string error;
    // The "empty" case may pass a null pointer with size 0, which the loader has to refuse without
    // reading from it.
    EXPECT_FALSE(NNUE_NET::from_bytes(c.bytes.data(), c.bytes.size(), error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  std::string error;
  // The unchanged file must load, or the refusals above could have a cause other than the change
  // each case makes.
  EXPECT_TRUE(NNUE_NET::from_bytes(good.data(), good.size(), error)) << error;
  // The same output weight is fine for CReLU, which multiplies in int32.
  put_u32(big, 20, full::NNUE_CRELU);
  EXPECT_TRUE(NNUE_NET::from_bytes(big.data(), big.size(), error)) << error;
}

TEST(Nnue, LoaderRefusesFilesItCannotRead) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::string dir = ::testing::TempDir() + "zk_nnue_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::vector<unsigned char> good = read_file(SCRELU_NET);
  const std::string cut = dir + "/cut.nnue";
  {
    // The inner block closes the stream, so the bytes are on file before the loader opens it.
    std::ofstream out(cut, std::ios::binary);
    // Half of the file still holds the whole header, so the weights are what is cut short.
    out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size() / 2));
  }
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{dir + "/missing.nnue", "no such file"}, {dir, "not a regular file"}, {cut, "truncated"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(NNUE_NET::from_file(c.path, error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
  std::string error;
  EXPECT_TRUE(NNUE_NET::from_file(SCRELU_NET, error)) << error;
  // The file goes first, because rmdir removes only an empty directory.
  std::remove(cut.c_str());
  ::rmdir(dir.c_str());
}

TEST(Nnue, EmbeddedNetworkIsReadable) {
  const full::EMBEDDED_NET e = full::embedded_net();
  // A build may carry no network. Size 0 marks that, and then both the shared network and a new
  // engine's net must be null.
  if (e.m_size == 0) {
    EXPECT_EQ(full::embedded_network(), nullptr);
    EXPECT_EQ(full::FULL_ENGINE().net(), nullptr);  // the hand-written evaluation
    return;
  }
  std::string error;
  EXPECT_TRUE(NNUE_NET::from_bytes(e.m_data, e.m_size, error)) << error;
  // Compares pointers: a new engine uses the shared embedded network itself, not a second copy.
  EXPECT_EQ(full::FULL_ENGINE().net(), full::embedded_network());
}

// --- the engine's option ---

TEST(Nnue, EvalFileLoadsKeepsOrReturns) {
  full::FULL_ENGINE engine;
  std::string message;
  engine.set_option("Hash", "8", message);
  // May be null in a build without a network, so it is only compared at the end and never
  // dereferenced.
  const full::NNUE_NET* embedded = engine.net();
  const BOARD kiwipete = board_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  full_test::search_depth(engine, kiwipete, 7);
  // The node count serves as a fingerprint of the search. It depends on the evaluations all
  // through the tree, so another net or leftover table entries would very likely change it.
  const std::uint64_t before = engine.last_nodes();

  // A net: the search evaluates with it (its sampled check of the accumulators runs inside).
  ASSERT_TRUE(engine.set_option(engine_option::EVAL_FILE, SCRELU_NET, message));
  ASSERT_NE(engine.net(), nullptr);
  EXPECT_NE(message.find("768->32x2->8 SCReLU"), std::string::npos) << message;
  // The hash identifies the net by its content, so the check after each bad file holds even if the
  // engine were to load the same net again.
  const std::uint64_t hash = engine.net()->hash();
  const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
                        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"};
  for (const char* fen : fens) {
    const BOARD b = board_of(fen);
    const full_test::OUTCOME o = full_test::search_depth(engine, b, 8);
    // Only legality is asked for: the weights are random, so there is no right move to expect.
    EXPECT_TRUE(full_test::is_legal_root_move(b, o.result.m_move)) << fen;
  }

  // Bad files keep the net and say so.
  for (const std::string& bad : {NETS + "missing.nnue", NETS, NETS + "make_test_net.py"}) {
    // Cleared each time, so that text left from the bad file before cannot satisfy the check.
    message.clear();
    engine.set_option(engine_option::EVAL_FILE, bad, message);
    ASSERT_NE(engine.net(), nullptr);
    EXPECT_EQ(engine.net()->hash(), hash);
    EXPECT_NE(message.find("keeping the network 768->32x2->8"), std::string::npos) << message;
  }

  // The empty value returns to the embedded net (or the hand-written evaluation): the same search
  // as before, the table having been cleared.
  message.clear();
  engine.set_option(engine_option::EVAL_FILE, "", message);
  EXPECT_EQ(engine.net(), embedded);
  EXPECT_FALSE(message.empty());
  engine.new_game();
  full_test::search_depth(engine, kiwipete, 7);
  EXPECT_EQ(engine.last_nodes(), before);
}

}  // namespace
