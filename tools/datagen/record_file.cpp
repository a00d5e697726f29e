/*
 * Keeps an append-only file of 32-byte records in step with a small text state that says how much
 * of it counts. Opening loads the state and cuts the records back to the size it names; after that
 * each appended game goes to the records first and to the state second. The member m_state is the
 * copy in memory that both steps work on, and every change to it is followed by a full rewrite of
 * the state file. Calls that append or change settings need a successful open before them.
 */
#include "tools/datagen/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zk_tools {

namespace {

// Compared as a whole line when reading, so changing this text makes existing state files
// unreadable.
constexpr const char* STATE_HEADER = "zelkora-datagen records state 1";

// One call may take only part of the data: if 40 of 96 bytes are written, the next call starts at
// byte 40 with 56 left. An interrupted call is simply repeated.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool read_record_state(const std::string& text, RECORD_STATE& out, std::string& error) {
  out = RECORD_STATE();
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != STATE_HEADER) {
    error = "not a state file of this program";
    return false;
  }
  bool have_bytes = false;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "bytes") {
      have_bytes = static_cast<bool>(in >> out.m_bytes);
    } else if (word == "seed") {
      std::uint64_t seed;
      RECORD_STATE::SEED_STATE s;
      std::string a, b, c;
      if (!(in >> seed >> a >> s.m_next_game >> b >> s.m_games >> c >> s.m_positions) || a != "next" ||
          b != "games" || c != "positions") {
        error = "unreadable line: " + line;
        return false;
      }
      // A seed named twice keeps its last line.
      out.m_seeds[seed] = s;
    } else if (word == "setting") {
      std::string name, value;
      in >> name;
      // Blanks before the value are dropped and the rest of the line is taken whole, so a value
      // may contain blanks but could not keep a leading one.
      std::getline(in >> std::ws, value);
      if (name.empty() || value.empty()) {
        error = "unreadable line: " + line;
        return false;
      }
      out.m_settings[name] = value;
    } else if (!word.empty()) {
      error = "unreadable line: " + line;
      return false;
    }
  }
  // A size must fall between two records: 96 passes, 100 leaves a remainder of 4 and is refused.
  if (!have_bytes || out.m_bytes % 32 != 0) {
    error = "names no size";
    return false;
  }
  return true;
}

std::string record_state_text(const RECORD_STATE& state) {
  std::ostringstream text;
  text << STATE_HEADER << "\nbytes " << state.m_bytes << "\n";
  for (const auto& kv : state.m_settings) text << "setting " << kv.first << " " << kv.second << "\n";
  for (const auto& kv : state.m_seeds)
    text << "seed " << kv.first << " next " << kv.second.m_next_game << " games " << kv.second.m_games << " positions "
         << kv.second.m_positions << "\n";
  return text.str();
}

RECORD_FILE::~RECORD_FILE() {
  if (m_fd >= 0) ::close(m_fd);
}

bool RECORD_FILE::open(const std::string& path, std::string& error) {
  m_path = path;
  m_state = RECORD_STATE();
  m_cut = 0;
  // With O_APPEND each write lands at the current end of the file, so after the cut below no seek
  // is needed.
  m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (m_fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(m_fd, &st) != 0) {
    error = "cannot stat " + path;
    return false;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);

  std::ifstream state(state_path(path), std::ios::binary);
  if (state) {
    std::ostringstream text;
    text << state.rdbuf();
    std::string why;
    if (!read_record_state(text.str(), m_state, why)) {
      error = state_path(path) + ": " + why;
      return false;
    }
    if (size < m_state.m_bytes) {
      error = path + " is shorter than its state says (" + std::to_string(size) + " < " +
              std::to_string(m_state.m_bytes) + " bytes): it was replaced or cut";
      return false;
    }
  } else if (size > 0) {
    error = path + " holds records but has no state file " + state_path(path) +
            ": its games cannot be numbered; write to another file (files of records concatenate)";
    return false;
  }
  // Bytes past the named size belong to a game the state never confirmed: with 320 in the state
  // and 400 in the file, 80 are cut. A new file has size 0 and a default state, so nothing is cut.
  if (size > m_state.m_bytes) {
    if (::ftruncate(m_fd, static_cast<off_t>(m_state.m_bytes)) != 0) {
      error = "cannot cut " + path + " back to " + std::to_string(m_state.m_bytes) + " bytes";
      return false;
    }
    m_cut = size - m_state.m_bytes;
  }
  // Written before any game, so that a run killed during its first append leaves a state to repair
  // from, not records without one.
  return write_state(error);
}

RECORD_FILE::SEED_STATE RECORD_FILE::seed_state(std::uint64_t seed) const {
  const auto it = m_state.m_seeds.find(seed);
  return it == m_state.m_seeds.end() ? SEED_STATE() : it->second;
}

bool RECORD_FILE::append_game(std::uint64_t seed, std::uint64_t n, const std::string& bytes, std::string& error) {
  if (bytes.size() % 32 != 0) {
    error = "a game's records must be whole";
    return false;
  }
  // If this fails part way, m_state still names the old end, and the next open removes the partial
  // bytes.
  if (!write_all(m_fd, bytes.data(), bytes.size())) {
    error = "writing " + m_path + " failed: " + std::strerror(errno);
    return false;
  }
  m_state.m_bytes += bytes.size();
  SEED_STATE& s = m_state.m_seeds[seed];
  // Games may be appended out of order: after game 7 and then game 5 the next number stays 8.
  if (n + 1 > s.m_next_game) s.m_next_game = n + 1;
  // A game without records still counts as played, and its number is not used again.
  s.m_games += 1;
  s.m_positions += bytes.size() / 32;
  return write_state(error);
}

bool RECORD_FILE::set_settings(const std::map<std::string, std::string>& settings, std::string& error) {
  // Every pair is checked before m_settings changes, so a refused map leaves the kept settings as
  // they were.
  for (const auto& kv : settings) {
    const bool bad_name = kv.first.empty() || kv.first.find_first_of(" \t\r\n") != std::string::npos;
    const bool bad_value = kv.second.empty() || kv.second.find_first_of("\r\n") != std::string::npos ||
                           kv.second.front() == ' ' || kv.second.front() == '\t';
    if (bad_name || bad_value) {
      error = "a setting cannot be kept in the state: " + kv.first + " " + kv.second;
      return false;
    }
  }
  m_state.m_settings = settings;
  return write_state(error);
}

bool RECORD_FILE::write_state(std::string& error) {
  const std::string body = record_state_text(m_state), final_path = state_path(m_path), temp = final_path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0 && write_all(fd, body.data(), body.size());
  // The file is closed even when writing failed, and a failing close also counts as an error,
  // since it can report a late write error.
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  // The rename comes only after a complete write, so a failure before it leaves the previous state
  // file in place.
  ok = ok && std::rename(temp.c_str(), final_path.c_str()) == 0;
  if (!ok) error = "cannot write " + final_path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace zk_tools
