#include "search/tt.h"

#include <unistd.h>

#include <cstring>
#include <new>

namespace {

// Bytes of physical memory, or 0 when the system does not say. A table larger than this would be
// granted by an overcommitting kernel and then killed while it is being zeroed, so it is refused
// up front instead.
std::uint64_t physical_memory_bytes() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGE_SIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page_size > 0) {
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  }
#endif
  return 0;
}

}  // namespace

TT THE_TT;

TT::TT() : m_entries(nullptr), m_bits(1), m_size(2), m_mask(1) {
  m_entries = new TTE[m_size];
  clear();
}

TT::~TT() { delete[] m_entries; }

bool TT::resize(std::uint32_t bits) {
  delete[] m_entries;
  m_entries = nullptr;
  m_bits = bits;
  m_size = size_for(bits);
  m_mask = m_size - 1u;

  const std::uint64_t bytes = bytes_for(bits);
  const std::uint64_t memory = physical_memory_bytes();
  if (memory == 0 || bytes <= memory) {
    m_entries = new (std::nothrow) TTE[m_size];
  }
  if (m_entries == nullptr) {
    m_size = 0;
    m_mask = m_size - 1u;
    return false;
  }
  clear();
  return true;
}

void TT::clear() {
  if (m_size != 0) {
    std::memset(static_cast<void*>(m_entries), 0, static_cast<std::size_t>(m_size) * sizeof(TTE));
  }
}
