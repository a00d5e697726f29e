/*
 * Holds a line-by-line conversation with a child process over two pipes. Sent lines go straight to
 * the child's input, while its output is gathered in a pending buffer from which whole lines are
 * cut. Reads and the wait for exit each work against a deadline fixed at the start of the call. A
 * descriptor or pid of -1 marks that part as finished, so later calls and the destructor leave it
 * alone.
 */
#include "engine_session.h"

#include "tests/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using CLOCK = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as waiting forever.
int remaining_ms(CLOCK::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - CLOCK::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ENGINE_SESSION::ENGINE_SESSION(const std::vector<std::string>& args) {
  // A write to an engine that has exited must fail with EPIPE, not end the test process.
  signal(SIGPIPE, SIG_IGN);
  int to_engine[2];
  int from_engine[2];
  if (pipe2(to_engine, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  if (pipe2(from_engine, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");

  std::vector<std::string> words = engine_words(args);
  std::vector<char*> argv = c_argv(words);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec; dup2 clears close-on-exec.
    dup2(to_engine[0], STDIN_FILENO);
    dup2(from_engine[1], STDOUT_FILENO);
    execv(ZELKORA_BINARY, argv.data());
    _exit(127);
  }
  // The parent must drop the child's ends: holding the output's write end itself, it would never
  // see end of output.
  close(to_engine[0]);
  close(from_engine[1]);
  m_pid = pid;
  m_to_engine = to_engine[1];
  m_from_engine = from_engine[0];
}

ENGINE_SESSION::~ENGINE_SESSION() {
  close_input();
  if (m_from_engine >= 0) close(m_from_engine);
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

// A write may take only part of the text, so the loop continues from the first unsent byte. Also
// returns false once the input has been closed.
bool ENGINE_SESSION::send(const std::string& line) {
  if (m_to_engine < 0) return false;
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(m_to_engine, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ENGINE_SESSION::send_all(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (!send(line)) return false;
  return true;
}

// Buffered text is searched before polling, so a line already received is returned even with a
// timeout of zero. If "a\nb" arrives, the call returns "a" and "b" stays pending until its newline
// comes.
bool ENGINE_SESSION::read_line(std::string& line, int timeout_ms) {
  const CLOCK::time_point deadline = CLOCK::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const std::size_t newline = m_pending.find('\n');
    if (newline != std::string::npos) {
      line = m_pending.substr(0, newline);
      m_pending.erase(0, newline + 1);
      return true;
    }
    if (m_end_of_output) return false;
    pollfd p{m_from_engine, POLLIN, 0};
    const int ready = poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;  // time out
    char buffer[4096];
    const ssize_t n = read(m_from_engine, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_end_of_output = true;
      // End of output and read errors both end here; the next pass finds no newline and returns
      // false, leaving any partial line pending.
      continue;
    }
    m_pending.append(buffer, static_cast<std::size_t>(n));
  }
}

// One deadline covers the whole call, so each line gets only the time the earlier ones left over.
std::vector<std::string> ENGINE_SESSION::read_to_end(int timeout_ms) {
  const CLOCK::time_point deadline = CLOCK::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<std::string> lines;
  std::string line;
  while (read_line(line, remaining_ms(deadline))) lines.push_back(line);
  // After a mere timeout the fragment stays pending, since the rest of its line may still arrive.
  if (!m_pending.empty() && m_end_of_output) {
    lines.push_back(m_pending);  // a last line without its newline
    m_pending.clear();
  }
  return lines;
}

void ENGINE_SESSION::close_input() {
  if (m_to_engine >= 0) close(m_to_engine);
  m_to_engine = -1;
}

// The status can be collected once; a later call returns -1 because the pid has been cleared.
int ENGINE_SESSION::wait_exit(int timeout_ms) {
  if (m_pid <= 0) return -1;
  const CLOCK::time_point deadline = CLOCK::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (CLOCK::now() > deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      // The child is reaped, so the destructor must not signal a pid the system may have reused.
      m_pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m_pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no empty entry, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
