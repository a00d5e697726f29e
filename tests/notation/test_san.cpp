#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "core/board.h"
#include "movegen/move_maker.h"

namespace {

// Every case is written for white to move and checked twice: as written, and on the colour-mirrored
// position with black to move, where the token's and the expected move's rank digits are mirrored
// too (SAN and coordinate text use real ranks for both colours).
struct SAN_CASE {
  const char* token;
  const char* expected;  // coordinate text of the move found; "" for the empty move
};

struct SAN_TABLE {
  const char* fen;  // white to move
  std::vector<SAN_CASE> cases;
};

// Rank digits 1..8 become 8..1; every other character stays (so "0-0" is unchanged).
std::string mirror_ranks(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c >= '1' && c <= '8') c = static_cast<char>('9' - (c - '0'));
  return s;
}

std::string swap_case(std::string s) {
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
  }
  return s;
}

// The same position with the colours exchanged and the board turned top to bottom.
std::string mirror_fen(const std::string& fen) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : fen + " ") {
    if (c == ' ') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  std::vector<std::string> ranks;
  std::string rank;
  for (char c : fields[0] + "/") {
    if (c == '/') {
      ranks.insert(ranks.begin(), rank);
      rank.clear();
    } else {
      rank += c;
    }
  }
  std::string placement;
  for (const std::string& r : ranks) placement += (placement.empty() ? "" : "/") + swap_case(r);
  const std::string side = fields[1] == "w" ? "b" : "w";
  const std::string castling = fields[2] == "-" ? "-" : swap_case(fields[2]);
  return placement + " " + side + " " + castling + " " + mirror_ranks(fields[3]);
}

std::string san_result(const std::string& fen, const std::string& token) {
  BOARD b;
  std::string rest;
  EXPECT_TRUE(b.read_fen(fen, rest) && b.is_valid()) << fen;
  const MOVE m = b.parse_SAN(token);
  if (m.empty()) return "";
  EXPECT_LT(MOVE_MAKER(b).index_of(m), MOVE_MAKER(b).m_count) << "not a legal move: " << token;
  return m.coordinate_notation(b.m_color == D);
}

void check_table(const SAN_TABLE& table) {
  const std::string black_fen = mirror_fen(table.fen);
  for (const SAN_CASE& c : table.cases) {
    EXPECT_EQ(san_result(table.fen, c.token), c.expected) << table.fen << "  token " << c.token;
    EXPECT_EQ(san_result(black_fen, mirror_ranks(c.token)), mirror_ranks(c.expected))
        << black_fen << "  token " << mirror_ranks(c.token);
  }
}

TEST(San, MirrorHelperTurnsTheBoard) {
  EXPECT_EQ(mirror_fen("4k3/8/8/3pP3/8/8/8/R3K3 w Q d6"), "r3k3/8/8/8/3Pp3/8/8/4K3 b q d3");
}

// "exe4" finds e2e4: a pawn token names only the origin file and the target, the 'x' is not
// compared with the board.
TEST(San, StartPositionSignsAndSuffixes) {
  check_table({START_FEN,
               {
                   {"e4", "e2e4"},    {"e4+", "e2e4"},   {"e4++", ""},     {"e4#", ""},
                   {"e4!", ""},       {"e4?", ""},       {"e4!?", ""},     {"Nf3", "g1f3"},
                   {"Nf3+", "g1f3"},  {"Nxf3", "g1f3"},  {"nf3", ""},      {"NXf3", ""},
                   {"Ng1f3", ""},     {"Nf3=Q", "g1f3"}, {"Nf3=q", ""},    {"Nf3=", ""},
                   {"Nc3", "b1c3"},   {"Na3", "b1a3"},   {"Nd2", ""},      {"Ne2", ""},
                   {"e3", "e2e3"},    {"e5", ""},        {"O-O", ""},      {"O-O-O", ""},
                   {"", ""},          {"+", ""},         {"e", ""},        {"N", ""},
                   {"Nf", ""},        {"Nf9", ""},       {"Ni3", ""},      {"a9", ""},
                   {"i3", ""},        {"=Q", ""},        {"e4=", ""},      {"Nxxf3", ""},
                   {"Nf3 ", ""},      {" e4", ""},       {"E4", ""},       {"exe4", "e2e4"},
               }});
}

TEST(San, DisambiguationByFileOrRank) {
  check_table({"4k3/8/8/4N3/8/8/8/4K1N1 w - -",
               {
                   {"Nf3", "g1f3"},  {"Nef3", "e5f3"}, {"N5f3", "e5f3"}, {"Ngf3", "g1f3"},
                   {"N1f3", "g1f3"}, {"Nexf3", "e5f3"}, {"Ngxf3", "g1f3"}, {"N2f3", ""},
                   {"Nhf3", ""},     {"N-f3", ""},     {"Ne5f3", ""},    {"Nxf3", "g1f3"},
                   {"Nd7", "e5d7"},  {"Ngd7", ""},     {"Ne2", "g1e2"},  {"N5e2", ""},
               }});
  // Two rooks on one rank: the first in generation order wins unless told otherwise; ranks in the
  // token are real ranks, so with black to move "R1a2" names a rook on the first rank.
  check_table({"4k3/8/8/8/8/8/4K3/R6R w - -",
               {
                   {"Rd1", "a1d1"}, {"Rhd1", "h1d1"}, {"Rad1", "a1d1"}, {"R1d1", "a1d1"},
                   {"Ra2", "a1a2"}, {"R1a2", "a1a2"}, {"R8a7", ""},     {"Ra7", "a1a7"},
                   {"Rh8+", "h1h8"}, {"Rxa8", "a1a8"}, {"Raxh8", ""},   {"Rb2", ""},
               }});
}

TEST(San, PromotionSuffix) {
  check_table({"1r2k3/P7/8/8/8/8/8/4K3 w - -",
               {
                   {"a8=Q", "a7a8q"},  {"a8=N", "a7a8n"},   {"a8=R", "a7a8r"},  {"a8=B", "a7a8b"},
                   {"a8=Q+", "a7a8q"}, {"axb8=N", "a7b8n"}, {"axb8=Q+", "a7b8q"}, {"a8", ""},
                   {"a8=K", ""},       {"a8=q", ""},        {"a8Q", ""},        {"a8=Q#", ""},
                   {"a8=P", ""},       {"a8==Q", ""},       {"axb8", ""},       {"bxa8=Q", ""},
               }});
}

TEST(San, CastlingSpellingsAndTheKingMove) {
  check_table({"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
               {
                   {"O-O", "e1g1"},   {"o-o", "e1g1"},   {"0-0", "e1g1"},   {"O-O+", "e1g1"},
                   {"O-O-O", "e1c1"}, {"o-o-o", "e1c1"}, {"0-0-0", "e1c1"}, {"Kg1", "e1g1"},
                   {"Kc1", "e1c1"},   {"OO", ""},        {"O-O#", ""},      {"0-0-0-0", ""},
                   {"O-o", ""},       {"O-0", ""},
               }});
  // Without the rights the same tokens name nothing.
  check_table({"r3k2r/8/8/8/8/8/8/R3K2R w - -", {{"O-O", ""}, {"O-O-O", ""}, {"Kf1", "e1f1"}}});
}

TEST(San, PawnShapesAndEnPassant) {
  check_table({"4k3/8/8/3pP3/8/8/8/4K3 w - d6",
               {
                   {"exd6", "e5d6"}, {"exd6+", "e5d6"}, {"ed6", ""}, {"dxe6", ""},
                   {"e6", "e5e6"},   {"exd5", ""},      {"Pe6", ""}, {"e5e6", ""},
               }});
  check_table({"4k3/8/8/8/8/8/3P4/4K3 w - -",
               {
                   {"d4", "d2d4"}, {"d3", "d2d3"}, {"d5", ""},      {"Pd4", ""},  {"dxe3", ""},
                   {"d2", ""},     {"Kd1", "e1d1"}, {"Kxd1", "e1d1"}, {"Kd2", ""},
               }});
}

TEST(San, OnlyLegalMovesMatch) {
  // The knight on d2 is pinned by the bishop; the pawn on e2 is pinned by the rook but may advance
  // along the file.
  check_table({"4k3/4r3/8/b7/8/8/3NP3/4K3 w - -",
               {{"Nf3", ""}, {"Nb3", ""}, {"Nxf3", ""}, {"e4", "e2e4"}, {"e3", "e2e3"},
                {"Kf2", "e1f2"}, {"Kd1", "e1d1"}}});
}

// Every spelling the accepted forms allow for a legal move (real ranks, as written for its colour),
// each also with one '+' after it.
std::vector<std::string> spellings(const BOARD& b, MOVE m) {
  const std::string c = m.coordinate_notation(b.m_color == D);  // e.g. "e7e8q"
  const std::string from_file(1, c[0]), from_rank(1, c[1]), to = c.substr(2, 2);
  std::vector<std::string> out;
  const PIECE p = b.get_piece(m.from());
  if (p == P) {
    const char* const suffixes[] = {"", "=Q", "=R", "=B", "=N"};
    const std::string promo = suffixes[m.promotion()];
    if (c[0] == c[2]) out.push_back(to + promo);
    out.push_back(from_file + "x" + to + promo);
  } else {
    const std::string letter(1, "KQRBN"[p == K ? 0 : p == Q ? 1 : p == R ? 2 : p == B ? 3 : 4]);
    for (const std::string& d : {std::string(), from_file, from_rank})
      for (const char* x : {"", "x"})
        for (const char* promo : {"", "=Q", "=N"}) out.push_back(letter + d + x + to + promo);
    if (p == K && c.substr(0, 4) == (b.m_color == D ? "e8g8" : "e1g1"))
      for (const char* castle : {"O-O", "o-o", "0-0"}) out.push_back(castle);
    if (p == K && c.substr(0, 4) == (b.m_color == D ? "e8c8" : "e1c1"))
      for (const char* castle : {"O-O-O", "o-o-o", "0-0-0"}) out.push_back(castle);
  }
  const std::size_t n = out.size();
  for (std::size_t i = 0; i < n; ++i) out.push_back(out[i] + "+");
  return out;
}

// On every position given and every position one move later: each spelling of each legal move,
// and a sweep of tokens of every form onto every square, name exactly the first legal move (in
// generation order) that has the token among its spellings, and nothing when none has. Covers pins
// (two knights onto one square, the first pinned), en passant exposing the king along the rank,
// castling, promotions with and without capture, and several queens. The position handed back is
// the legal list's position after that move.
TEST(San, EveryTokenNamesTheFirstLegalMoveSpelledThatWay) {
  const char* const roots[] = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
      "4k3/4r3/8/8/8/5N2/4N3/4K3 w - -",
      "8/8/8/KPp4r/8/8/8/4k3 w - c6",
      "1n1qk3/PP6/8/8/8/8/8/Q2QK2Q w - -",
  };
  std::vector<std::string> tokens;
  for (const char* letter : {"K", "Q", "R", "B", "N"})
    for (const std::string d : {"", "a", "c", "e", "h", "1", "2", "4", "7", "8"})
      for (const char* x : {"", "x"})
        for (char f = 'a'; f <= 'h'; ++f)
          for (char r = '1'; r <= '8'; ++r) tokens.push_back(letter + d + x + f + r);
  for (char g = 'a'; g <= 'h'; ++g)
    for (char f = 'a'; f <= 'h'; ++f)
      for (char r = '1'; r <= '8'; ++r)
        for (const char* promo : {"", "=Q", "=N"}) {
          if (f == g) tokens.push_back(std::string(1, f) + r + promo);
          tokens.push_back(std::string(1, g) + "x" + f + r + promo);
        }
  for (const char* castle : {"O-O", "O-O-O", "0-0", "o-o-o"}) tokens.push_back(castle);

  std::vector<BOARD> boards;
  for (const char* fen : roots) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(fen, rest) && b.is_valid()) << fen;
    boards.push_back(b);
    const MOVE_MAKER children(b);
    for (unsigned i = 0; i < children.m_count; ++i) boards.push_back(children.board(i));
  }
  for (const BOARD& b : boards) {
    const MOVE_MAKER legal(b);
    std::map<std::string, MOVE> first;  // token -> first legal move spelled that way
    for (unsigned i = 0; i < legal.m_count; ++i)
      for (const std::string& t : spellings(b, legal.move(i))) first.emplace(t, legal.move(i));
    auto check = [&](const std::string& t) {
      const auto it = first.find(t);
      const MOVE expected = it == first.end() ? MOVE() : it->second;
      BOARD after;
      const MOVE got = b.parse_SAN(t, after);
      ASSERT_EQ(got.m_word, expected.m_word) << b.fen() << "  token " << t << "  got "
                                             << got.coordinate_notation(b.m_color == D);
      if (got.empty()) return;
      after.reflect_in_place();
      ASSERT_TRUE(after == legal.board(legal.index_of(got))) << b.fen() << "  token " << t;
      ASSERT_EQ(b.parse_SAN(t).m_word, got.m_word) << b.fen() << "  token " << t;
    };
    for (const auto& entry : first) {
      check(entry.first);
      if (HasFatalFailure()) return;
    }
    for (const std::string& t : tokens) {
      check(t);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(San, ArbitraryShortTokensNeverTripAnything) {
  // Every token of up to three characters over the characters SAN is made of, plus bytes it never
  // uses, on a position with castling, promotions and en passant: the result is empty or legal.
  const char alphabet[] = "KQRBNPOo0-x=+#ab18i9 \xff";
  const std::string fens[] = {"r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6",
                              mirror_fen("r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6")};
  const std::size_t n = sizeof alphabet - 1;
  for (const std::string& fen : fens) {
    BOARD b;
    std::string rest;
    ASSERT_TRUE(b.read_fen(fen, rest) && b.is_valid());
    const MOVE_MAKER legal(b);
    std::string token;
    for (std::size_t len = 1; len <= 3; ++len) {
      std::size_t combos = 1;
      for (std::size_t k = 0; k < len; ++k) combos *= n;
      for (std::size_t c = 0; c < combos; ++c) {
        token.clear();
        for (std::size_t k = 0, v = c; k < len; ++k, v /= n) token += alphabet[v % n];
        const MOVE m = b.parse_SAN(token);
        if (!m.empty()) {
          EXPECT_LT(legal.index_of(m), legal.m_count) << token;
        }
      }
    }
  }
}

}  // namespace
