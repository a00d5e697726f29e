/*
 * Writes one analysed game as PGN: first the tags, then the moves as tokens that LINE_WRAP packs
 * into lines. The board and view at index i belong to the position before move i and those at i +
 * 1 to the position after it, so the analysis must hold one more of each than the game has moves.
 * The last line of moves reaches the stream only with the final flush.
 */
#include "modes/annotated_pgn.h"

#include <vector>

#include "movegen/move_maker.h"
#include "notation/san_text.h"

namespace {

// Collects tokens into lines of at most 79 characters.
class LINE_WRAP {
 public:
  explicit LINE_WRAP(std::ostream& out) : m_out(out) {}
  void add(const std::string& token) {
    // The 1 is the joining blank: 70 characters and a token of 8 make 79 and fit, while a token of
    // 9 starts a new line. A token is never split, even one with blanks inside.
    if (!m_line.empty() && m_line.size() + 1 + token.size() > 79) flush();
    if (!m_line.empty()) m_line += ' ';
    m_line += token;
  }
  void flush() {
    if (!m_line.empty()) m_out << m_line << '\n';
    m_line.clear();
  }

 private:
  std::ostream& m_out;
  std::string m_line;
};

const char* nag_of(MOVE_MARK mark) {
  switch (mark) {
    case MARK_INACCURACY: return "$6";
    case MARK_MISTAKE: return "$2";
    case MARK_BLUNDER: return "$4";
    default: return nullptr;
  }
}

// The better line from board as SAN with move numbers, ending at the first move that is not legal.
std::string line_text(BOARD board, const std::vector<MOVE>& line, int number) {
  std::string text = "(";
  for (std::size_t i = 0; i < line.size() && i < static_cast<std::size_t>(BETTER_LINE_PLIES); ++i) {
    const MOVE_MAKER legal(board);
    const unsigned k = legal.index_of(line[i]);
    if (k == legal.m_count) break;
    const bool black = board.m_color == D;
    // White's moves and the first one carry a number, so a line from Black's move 12 reads "(12...
    // Nf6 13. Nc3 d5)".
    if (i == 0 || !black) {
      if (i > 0) text += ' ';
      text += move_number_text(number, black);
    }
    text += ' ';
    text += san_text(board, line[i]);
    if (black) ++number;
    board = legal.board(k);
  }
  return text + ")";
}

}  // namespace

std::string move_number_text(int number, bool black) { return std::to_string(number) + (black ? "..." : "."); }

std::string pgn_tag_value(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    // The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from comparing as
    // negative and turning into blanks.
    out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return out;
}

void write_annotated_game(std::ostream& out, const PGN_GAME& game, const GAME_ANALYSIS& analysis,
                          const std::string& annotator, const full::WDL_MODEL& model) {
  bool annotator_written = false;
  for (const PGN_TAG& tag : game.m_tags) {
    const bool is_annotator = tag.m_name == "Annotator";
    // The first Annotator tag is replaced where it stands and later ones are dropped.
    if (is_annotator && annotator_written) continue;
    out << '[' << tag.m_name << " \"" << pgn_tag_value(is_annotator ? annotator : tag.m_value) << "\"]\n";
    annotator_written = annotator_written || is_annotator;
  }
  if (!annotator_written) out << "[Annotator \"" << pgn_tag_value(annotator) << "\"]\n";
  out << '\n';

  LINE_WRAP wrap(out);
  int number = game.m_first_move_number;
  bool need_number = true;  // the next move needs its number (a first move, or Black's after a comment)
  for (std::size_t i = 0; i < game.m_moves.size(); ++i) {
    const BOARD& board = analysis.m_boards[i];
    const bool black = board.m_color == D;
    if (!black || need_number) wrap.add(move_number_text(number, black));
    wrap.add(san_text(board, game.m_moves[i]));
    const MOVE_MARK mark = analysis.m_marks[i];
    if (const char* nag = nag_of(mark)) wrap.add(nag);
    wrap.add("{[%eval " + eval_text(analysis.m_views[i + 1], analysis.m_boards[i + 1], model) + "]}");
    // The better line starts from the position before the move, hence view i and the same move
    // number.
    if (mark == MARK_MISTAKE || mark == MARK_BLUNDER) wrap.add(line_text(board, analysis.m_views[i].m_line, number));
    need_number = true;  // every move is followed by a comment
    if (black) ++number;
  }
  wrap.add(game.m_result);
  wrap.flush();
  out << '\n';
}
