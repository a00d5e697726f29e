// The data generator's state files (tools/datagen/record_file.h), which a run reads back to resume:
// the size of the whole games written, the settings the games were played with and each seed's
// counts. A text that reads gives a size of whole records, and its state written out reads back as
// the same state and the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_util.h"
#include "tools/datagen/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zk_tools::RECORD_STATE state;
  std::string error;
  if (!zk_tools::read_record_state(fuzz::as_string(data, size), state, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(state.m_bytes % 32 == 0);
  const std::string text = zk_tools::record_state_text(state);
  zk_tools::RECORD_STATE again;
  FUZZ_CHECK(zk_tools::read_record_state(text, again, error));
  FUZZ_CHECK(again.m_bytes == state.m_bytes && again.m_seeds == state.m_seeds && again.m_settings == state.m_settings);
  FUZZ_CHECK(zk_tools::record_state_text(again) == text);
  return 0;
}
