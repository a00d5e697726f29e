// Helpers for the search's trace lines: window bounds are longs, printed through the SCORE printer
// ("MAX", "MIN" or the number). Only used when a node's ply is within the trace limit.
#pragma once

#include <cstdint>

#include "core/score.h"

inline SCORE trace_score(long value) { return SCORE(static_cast<std::int32_t>(value)); }
