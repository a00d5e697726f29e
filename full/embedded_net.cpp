#include "full/embedded_net.h"

#include <string>

// ZELKORA_EMBEDDED_NET, set by the build on this file only, is the network file's path: the
// assembler copies its bytes into the read-only data (the path must not hold a double quote).
#if defined(ZELKORA_EMBEDDED_NET) && defined(__ELF__)
asm(".section .rodata\n"
    ".balign 64\n"
    ".globl zk_embedded_net_begin\n"
    "zk_embedded_net_begin:\n"
    ".incbin \"" ZELKORA_EMBEDDED_NET "\"\n"
    ".globl zk_embedded_net_end\n"
    "zk_embedded_net_end:\n"
    ".previous\n");
extern "C" const unsigned char zk_embedded_net_begin[];
extern "C" const unsigned char zk_embedded_net_end[];

full::EMBEDDED_NET full::embedded_net() {
  return {zk_embedded_net_begin, static_cast<std::size_t>(zk_embedded_net_end - zk_embedded_net_begin)};
}
#else
full::EMBEDDED_NET full::embedded_net() { return {nullptr, 0}; }
#endif

const full::NNUE_NET* full::embedded_network() {
  static const std::unique_ptr<NNUE_NET> net = []() -> std::unique_ptr<NNUE_NET> {
    const EMBEDDED_NET e = embedded_net();
    if (e.m_size == 0) return nullptr;
    std::string error;
    return NNUE_NET::from_bytes(e.m_data, e.m_size, error);
  }();
  return net.get();
}
