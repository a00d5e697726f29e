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
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zk_tools {

class RECORD_FILE {
 public:
  struct SEED_STATE {
    std::uint64_t m_next_game = 0;
    std::uint64_t m_games = 0;
    std::uint64_t m_positions = 0;
  };

  RECORD_FILE() = default;
  ~RECORD_FILE();
  RECORD_FILE(const RECORD_FILE&) = delete;
  RECORD_FILE& operator=(const RECORD_FILE&) = delete;

  // Opens (creating) and repairs the file; false with a message in error otherwise.
  bool open(const std::string& path, std::string& error);
  // Appends one game of game number n of seed (whole records, bytes.size() a multiple of 32) and
  // records it in the state. Not thread-safe: one writer at a time.
  bool append_game(std::uint64_t seed, std::uint64_t n, const std::string& bytes, std::string& error);

  std::uint64_t positions() const { return m_bytes / 32; }
  std::uint64_t cut_bytes() const { return m_cut; }  // what open removed
  SEED_STATE seed_state(std::uint64_t seed) const;
  static std::string state_path(const std::string& path) { return path + ".state"; }

 private:
  bool write_state(std::string& error);

  std::string m_path;
  int m_fd = -1;
  std::uint64_t m_bytes = 0;
  std::uint64_t m_cut = 0;
  std::map<std::uint64_t, SEED_STATE> m_seeds;
};

}  // namespace zk_tools
