// The process's standard streams: sane at start, checked at exit.
//
// guard_standard_streams must run first in main, before any file is opened. It opens each of the
// descriptors 0, 1 and 2 that is closed on /dev/null, so that no file the program opens later can
// take a standard stream's number and receive its output (a log written into a database). It then
// arranges a check at exit, however the process ends (a return from main or std::exit): when
// standard output could not be written, the check reports it on standard error and ends the
// process with status 1, as standard tools do.
#pragma once

void guard_standard_streams();

// For the xboard mode: a write to an interface that has gone away ends the process at once,
// quietly, by the default action of SIGPIPE, even when the parent started it with SIGPIPE ignored.
void end_quietly_when_reader_vanishes();
