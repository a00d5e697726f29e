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

// The signals whose default action ends the process and that a run may meet: the terminal's and
// kill's, a reader gone, the shell's file-size and processor-time limits, and an abort (a failed
// assertion, an exception nobody catches).
constexpr std::size_t N_SIGNALS = 8;
const int CLEANED_SIGNALS[N_SIGNALS] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ, SIGXCPU, SIGABRT};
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

// The name a chain of symbolic links ending nowhere leads to: the file that writing through the
// first link would create.
std::string end_of_dangling_links(const std::string& name) {
  std::filesystem::path path(name);
  std::error_code error;
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(path, error); ++hop) {
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path.string();
}

}  // namespace

FILE_REPLACEMENT::FILE_REPLACEMENT(const std::string& target) : m_target(target) {
  ZK_ASSERT(!pending);
  struct stat info;
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      m_error = "it is a directory";
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      // A FIFO, a terminal or another device holds no file to keep, and replacing it by a file
      // would break it: it is written directly.
      m_stream.open(target, std::ios::binary);
      if (m_stream.is_open()) {
        m_direct = true;
      } else {
        m_error = describe("cannot open it");
      }
      return;
    }
    // The file the name leads to, through every symbolic link (those of /dev/stdout included).
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(target, error);
    if (!error) m_target = resolved.string();
  } else if (errno == ENOENT) {
    m_target = end_of_dangling_links(target);
  } else {
    m_error = describe("cannot reach it");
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
  // Opened while it has mkstemp's owner-only mode; the target's mode comes at commit, so that a
  // read-only target is replaced by a read-only file too.
  m_stream.open(m_temp, std::ios::binary | std::ios::trunc);
  if (!m_stream.is_open()) {
    m_error = describe("cannot open the temporary file");
    discard();
  }
}

FILE_REPLACEMENT::~FILE_REPLACEMENT() {
  if (m_fd >= 0) discard();
}

bool FILE_REPLACEMENT::is_open() const { return m_fd >= 0 || m_direct; }

void FILE_REPLACEMENT::discard() {
  if (m_stream.is_open()) m_stream.close();
  unlink(m_temp.c_str());
  pending = 0;
  close(m_fd);
  m_fd = -1;
  restore_signals();
}

bool FILE_REPLACEMENT::commit() {
  ZK_ASSERT(is_open());
  m_stream.close();
  if (m_direct) {
    m_direct = false;
    if (m_stream.fail()) m_error = "cannot write it";
    return !m_stream.fail();
  }
  if (m_stream.fail()) {
    m_error = "cannot write the temporary file";
    discard();
    return false;
  }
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
