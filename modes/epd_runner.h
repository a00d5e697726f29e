// The epd mode: runs the test suite in param.m_epd_file at the command line's depths and reports
// every verdict, the pass rate and the search speed. Returns the exit status: 1 when the file
// cannot be opened, 0 otherwise.
#pragma once

#include "cmdline/param.h"

int run_epd(const PARAM& param);
