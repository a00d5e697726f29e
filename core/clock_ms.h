// Elapsed processor time in milliseconds, the unit of every timing figure the program prints
// (search reports, EPD verdicts, the run timer). clock() counts CLOCKS_PER_SEC ticks a second.
#pragma once

#include <ctime>

inline long clock_ms() { return static_cast<long>(std::clock() / (CLOCKS_PER_SEC / 1000)); }
