/*
 * Text collects in a buffer private to each LINE_STREAM and reaches the shared target on a flush,
 * up to the last newline, or in full on destruction.
 */
#include "io/line_stream.h"

void LINE_TARGET::write(const char* text, std::size_t n) {
  const std::lock_guard<std::mutex> hold(m_lock);
  m_target.write(text, static_cast<std::streamsize>(n));
  m_target.flush();
}

// The base is built before m_buffer, so it starts with no buffer; rdbuf attaches it and clears the
// resulting badbit.
LINE_STREAM::LINE_STREAM(LINE_TARGET& target) : std::ostream(nullptr), m_buffer(target) {
  rdbuf(&m_buffer);
  if (target.target().flags() & std::ios::unitbuf) setf(std::ios::unitbuf);
}

LINE_STREAM::~LINE_STREAM() { m_buffer.drain(); }

void LINE_STREAM::BUFFER::drain() {
  if (m_pending.empty()) return;
  m_target.write(m_pending.data(), m_pending.size());
  m_pending.clear();
}

LINE_STREAM::BUFFER::int_type LINE_STREAM::BUFFER::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  m_pending.push_back(traits_type::to_char_type(ch));
  return ch;
}

std::streamsize LINE_STREAM::BUFFER::xsputn(const char* text, std::streamsize n) {
  m_pending.append(text, static_cast<std::size_t>(n));
  return n;
}

int LINE_STREAM::BUFFER::sync() {
  // With "ab\ncd" pending, end is 2: three characters go out and "cd" stays.
  const std::size_t end = m_pending.rfind('\n');
  if (end == std::string::npos) return 0;
  m_target.write(m_pending.data(), end + 1);
  m_pending.erase(0, end + 1);
  return 0;
}
