// The program's assertion facility.
//
// Assertions guard internal invariants and are part of the program's behaviour: they stay on in
// every build type and never depend on NDEBUG. A failure writes the expression text, the source
// name "zelkora" and the line to standard error, then aborts. Text that comes from outside the
// program is validated where it enters and must never reach one of these.
#pragma once

namespace zk {
[[noreturn]] void assert_fail(const char* expr, unsigned line);
}

#define ZK_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::zk::assert_fail(#expr, __LINE__))
