// The network file embedded in the engine at build time.
//
// The build embeds nets/default.nnue when the repository has one, or the file given with
// `make EVALFILE=path` (CMake: -DZELKORA_EVALFILE=path); without either it embeds nothing and the
// full engine plays with its hand-written evaluation. The bytes are the file's, unchecked: the
// engine reads them with NNUE_NET::from_bytes like any other network file.
#pragma once

#include <cstddef>

#include "full/nnue.h"

namespace full {

struct EMBEDDED_NET {
  const unsigned char* m_data;
  std::size_t m_size;  // 0: no network was embedded
};

EMBEDDED_NET embedded_net();

// The embedded network, read once; nullptr when none was embedded (or its bytes are refused, which
// a test rules out for the committed net).
const NNUE_NET* embedded_network();

}  // namespace full
