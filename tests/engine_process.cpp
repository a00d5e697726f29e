/*
 * Starts the binary with redirected standard streams, then collects its output and the way it
 * ended. The constructor prepares descriptors, arguments and environment before forking, and the
 * child attaches them, applies the limits and executes the binary. Waiting polls until exit or
 * deadline, and only then reads the captured text. Capture goes to temporary files, so a talkative
 * child cannot stall on a full pipe while the parent merely polls.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

// The rewind is essential: the child inherited this file's offset through fork, so its writes left
// the shared position at the end of the text.
std::string read_all(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const ENGINE_RUN_OPTIONS& options, int in_fd, int out_fd, int err_fd,
                             char** argv, char** envp) {
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  // Closing must follow the dup2 calls, which would otherwise open 0, 1 and 2 again.
  for (int fd : options.closed_descriptors) close(fd);
  // An ignored signal stays ignored across exec, so the parent's own SIG_IGN would reach the
  // engine without this reset.
  signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
  if (!options.work_dir.empty() && chdir(options.work_dir.c_str()) != 0) _exit(126);
  if (options.address_space_limit != 0) {
    const rlimit limit{options.address_space_limit, options.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (options.file_size_limit != 0) {
    const rlimit limit{options.file_size_limit, options.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // A child ended by a signal that dumps core leaves no core file in the test's folder.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  execve(ZELKORA_BINARY, argv, envp);
  // Reached only when execve fails; status 127 tells that apart from the 126 of a failed chdir.
  _exit(127);
}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::vector<std::string> engine_words(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.push_back(ZELKORA_BINARY);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// The pointers lead into the strings' own buffers, so changing or resizing words afterwards can
// leave them dangling.
std::vector<char*> c_argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

ENGINE_CHILD::ENGINE_CHILD(const std::vector<std::string>& args, const ENGINE_RUN_OPTIONS& options)
    : m_timeout_seconds(options.timeout_seconds), m_started_ms(now_ms()) {
  m_out = std::tmpfile();
  m_err = std::tmpfile();
  if (m_out == nullptr || m_err == nullptr) throw std::runtime_error("tmpfile failed");
  int in_fd = -1, feed_fd = -1;
  if (options.input_through_pipe) {
    // The feeder's writes must fail with EPIPE when the engine stops reading, not end the test.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Close-on-exec keeps the write end out of the engine, which would otherwise hold its own
    // input open and never see its end.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    in_fd = fds[0];
    feed_fd = fds[1];
  } else {
    m_in = std::tmpfile();
    if (m_in == nullptr) throw std::runtime_error("tmpfile failed");
    std::fwrite(options.input.data(), 1, options.input.size(), m_in);
    std::fflush(m_in);
    // The child shares this offset, so without the rewind it would start reading at the end of the
    // input. Empty input gives an immediate end of file.
    std::rewind(m_in);
    in_fd = fileno(m_in);
  }
  int out_fd = fileno(m_out), gone_fds[2] = {-1, -1};
  if (!options.output_file.empty()) {
    out_fd = open(options.output_file.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_fd < 0) throw std::runtime_error("cannot open " + options.output_file);
  } else if (options.output_reader_gone) {
    if (pipe2(gone_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    // With the only read end closed, a write by the child raises SIGPIPE, or fails with EPIPE if
    // that signal is ignored.
    close(gone_fds[0]);
    out_fd = gone_fds[1];
  }

  std::vector<std::string> words = engine_words(args);
  std::vector<char*> argv = c_argv(words);
  std::vector<std::string> variables = options.environment;
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());  // first, so they win over the test's
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);

  std::fflush(nullptr);
  m_pid = fork();
  if (m_pid < 0) throw std::runtime_error("fork failed");
  if (m_pid == 0) exec_child(options, in_fd, out_fd, fileno(m_err), argv.data(), envp.data());
  if (out_fd != fileno(m_out)) close(out_fd);
  if (options.input_through_pipe) {
    // Once the parent's copy is gone, the engine's exit closes the last read end and a blocked
    // feeder wakes with EPIPE.
    close(in_fd);
    // A separate thread is needed because input larger than the pipe's capacity blocks until the
    // engine reads. It owns a copy of the input, since options may be gone before it finishes.
    m_feeder = std::thread([feed_fd, input = options.input] {
      for (std::size_t at = 0; at < input.size();) {
        const ssize_t n = write(feed_fd, input.data() + at, input.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(feed_fd);
    });
  }
}

// The kill comes before the join: the feeder may be blocked on a full pipe and is released only
// when the reader dies.
ENGINE_CHILD::~ENGINE_CHILD() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (m_feeder.joinable()) m_feeder.join();
  for (std::FILE* f : {m_in, m_out, m_err})
    if (f != nullptr) std::fclose(f);
}

ENGINE_RUN ENGINE_CHILD::wait() {
  ENGINE_RUN run;
  int wait_status = 0;
  // The limit runs from construction: a start at 5000 ms with 120 seconds allowed gives a deadline
  // of 125000 ms.
  const long long deadline = m_started_ms + 1000LL * m_timeout_seconds;
  for (;;) {
    const pid_t done = waitpid(m_pid, &wait_status, WNOHANG);
    if (done == m_pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (now_ms() > deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &wait_status, 0);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The pid is already reaped and may be reused, so the destructor must not signal it.
  m_pid = -1;
  if (m_feeder.joinable()) m_feeder.join();
  // Only one of the two fields is set: after a fatal signal, status keeps its -1.
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  run.out = read_all(m_out);
  run.err = read_all(m_err);
  return run;
}

ENGINE_RUN run_engine(const std::vector<std::string>& args, const ENGINE_RUN_OPTIONS& options) {
  return ENGINE_CHILD(args, options).wait();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Directory iteration has no specified order, so sorting makes comparisons repeatable.
// Subdirectories are listed by name but not entered.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

SCRATCH_DIR::SCRATCH_DIR() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelkora-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

SCRATCH_DIR::~SCRATCH_DIR() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}
