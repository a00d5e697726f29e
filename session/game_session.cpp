/*
 * Runs one game and at most one job, an engine search or a perft, on a worker thread. A job claims
 * the session by setting m_searching under m_mutex, works on copies taken in that same locked
 * step, and clears the flag after its last callback; m_finished then wakes the waiters. Position
 * changes go through set_fen, play_locked and undo, which keep the history vectors and the
 * repetition table in step with m_board. m_stop and the caller's ponder flag carry orders from the
 * front end to the running job.
 */
#include "session/game_session.h"

#include <cstdlib>
#include <utility>

#include "core/constant_table.h"
#include "core/zk_assert.h"
#include "full/full_engine.h"
#include "search/engine_options.h"
#include "movegen/move_maker.h"
#include "movegen/perft.h"
#include "notation/coordinate.h"

GAME_SESSION::GAME_SESSION(std::ostream& driver_out, int trace)
    : m_board(),
      m_halfmove_clock(0),
      m_engine_side(ENGINE_NONE),
      m_searching(false),
      m_stop(false),
      m_classic(new CLASSIC_ENGINE(driver_out, trace)),
      m_kind(CLASSIC) {
  set_start();
}

GAME_SESSION::~GAME_SESSION() {
  // Every search ends soon after the flag is set, a held infinite one included.
  stop();
  // A thread that has finished running stays joinable until it is joined, and destroying a
  // joinable std::thread terminates the program.
  if (m_thread.joinable()) m_thread.join();
}

// --- position ---

void GAME_SESSION::record(const BOARD& board) { ++m_repetitions[board.zobrist_hash(CONSTANT_TABLE::random_values)]; }

void GAME_SESSION::unrecord(const BOARD& board) {
  // A count that reaches 0 is erased, so the table's size stays the number of distinct positions.
  // A position seen twice goes from 2 to 1 and keeps its entry; the next undo of it removes the
  // entry.
  const auto it = m_repetitions.find(board.zobrist_hash(CONSTANT_TABLE::random_values));
  ZK_ASSERT(it != m_repetitions.end());
  if (--it->second == 0) m_repetitions.erase(it);
}

void GAME_SESSION::set_start() {
  const bool ok = set_fen(START_FEN);
  ZK_ASSERT(ok);
}

bool GAME_SESSION::set_fen(const std::string& fen, std::string* rest) {
  BOARD board;
  std::string tail;
  // chess960() locks m_mutex itself, so it has to be called before the lock below: the mutex is
  // not recursive. Reading into a local board leaves the game untouched when the text is refused.
  if (!board.read_fen(fen, tail, chess960()) || !board.is_valid()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_board = board;
  m_history.clear();
  m_moves.clear();
  m_halfmove_clocks.clear();
  // The half-move counter may follow the four fields; anything else reads as 0.
  std::size_t i = tail.find_first_not_of(" \t");
  const long clock = i == std::string::npos ? 0 : std::strtol(tail.c_str() + i, nullptr, 10);
  // Clamped while still a long, before narrowing to int. A tail of " 12 40" gives 12, "-3" gives
  // 0, and a number too long for strtol saturates and ends as 100000.
  m_halfmove_clock = clock < 0 ? 0 : clock > 100000 ? 100000 : static_cast<int>(clock);
  m_repetitions.clear();
  record(m_board);
  if (rest != nullptr) *rest = tail;
  return true;
}

bool GAME_SESSION::play_move(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Reads m_chess960 directly and goes on to play_locked, because chess960() and play() would lock
  // the mutex already held here.
  const MOVE m = read_coordinate_move(m_board, MOVE_MAKER(m_board), text, m_chess960);
  return !m.empty() && play_locked(m);
}

bool GAME_SESSION::play(MOVE move) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return play_locked(move);
}

bool GAME_SESSION::play_locked(MOVE move) {
  const MOVE_MAKER legal(m_board);
  const unsigned i = legal.index_of(move);
  if (i == legal.m_count) return false;
  // A pawn move or a capture starts the fifty-move count again.
  const bool irreversible = m_board.ally_piece_bb(P)[move.from()] || m_board.enemy_bb()[move.to()];
  // Entry k of the three vectors belongs to half-move k, so they grow and shrink together. The
  // clock is stored because it cannot be worked out backwards: at clock 7 a pawn move stores 7 and
  // sets 0, and undo needs the 7 again.
  m_history.push_back(m_board);
  m_moves.push_back(move);
  m_halfmove_clocks.push_back(m_halfmove_clock);
  m_halfmove_clock = irreversible ? 0 : m_halfmove_clock + 1;
  m_board = legal.board(i);
  record(m_board);
  return true;
}

bool GAME_SESSION::undo() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_history.empty()) return false;
  // Has to come before m_board is replaced, since the key is computed from the position being
  // taken back.
  unrecord(m_board);
  m_board = m_history.back();
  m_history.pop_back();
  m_moves.pop_back();
  m_halfmove_clock = m_halfmove_clocks.back();
  m_halfmove_clocks.pop_back();
  return true;
}

void GAME_SESSION::set_chess960(bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_chess960 = on;
}

bool GAME_SESSION::chess960() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_chess960;
}

BOARD GAME_SESSION::board() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_board;
}

std::vector<BOARD> GAME_SESSION::history() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_history;
}

std::vector<MOVE> GAME_SESSION::moves() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_moves;
}

std::size_t GAME_SESSION::ply_count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_history.size();
}

bool GAME_SESSION::white_to_move() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_board.m_color == L;
}

std::vector<MOVE> GAME_SESSION::legal_moves() const {
  // The copy is taken under the lock and the moves are generated outside it, so a slow caller does
  // not hold up the search thread.
  const BOARD board = this->board();
  const MOVE_MAKER legal(board);
  return std::vector<MOVE>(legal.m_moves, legal.m_moves + legal.m_count);
}

int GAME_SESSION::repetitions() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_repetitions.find(m_board.zobrist_hash(CONSTANT_TABLE::random_values));
  return it == m_repetitions.end() ? 0 : it->second;
}

std::size_t GAME_SESSION::repetition_table_size() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_repetitions.size();
}

GAME_SESSION::ENGINE_SIDE GAME_SESSION::engine_side() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_engine_side;
}

void GAME_SESSION::set_engine_side(ENGINE_SIDE side) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_engine_side = side;
}

int GAME_SESSION::halfmove_clock() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_halfmove_clock;
}

std::string GAME_SESSION::move_text(const BOARD& root, MOVE move, bool chess960) {
  return coordinate_text(root, move, chess960);
}

// --- engines ---

bool GAME_SESSION::set_engine(ENGINE_KIND kind) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // engine() reads m_kind without the lock on the search thread, so the kind must stay fixed while
  // a search runs.
  if (m_searching) return false;
  m_kind = kind;
  return true;
}

GAME_SESSION::ENGINE_KIND GAME_SESSION::engine_kind() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_kind;
}

std::string GAME_SESSION::set_engine_option(const std::string& name, const std::string& value) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ZK_ASSERT(!m_searching);
  }
  // A button acts once; every other option is kept, its last value only, for an engine built later.
  if (name != engine_option::CLEAR_HASH) {
    // A repeated name keeps its first place in the list: Hash 16, Threads 4, Hash 64 leaves Hash
    // 64 ahead of Threads 4, and a later build applies them in that order.
    auto it = m_full_options.begin();
    while (it != m_full_options.end() && it->first != name) ++it;
    if (it == m_full_options.end()) m_full_options.emplace_back(name, value);
    else it->second = value;
  }
  std::string message;
  // An engine already built takes the option now. Otherwise the stored list is enough, and the
  // build for EVAL_FILE replays that list, the value just stored included, so the option is not
  // set a second time.
  if (m_full) m_full->set_option(name, value, message);
  // A network file is read when it is named, so that its message (loaded, or refused and why)
  // reaches the user now, whichever engine is chosen.
  else if (name == engine_option::EVAL_FILE) message = build_full_engine(name);
  return message;
}

void GAME_SESSION::new_game() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ZK_ASSERT(!m_searching);
  }
  engine().new_game();
}

std::string GAME_SESSION::build_full_engine(const std::string& said) {
  m_full.reset(new full::FULL_ENGINE());
  std::string message, kept;
  for (const auto& option : m_full_options) {
    // Cleared for each option, so that one that says nothing is not credited with the message of
    // the option before it.
    message.clear();
    m_full->set_option(option.first, option.second, message);
    if (option.first == said) kept = message;
  }
  return kept;
}

const full::FULL_ENGINE& GAME_SESSION::full_engine() {
  if (!m_full) build_full_engine("");
  return *m_full;
}

// start calls this before the thread exists and run_search calls it again on the thread. Both get
// the same object, because set_engine refuses while m_searching is true and a built full engine is
// not replaced.
ENGINE& GAME_SESSION::engine() {
  if (m_kind == CLASSIC) return *m_classic;
  if (!m_full) build_full_engine("");
  return *m_full;
}

SEARCH_RESULT GAME_SESSION::last_result() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_last_result;
}

// --- search ---

bool GAME_SESSION::start(SEARCH_LIMITS limits, SEARCH_REPORT_SINK sink, DONE_CALLBACK done) {
  SEARCH_TASK task;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_searching) return false;
    m_searching = true;
    // Reset in the same locked step that claims the session, so a stop() arriving afterwards, even
    // before the thread is created, still ends this search.
    m_stop.store(false);
    task.m_root = m_board;
    task.m_history = m_history;
    task.m_halfmove_clock = m_halfmove_clock;
    m_ponder = limits.m_ponder;
  }
  // The previous search's thread has called its done callback; it only has to end.
  if (m_thread.joinable()) m_thread.join();
  limits.m_stop = &m_stop;
  // Set before engine() below, so the time a first build takes counts as part of the time measured
  // from m_start.
  if (limits.m_start == SEARCH_LIMITS::CLOCK::time_point{}) limits.m_start = SEARCH_LIMITS::CLOCK::now();
  // Built here, on the calling thread, so that a table is allocated before the search starts.
  engine();
  m_thread = std::thread(&GAME_SESSION::run_search, this, std::move(task), limits, std::move(sink), std::move(done));
  return true;
}

void GAME_SESSION::run_search(SEARCH_TASK task, SEARCH_LIMITS limits, SEARCH_REPORT_SINK sink, DONE_CALLBACK done) {
  const BOARD& root = task.m_root;
  // The front ends see only moves pieces really make: every report's line is checked against the
  // legal moves along it, the answer against the root's and the expected reply against the moves
  // after the answer.
  SEARCH_REPORT_SINK checked;
  if (sink) {
    // Holds references to this call's parameters, so it must not be used after run_search returns.
    // With no sink, checked stays empty and the engine is handed an empty sink too.
    checked = [&sink, &root](const SEARCH_REPORT& report) {
      SEARCH_REPORT real = report;
      real.keep_real_moves(root);
      sink(real);
    };
  }
  SEARCH_RESULT result = engine().search(task, limits, checked);
  {
    const MOVE_MAKER legal(root);
    const MOVE answer = real_move(legal, result.m_move);
    // i == m_count means there is no usable answer. The expected reply is then dropped, having no
    // position to be checked in, and the first legal move answers; with no legal moves at all the
    // answer is empty.
    const unsigned i = answer.empty() ? legal.m_count : legal.index_of(answer);
    result.m_ponder = i < legal.m_count && !result.m_ponder.empty() ? real_move(legal.board(i), result.m_ponder) : MOVE();
    result.m_move = i < legal.m_count ? answer : legal.m_count > 0 ? legal.move(0) : MOVE();
  }
  const MOVE best = result.m_move;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored before the wait and the callback, so that last_result() is already right inside done.
    m_last_result = result;
  }
  // The answer to an infinite search waits for the word to stop, that of a ponder search for stop or
  // ponderhit.
  const auto may_answer = [this, &limits] {
    // A plain timed search passes at once. One that is both infinite and pondering still needs
    // stop(), since clearing the ponder flag does not lift m_infinite.
    return m_stop.load() || (!limits.m_infinite && (limits.m_ponder == nullptr || !limits.m_ponder->load()));
  };
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, may_answer);
  }
  // Called with no lock held, because the callback may play the move or read the position, and
  // those members lock m_mutex.
  if (done) done(best, root);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // From here another start may claim the session and join this thread, which has only the
    // notification left to do.
    m_searching = false;
  }
  m_finished.notify_all();
}

bool GAME_SESSION::start_perft(int depth, std::function<void(const std::string&)> line) {
  BOARD root;
  bool chess960;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_searching) return false;
    m_searching = true;
    m_stop.store(false);
    // Forgets the flag of an earlier ponder search, so that ponderhit() during a perft writes
    // nothing.
    m_ponder = nullptr;
    root = m_board;
    chess960 = m_chess960;
  }
  if (m_thread.joinable()) m_thread.join();
  m_thread = std::thread([this, root, chess960, depth, line] {
    std::uint64_t total = 0;
    // The callback can capture by reference because the counting runs inside this call. A stopped
    // count returns false, and its partial total is not printed.
    const bool complete = perft_divide(
        root, depth, &m_stop,
        [&](const BOARD& b, MOVE move, std::uint64_t nodes) {
          line(coordinate_text(b, move, chess960) + ": " + std::to_string(nodes));
        },
        total);
    if (complete) {
      line("");
      line("Nodes searched: " + std::to_string(total));
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_searching = false;
    }
    m_finished.notify_all();
  });
  return true;
}

void GAME_SESSION::stop() {
  {
    // Under the mutex, so that a search holding its answer cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop.store(true);
  }
  m_finished.notify_all();
}

void GAME_SESSION::ponderhit() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_ponder keeps pointing at the caller's flag after a search ends, when that flag may be
    // gone; the m_searching test keeps this from writing to it.
    if (m_searching && m_ponder != nullptr) m_ponder->store(false);
  }
  m_finished.notify_all();
}

void GAME_SESSION::wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // m_finished serves both callers waiting here and a search holding its answer, so each tests its
  // own condition on waking and notifiers wake all. Without a job this returns at once.
  m_finished.wait(lock, [this] { return !m_searching; });
}

bool GAME_SESSION::is_searching() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_searching;
}

void GAME_SESSION::join() {
  stop();
  // Inside the done callback this would block forever, as m_searching clears only after that
  // callback returns.
  wait();
  if (m_thread.joinable()) m_thread.join();
}
