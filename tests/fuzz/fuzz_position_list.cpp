// The data generator's lists of positions (tools/datagen/position_list.h), the opening sets an
// opening run must not repeat. Every position read has a legal move, and its identity reads back as
// a position with the same identity and key.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/move_maker.h"
#include "tests/fuzz/fuzz_util.h"
#include "tools/datagen/position_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(fuzz::as_string(data, size));
  std::vector<BOARD> boards;
  std::string error;
  const bool read = zk_tools::read_position_list(in, boards, error);
  FUZZ_CHECK(read || !error.empty());
  for (const BOARD& b : boards) {
    FUZZ_CHECK(MOVE_MAKER(b).m_count > 0);
    const std::string identity = zk_tools::position_identity(b);
    std::istringstream again(identity + "\n");
    std::vector<BOARD> back;
    FUZZ_CHECK(zk_tools::read_position_list(again, back, error) && back.size() == 1);
    FUZZ_CHECK(zk_tools::position_identity(back[0]) == identity);
    FUZZ_CHECK(zk_tools::position_key(back[0]) == zk_tools::position_key(b));
  }
  return 0;
}
