// A file of training records (tools/common/training_record.h) that a data run appends to a whole
// game at a time, and that survives being killed at any moment.
//
// Beside the file <out> lies its state file <out>.state: the size in bytes the file had after the
// last game written, and for every seed written into the file the next game number and the games
// and positions so far. After each game the records are appended to the file in one write, then
// the state is rewritten (a new file renamed over the old one, so it is always whole). Opening
// again repairs: the file is cut back to the size the state names, which removes a partial record
// and a game whose state was never written, so no game is ever in the file twice; the game
// numbers of a seed go on after the highest one written (games still being played when the run
// stopped are skipped, not replayed). Runs with different seeds add up in one file.
//
// A file with records but no state file is refused (its games could not be numbered), and so is a
// file shorter than its state says (it was replaced or cut by someone else).
//
// The state also keeps the settings the file's games were played with, as name and value texts
// (lines "setting NAME VALUE", the value the rest of the line); what they are and when they must
// match is the writer's (self_play.h). A file written before settings were kept has none.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zk_tools {

// What a state file holds. Its text: a header line, "bytes N", then lines "setting NAME VALUE" and
// "seed S next N games G positions P", in any order; empty lines are skipped.
struct RECORD_STATE {
  struct SEED_STATE {
    std::uint64_t m_next_game = 0;
    std::uint64_t m_games = 0;
    std::uint64_t m_positions = 0;
    bool operator==(const SEED_STATE& o) const {
      return m_next_game == o.m_next_game && m_games == o.m_games && m_positions == o.m_positions;
    }
  };
  std::uint64_t m_bytes = 0;
  std::map<std::uint64_t, SEED_STATE> m_seeds;
  std::map<std::string, std::string> m_settings;
};

// The state in text (any bytes from outside); false with the reason in error when it is not one,
// or names no size that holds whole records. Whatever reads writes back (record_state_text) as a
// text that reads as the same state.
bool read_record_state(const std::string& text, RECORD_STATE& out, std::string& error);
std::string record_state_text(const RECORD_STATE& state);

class RECORD_FILE {
 public:
  using SEED_STATE = RECORD_STATE::SEED_STATE;

  RECORD_FILE() = default;
  ~RECORD_FILE();
  RECORD_FILE(const RECORD_FILE&) = delete;
  RECORD_FILE& operator=(const RECORD_FILE&) = delete;

  // Opens (creating) and repairs the file; false with a message in error otherwise.
  bool open(const std::string& path, std::string& error);
  // Appends one game of game number n of seed (whole records, bytes.size() a multiple of 32) and
  // records it in the state. Not thread-safe: one writer at a time.
  bool append_game(std::uint64_t seed, std::uint64_t n, const std::string& bytes, std::string& error);

  std::uint64_t positions() const { return m_state.m_bytes / 32; }
  std::uint64_t cut_bytes() const { return m_cut; }  // what open removed
  SEED_STATE seed_state(std::uint64_t seed) const;
  // The settings in the state (empty: none kept), and their replacement, written to the state at
  // once. A name is one word; neither may hold a line break; the value may not be empty nor start
  // with a blank.
  const std::map<std::string, std::string>& settings() const { return m_state.m_settings; }
  bool set_settings(const std::map<std::string, std::string>& settings, std::string& error);
  static std::string state_path(const std::string& path) { return path + ".state"; }

 private:
  bool write_state(std::string& error);

  std::string m_path;
  int m_fd = -1;
  std::uint64_t m_cut = 0;
  RECORD_STATE m_state;
};

}  // namespace zk_tools
