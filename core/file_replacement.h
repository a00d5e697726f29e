// Replacing a file only once its new contents are complete.
//
// FILE_REPLACEMENT creates a temporary file beside its target (in the same directory, so that the
// final rename is atomic) and writes through a stream on it. commit() flushes the file to disk and
// renames it over the target. Until then the target is untouched: a replacement destroyed without
// commit, or a process ended meanwhile by SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ,
// SIGXCPU or SIGABRT, removes its temporary file and leaves the target as it was (a signal then
// goes on to end the process as it would have).
//
// The new file gets the target's permission bits when the target exists, else those a newly
// created file gets under the umask. A target that is a symbolic link is followed: the file it leads
// to is replaced (or, for a link that leads nowhere yet, created) and the link stays. A target that
// exists and is no regular file (a FIFO, a terminal, /dev/null) holds nothing to keep: it is
// written directly, and commit() only flushes. At most one replacement is pending at a time in a
// process.
#pragma once

#include <fstream>
#include <string>

class FILE_REPLACEMENT {
 public:
  explicit FILE_REPLACEMENT(const std::string& target);
  ~FILE_REPLACEMENT();
  FILE_REPLACEMENT(const FILE_REPLACEMENT&) = delete;
  FILE_REPLACEMENT& operator=(const FILE_REPLACEMENT&) = delete;

  // The temporary file was created (the target's directory exists and is writable, and the target
  // is no directory); when not, nothing was created and error() says why.
  bool is_open() const;
  std::ostream& stream() { return m_stream; }
  // Writes, syncs and renames; false, with the temporary file removed and error() set, when any
  // step failed. Called at most once, on an open replacement.
  bool commit();
  const std::string& error() const { return m_error; }

 private:
  void discard();

  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
  bool m_direct = false;  // the target itself is written
  std::ofstream m_stream;
  std::string m_error;
};
