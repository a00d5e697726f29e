// Processor time in milliseconds, the unit of every timing figure the program prints.
//
// clock_ms() is the calling thread's processor time: a search's iteration lines and an EPD
// line's verdict time count the work of the thread that searched, also while other threads
// search other positions. process_clock_ms() is the whole process's, clock() read as milliseconds
// (clock() counts CLOCKS_PER_SEC ticks a second): the run timer and the EPD summary speed use it.
// In a process with one thread the two are the same clock.
#pragma once

#include <ctime>

inline long clock_ms() {
  timespec now;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return static_cast<long>(std::clock() / (CLOCKS_PER_SEC / 1000));
  return static_cast<long>(now.tv_sec) * 1000 + static_cast<long>(now.tv_nsec / 1000000);
}

inline long process_clock_ms() { return static_cast<long>(std::clock() / (CLOCKS_PER_SEC / 1000)); }
