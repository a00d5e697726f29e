// A command line through the parser. The input is the argument vector, program name first, each
// argument ended by a NUL byte (the last one may lack it); an empty input is an empty vector.
//
// The parser ends the process on the usage text and on refused values. The harness installs a
// PARAM::EXIT_HOOK that throws instead, so every input is one call in one process; the status
// must be 0 or 1. Two things are changed before parsing, both resource limits rather than faults:
// the vector is cut at 64 arguments, and a "--tt_bits" value asking for more than 2^20 entries
// becomes 16, since a table as large as the machine's memory is a legitimate request that would
// only exhaust the fuzzer's memory limit.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/param.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

constexpr std::size_t MAX_ARGS = 64;

struct PARSER_EXIT {
  int status;
};

[[noreturn]] void throw_exit(int status) { throw PARSER_EXIT{status}; }

// The parser reads the value as a saturated int and keeps its low 6 bits as the power of two;
// 32 to 63 give an empty table.
bool asks_for_large_table(const std::string& value) {
  long n = std::strtol(value.c_str(), nullptr, 10);
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  const unsigned bits = static_cast<unsigned>(static_cast<int>(n)) % 64;
  return bits > 20 && bits < 32;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_standard_streams();
  PARAM::EXIT_HOOK = throw_exit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < size && args.size() < MAX_ARGS) {
    const void* nul = std::memchr(data + start, 0, size - start);
    const std::size_t end = nul ? static_cast<const std::uint8_t*>(nul) - data : size;
    args.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
    start = end + 1;
  }
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i - 1] == "--tt_bits" && asks_for_large_table(args[i])) args[i] = "16";

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  try {
    const PARAM param(static_cast<int>(args.size()), argv.data());
    FUZZ_CHECK(param.m_mode >= MODE_XBOARD && param.m_mode <= MODE_ANNOTATE);
    FUZZ_CHECK(param.m_mode != MODE_BENCH || (param.m_bench_depth >= 0 && param.m_bench_depth <= 30));
    FUZZ_CHECK(param.m_min_depth >= 2 && param.m_max_depth >= 2);
    // The searching modes need a move from every search.
    if (param.m_mode == MODE_XBOARD || param.m_mode == MODE_UCI || param.m_mode == MODE_EPD)
      FUZZ_CHECK(param.m_min_depth <= param.m_max_depth);
    // Only the epd mode keeps a worker count, and only one the parser accepted.
    FUZZ_CHECK(param.m_n_workers == 0 || (param.m_mode == MODE_EPD && param.m_n_workers >= 1 && param.m_n_workers <= 20));
  } catch (const PARSER_EXIT& e) {
    FUZZ_CHECK(e.status == 0 || e.status == 1);
  }
  return 0;
}
