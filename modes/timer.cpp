/*
 * Takes one clock reading at construction and another at destruction, and reports the difference.
 */
#include "modes/timer.h"

#include "core/clock_ms.h"

TIMER::TIMER(const std::string& name, std::ostream* out)
    : m_start(process_clock_ms()), m_name(name), m_out(out) {}

TIMER::~TIMER() {
  if (m_out != nullptr) report(*m_out, m_name, process_clock_ms() - m_start);
}

void TIMER::report(std::ostream& out, const std::string& name, long elapsed) {
  // Integer division drops the remainder: 2999 ms prints as "2999 2".
  out << "TIMER: " << name << ": " << elapsed << " " << elapsed / 1000 << std::endl;
}
