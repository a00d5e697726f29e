/*
 * Reports a failed assertion and ends the process, flushing std::cout first because abort need not
 * flush it.
 */
#include "core/zk_assert.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace zk {
void assert_fail(const char* expr, unsigned line) {
  std::cout.flush();
  std::fprintf(stderr, "zelkora:%u: Assertion `%s' failed.\n", line, expr);
  std::fflush(stderr);
  std::abort();
}
}  // namespace zk
