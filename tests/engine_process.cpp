#include "engine_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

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
  if (!options.work_dir.empty() && chdir(options.work_dir.c_str()) != 0) _exit(126);
  if (options.address_space_limit != 0) {
    const rlimit limit{options.address_space_limit, options.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  execve(ZELKORA_BINARY, argv, envp);
  _exit(127);
}

}  // namespace

std::vector<std::string> engine_words(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.push_back(ZELKORA_BINARY);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

std::vector<char*> c_argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

ENGINE_RUN run_engine(const std::vector<std::string>& args, const ENGINE_RUN_OPTIONS& options) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (in == nullptr || out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
  std::fwrite(options.input.data(), 1, options.input.size(), in);
  std::fflush(in);
  std::rewind(in);

  std::vector<std::string> words = engine_words(args);
  std::vector<char*> argv = c_argv(words);
  std::vector<std::string> variables = options.environment;
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());  // first, so they win over the test's
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(options, fileno(in), fileno(out), fileno(err), argv.data(), envp.data());

  ENGINE_RUN run;
  int wait_status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  for (;;) {
    const pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  run.out = read_all(out);
  run.err = read_all(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return run;
}

SCRATCH_DIR::SCRATCH_DIR() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelkora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

SCRATCH_DIR::~SCRATCH_DIR() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}
