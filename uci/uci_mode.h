// The UCI mode and the hand-over to it from the default mode.
//
// run_uci_mode opens the debug stream (the --debug_file file, which then receives the transcript;
// none otherwise), makes standard output unit-buffered and runs the UCI front end on standard input
// until "quit" or the end of input. Returns the exit status. As in the xboard mode, an interface that
// has gone away ends the process at the next reply, quietly, by SIGPIPE.
//
// take_uci_first_line decides the default mode: when the first line of `in` is the word "uci" (blanks
// around it allowed) it consumes that line and returns true, and the caller runs the UCI mode, which
// answers it as its first command. Otherwise it returns false and `in` reads exactly the bytes it
// would have read without the call: the few bytes looked at are handed back through a buffer placed
// in front of the stream's own, which lives until the end of the program.
#pragma once

#include <istream>

#include "cmdline/param.h"

int run_uci_mode(const PARAM& param, bool first_line_taken = false);

bool take_uci_first_line(std::istream& in);
