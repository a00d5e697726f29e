// Runs the built engine as a child process for end-to-end tests.
//
// The child gets the given arguments (after its own name), standard input from `input` (empty:
// /dev/null), and optionally another working directory, extra environment variables and a cap
// on its address space. Standard output, standard error and the exit status are captured. A child
// that outlives `timeout_seconds` is killed and reported as timed out, so a hanging engine fails
// the test instead of stalling it. The child starts with SIGPIPE at its default action unless
// asked otherwise, whatever the test process does with it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

struct ENGINE_RUN_OPTIONS {
  std::string input;
  bool input_through_pipe = false;             // input comes through a pipe (no seeking), not a file
  std::string work_dir;                        // empty: the test's own
  unsigned long long address_space_limit = 0;  // bytes; 0: no limit
  unsigned long long file_size_limit = 0;      // bytes a file may grow to; 0: no limit
  std::vector<std::string> environment;        // "NAME=value" entries added to the test's own
  unsigned timeout_seconds = 120;
  std::string output_file;                     // not empty: standard output goes there, uncaptured
  bool output_reader_gone = false;             // standard output is a pipe nobody reads any more
  bool sigpipe_ignored = false;                // the child starts with SIGPIPE ignored
  std::vector<int> closed_descriptors;         // descriptors the child starts without (of 0, 1, 2)
};

struct ENGINE_RUN {
  std::string out;
  std::string err;
  int status = -1;         // exit status when the child exited normally
  int signal = 0;          // the signal that ended it otherwise
  bool timed_out = false;
};

// The engine's argument words: the binary's path followed by args.
std::vector<std::string> engine_words(const std::vector<std::string>& args);
// A null-terminated argument vector pointing into words, which must outlive it.
std::vector<char*> c_argv(std::vector<std::string>& words);

// A running engine, for a test that acts on it while it runs (signals, a FIFO it reads).
class ENGINE_CHILD {
 public:
  ENGINE_CHILD(const std::vector<std::string>& args, const ENGINE_RUN_OPTIONS& options = ENGINE_RUN_OPTIONS());
  // Kills a child not waited for.
  ~ENGINE_CHILD();
  ENGINE_CHILD(const ENGINE_CHILD&) = delete;
  ENGINE_CHILD& operator=(const ENGINE_CHILD&) = delete;

  pid_t pid() const { return m_pid; }
  // Waits for the end (or the timeout, counted from the start) and collects the run. Once only.
  ENGINE_RUN wait();

 private:
  unsigned m_timeout_seconds;
  pid_t m_pid = -1;
  std::FILE* m_in = nullptr;
  std::FILE* m_out = nullptr;
  std::FILE* m_err = nullptr;
  std::thread m_feeder;  // writes the input into the pipe
  long long m_started_ms = 0;
};

// Starts the engine and waits for it.
ENGINE_RUN run_engine(const std::vector<std::string>& args,
                      const ENGINE_RUN_OPTIONS& options = ENGINE_RUN_OPTIONS());

// Files of a test: the whole contents of path ("" when it cannot be read), a file written with
// exactly text, and the names in a directory, sorted.
std::string slurp(const std::string& path);
void write_file(const std::string& path, const std::string& text);
std::vector<std::string> names_in(const std::string& dir);

// A fresh empty directory under the system's temporary directory; removed by the destructor
// together with the files the engine left in it.
class SCRATCH_DIR {
 public:
  SCRATCH_DIR();
  ~SCRATCH_DIR();
  SCRATCH_DIR(const SCRATCH_DIR&) = delete;
  SCRATCH_DIR& operator=(const SCRATCH_DIR&) = delete;
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};
