// Whole lines from several threads to one stream.
//
// The front ends write replies and log lines from the thread that reads commands and thinking
// lines from the search thread, both to the same standard output and the same debug stream. Each
// thread writes through its own LINE_STREAM; every LINE_STREAM over one LINE_TARGET hands its text
// on only in whole lines, under the target's lock, so lines of different threads never mix and no
// stream object is used by two threads at once.
//
// A LINE_STREAM keeps the text after its last end of line until the next one (or its destruction);
// a flush passes on every complete line at once, so "<< std::endl" behaves as on the target. The
// target is flushed after each batch of lines it receives. A LINE_STREAM copies the target's
// unitbuf flag when it is built.
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

class LINE_TARGET {
 public:
  explicit LINE_TARGET(std::ostream& target) : m_target(target) {}
  LINE_TARGET(const LINE_TARGET&) = delete;
  LINE_TARGET& operator=(const LINE_TARGET&) = delete;

  // Writes text (whole lines) to the target and flushes it, under the lock.
  void write(const char* text, std::size_t n);
  std::ostream& target() { return m_target; }

 private:
  std::mutex m_lock;
  std::ostream& m_target;
};

class LINE_STREAM : public std::ostream {
 public:
  explicit LINE_STREAM(LINE_TARGET& target);
  ~LINE_STREAM() override;
  LINE_STREAM(const LINE_STREAM&) = delete;
  LINE_STREAM& operator=(const LINE_STREAM&) = delete;

 private:
  class BUFFER : public std::streambuf {
   public:
    explicit BUFFER(LINE_TARGET& target) : m_target(target) {}
    // Passes on everything, the unfinished last line included.
    void drain();

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize n) override;
    int sync() override;

   private:
    LINE_TARGET& m_target;
    std::string m_pending;
  };
  BUFFER m_buffer;
};
