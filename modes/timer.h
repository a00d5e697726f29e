// Scoped timer.
//
// A TIMER notes the processor time when it is built and, when it goes out of scope, reports the
// time it lived as "TIMER: <name>: <ms> <s>" on its stream: the elapsed processor milliseconds
// (clock() read as milliseconds, the unit of every timing figure the program prints) and the
// whole seconds, their integer quotient by 1000. A timer without a stream reports nothing and
// only holds its start reading.
#pragma once

#include <ostream>
#include <string>

class TIMER {
 public:
  long m_start;
  std::string m_name;
  std::ostream* m_out;

  TIMER(const std::string& name, std::ostream* out);
  ~TIMER();
  TIMER(const TIMER&) = delete;
  TIMER& operator=(const TIMER&) = delete;

  // Writes the report line of a timer called `name` that lived `elapsed` milliseconds.
  static void report(std::ostream& out, const std::string& name, long elapsed);
};
