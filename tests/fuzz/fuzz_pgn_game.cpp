// A whole PGN stream through the whole-game reader, as the annotate mode reads it: every game read
// must replay from its start position through the legal-move lists with one comment slot a move,
// and written back as annotated PGN (SAN, numbers, marks and better lines from the game's own
// moves) it must read again as the same game.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "book/pgn_game_reader.h"
#include "core/board.h"
#include "full/wdl.h"
#include "modes/annotated_pgn.h"
#include "modes/game_analysis.h"
#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(fuzz::as_string(data, size));
  PGN_GAME_READER reader(in);
  const full::WDL_MODEL model;
  PGN_GAME game;
  for (unsigned guard = 0;; ++guard) {
    FUZZ_CHECK(guard <= size + 1);  // every call consumes input
    const PGN_GAME_READER::STATUS status = reader.next(game);
    if (status == PGN_GAME_READER::END) break;
    if (status == PGN_GAME_READER::BAD_GAME) {
      FUZZ_CHECK(!reader.error().empty());
      FUZZ_CHECK(reader.error_line() >= game.m_line);
      continue;
    }
    FUZZ_CHECK(game.m_comments.size() == game.m_moves.size());
    FUZZ_CHECK(game.m_moves.size() <= PGN_GAME_READER::MAX_PLIES);
    // Replay, and a made-up analysis: every third move a mistake whose better line is the game's
    // next two moves seen from the move's own position.
    GAME_ANALYSIS a;
    BOARD board = game.m_start;
    for (std::size_t i = 0; i < game.m_moves.size(); ++i) {
      const MOVE_MAKER legal(board);
      const unsigned k = legal.index_of(game.m_moves[i]);
      FUZZ_CHECK(k < legal.m_count);
      a.m_boards.push_back(board);
      a.m_views.emplace_back();
      a.m_views.back().m_line.assign(game.m_moves.begin() + static_cast<std::ptrdiff_t>(i),
                                     game.m_moves.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, game.m_moves.size())));
      a.m_drops.push_back(0.0);
      a.m_marks.push_back(i % 3 == 2 ? MARK_MISTAKE : i % 3 == 1 ? MARK_INACCURACY : MARK_NONE);
      board = legal.board(k);
    }
    a.m_boards.push_back(board);
    a.m_views.emplace_back();
    std::ostringstream out;
    write_annotated_game(out, game, a, "fuzz", model);
    std::istringstream again(out.str());
    PGN_GAME_READER second(again);
    PGN_GAME copy;
    FUZZ_CHECK(second.next(copy) == PGN_GAME_READER::GAME);
    FUZZ_CHECK(copy.m_moves == game.m_moves);
    FUZZ_CHECK(copy.m_start == game.m_start);
    FUZZ_CHECK(copy.m_result == game.m_result);
  }
  return 0;
}
