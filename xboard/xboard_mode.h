// The xboard mode: opens the debug stream (the --debug_file file, or standard error), writes
// "xboard" to it, makes standard output unit-buffered and runs the front end until standard input
// ends. Returns the exit status.
#pragma once

#include "cmdline/param.h"

int run_xboard_mode(const PARAM& param);
