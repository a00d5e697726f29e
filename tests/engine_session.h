// Talks to the built engine through pipes, one line at a time, as a GUI does.
//
// The child runs ZELKORA_BINARY with the given arguments; its standard input and output are pipes
// held by the session, its standard error is the test's own (assertion messages stay visible).
// Reading waits for a whole line with a time limit, so an engine that fails to answer, or answers
// without flushing, fails the test instead of stalling it. The destructor kills a child that is
// still running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ENGINE_SESSION {
 public:
  explicit ENGINE_SESSION(const std::vector<std::string>& args);
  ~ENGINE_SESSION();
  ENGINE_SESSION(const ENGINE_SESSION&) = delete;
  ENGINE_SESSION& operator=(const ENGINE_SESSION&) = delete;

  // Writes line and a newline. False when the engine no longer reads (it has exited).
  bool send(const std::string& line);
  // Writes each line in turn.
  bool send_all(const std::vector<std::string>& lines);
  // The next line of the engine's standard output, without its newline. False at end of output or
  // when no whole line arrives within timeout_ms.
  bool read_line(std::string& line, int timeout_ms = 60000);
  // Every remaining line until the engine closes its output (or timeout_ms passes).
  std::vector<std::string> read_to_end(int timeout_ms = 60000);
  // Closes the engine's standard input, which ends its command loop.
  void close_input();
  // Waits for the engine to end; its exit status, or -1 when it was killed by a signal or did not
  // end within timeout_ms (it is then killed).
  int wait_exit(int timeout_ms = 60000);

 private:
  pid_t m_pid = -1;
  int m_to_engine = -1;    // the engine's standard input
  int m_from_engine = -1;  // the engine's standard output
  std::string m_pending;   // bytes read after the last whole line
  bool m_end_of_output = false;
};

// The whole content of a file; empty when it cannot be read.
std::string read_text_file(const std::string& path);

// The lines of text, without their newlines.
std::vector<std::string> split_lines(const std::string& text);
