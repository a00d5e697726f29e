// What a data generator's engines evaluate with: a network file named on the command line, else
// what the build embeds (a network, or the hand-written evaluation), chosen once before any worker
// starts, and the check that each worker's own engine evaluates with that same choice.
#pragma once

#include <cstdint>
#include <string>

#include "full/full_engine.h"

namespace zk_tools {

struct EVALUATION_CHOICE {
  bool m_network = false;
  std::uint64_t m_hash = 0;   // the network's, when m_network
  std::string m_description;  // "network <shape>, hash ..." or "hand-written"
  std::string m_source;       // ", from FILE", ", embedded in the build" or ""
};

// The choice for evalfile (empty: the build's evaluation); false with the loader's message in
// error when the file is refused.
bool choose_evaluation(const std::string& evalfile, EVALUATION_CHOICE& choice, std::string& error);

// Sets up a worker's engine (its table of hash_mb, the network file evalfile when one is named):
// "" when it evaluates as choice says, else what went wrong (the file could change in between).
std::string set_up_worker_engine(full::FULL_ENGINE& engine, int hash_mb, const std::string& evalfile,
                                 const EVALUATION_CHOICE& choice);

}  // namespace zk_tools
