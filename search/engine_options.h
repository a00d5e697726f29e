// The names of the options only one engine has, named once for the front ends and the engines.
//
// The session hands every one of them to the engine it holds (ENGINE::set_option) and keeps the
// last value of each, so an option set while the other engine is chosen takes effect when this one
// is. Values are text as the protocols carry them ("64", "true"); a button has the empty value.
#pragma once

namespace engine_option {
constexpr const char* HASH = "Hash";              // MB of transposition table (full)
constexpr const char* CLEAR_HASH = "Clear Hash";  // button: empty the table (full)
constexpr const char* THREADS = "Threads";        // search threads (full)
constexpr const char* MULTI_PV = "MultiPV";       // principal variations reported (full)
constexpr const char* EVAL_FILE = "EvalFile";     // network file to evaluate with; "" the embedded one (full)
constexpr const char* LIMIT_STRENGTH = "UCI_LimitStrength";  // "true": play at the level of UCI_Elo (full)
constexpr const char* ELO = "UCI_Elo";            // the level's Elo (full, full/strength_level.h)
}  // namespace engine_option
