// Writes a weight table as the C++ source of full/eval_weights.cpp (the engine compiles it in).
#pragma once

#include <ostream>
#include <string>

#include "full/eval_weights.h"

namespace zk_tools {

// The whole file; `note` is the second comment line (what wrote these values, from what data).
void write_weights_source(std::ostream& os, const full::EVAL_WEIGHTS& w, const std::string& note);

}  // namespace zk_tools
