#include "core/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/zk_assert.h"

namespace {

// The pending temporary file, for the signal handler: a fixed buffer, as a handler may only make
// async-signal-safe calls.
char pending_path[4096];
volatile std::sig_atomic_t pending = 0;

constexpr std::size_t N_SIGNALS = 4;
const int CLEANED_SIGNALS[N_SIGNALS] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction previous_actions[N_SIGNALS];

// Removes the file, puts the signal's previous action back and raises the signal again: it is
// delivered to that action once this handler returns.
extern "C" void remove_pending_and_reraise(int sig) {
  if (pending) unlink(pending_path);
  pending = 0;
  for (std::size_t i = 0; i < N_SIGNALS; ++i)
    if (CLEANED_SIGNALS[i] == sig) sigaction(sig, &previous_actions[i], nullptr);
  raise(sig);
}

// Blocks the cleaned signals; returns the mask before.
sigset_t block_signals() {
  sigset_t set, before;
  sigemptyset(&set);
  for (int sig : CLEANED_SIGNALS) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &before);
  return before;
}

void watch_signals() {
  for (std::size_t i = 0; i < N_SIGNALS; ++i) {
    sigaction(CLEANED_SIGNALS[i], nullptr, &previous_actions[i]);
    // A signal the process ignores (as under nohup) cannot end it, so it stays ignored.
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = remove_pending_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(CLEANED_SIGNALS[i], &action, nullptr);
  }
}

void restore_signals() {
  for (std::size_t i = 0; i < N_SIGNALS; ++i)
    sigaction(CLEANED_SIGNALS[i], &previous_actions[i], nullptr);
}

std::string describe(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

FILE_REPLACEMENT::FILE_REPLACEMENT(const std::string& target) : m_target(target) {
  ZK_ASSERT(!pending);
  std::error_code error;
  if (std::filesystem::is_symlink(m_target, error)) {
    const std::filesystem::path resolved = std::filesystem::canonical(m_target, error);
    if (!error) m_target = resolved.string();
  }
  if (std::filesystem::is_directory(m_target, error)) {
    m_error = "it is a directory";
    return;
  }
  m_temp = m_target + ".tmp-XXXXXX";
  if (m_temp.size() >= sizeof pending_path) {
    m_error = "the name is too long";
    return;
  }
  // The signals wait while the file is created and made known to the handler, so that no moment
  // leaves it behind.
  std::memcpy(pending_path, m_temp.c_str(), m_temp.size() + 1);
  const sigset_t mask = block_signals();
  watch_signals();
  m_fd = mkstemp(pending_path);
  if (m_fd >= 0) pending = 1;
  const int mkstemp_error = errno;
  if (m_fd < 0) restore_signals();
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (m_fd < 0) {
    errno = mkstemp_error;
    m_error = describe("cannot create a file there");
    return;
  }
  m_temp = pending_path;

  struct stat old;
  mode_t mode;
  if (stat(m_target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(m_fd, mode) != 0) {
    m_error = describe("cannot set the permissions");
    discard();
    return;
  }
  m_stream.open(m_temp, std::ios::binary | std::ios::trunc);
  if (!m_stream.is_open()) {
    m_error = describe("cannot open the temporary file");
    discard();
  }
}

FILE_REPLACEMENT::~FILE_REPLACEMENT() {
  if (m_fd >= 0) discard();
}

void FILE_REPLACEMENT::discard() {
  if (m_stream.is_open()) m_stream.close();
  unlink(m_temp.c_str());
  pending = 0;
  close(m_fd);
  m_fd = -1;
  restore_signals();
}

bool FILE_REPLACEMENT::commit() {
  ZK_ASSERT(m_fd >= 0);
  m_stream.close();
  if (m_stream.fail()) {
    m_error = "cannot write the temporary file";
    discard();
    return false;
  }
  if (fsync(m_fd) != 0) {
    m_error = describe("cannot sync the temporary file");
    discard();
    return false;
  }
  if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    m_error = describe("cannot rename the temporary file over it");
    discard();
    return false;
  }
  pending = 0;
  close(m_fd);
  m_fd = -1;
  restore_signals();
  return true;
}
