/*
 * Fills closed standard descriptors with /dev/null and registers an exit handler that turns a
 * failed write to standard output into exit status 1.
 */
#include "io/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

extern "C" void check_standard_output() {
  // cout may pass its text on to stdout, so it is flushed first.
  std::cout.flush();
  const bool stream_failed = !std::cout;
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  if (!stream_failed && !flush_failed && !std::ferror(stdout)) return;
  std::fprintf(stderr, "error writing standard output%s%s\n", flush_failed ? ": " : "",
               flush_failed ? std::strerror(errno) : "");
  // Calling std::exit again from an exit handler is undefined; _Exit ends the process without
  // running further handlers.
  std::_Exit(1);
}

}  // namespace

void guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so open gives fd itself.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  std::atexit(check_standard_output);
}

void end_quietly_when_reader_vanishes() { std::signal(SIGPIPE, SIG_DFL); }
