// Program entry: parses the command line, seeds the generator, loads the opening database when one
// is named, and runs exactly one mode. Its exit status is the mode's.
//
// The globals built before main (TABLE, THE_TT, THE_OGDB) live in separate translation units and
// none of their constructors reads another global, so their relative initialisation order does
// not matter.
#include <cstdlib>
#include <iostream>

#include "modes/epd_runner.h"
#include "cmdline/param.h"
#include "modes/self_play.h"
#include "io/standard_streams.h"
#include "uci/uci_mode.h"
#include "xboard/xboard_mode.h"
#include "book/ogdb.h"
#include "book/opening_db_generator.h"
#include "full/bench.h"
#include "core/zk_assert.h"

int main(int argc, char** argv) {
  guard_standard_streams();
  const PARAM param(argc, argv);
  std::srand(static_cast<unsigned>(param.m_seed));
  if (!param.m_ogdb_file.empty()) THE_OGDB.read(param.m_ogdb_file);

  switch (param.m_mode) {
    case MODE_XBOARD:
      // Without a command word, a first line "uci" hands the session to the UCI front end.
      if (!param.m_mode_given && take_uci_first_line(std::cin)) return run_uci_mode(param, true);
      return run_xboard_mode(param);
    case MODE_UCI:
      return run_uci_mode(param);
    case MODE_EPD:
      return run_epd(param);
    case MODE_SELF:
      random_play(param.m_seed);
      std::cout << "seed = " << param.m_seed << std::endl;
      return 0;
    case MODE_GEN_OGDB:
      return generate_opening_db(param.m_pgn_file, param.m_ogdb_out_file,
                                 static_cast<unsigned>(param.m_max_depth));
    case MODE_BENCH:
      full::print_bench(std::cout, param.m_bench_depth > 0 ? param.m_bench_depth : full::FULL_BENCH_DEPTH);
      return 0;
    case MODE_DEBUG: {
      OGDB probe;
      probe.read("ogdb");
      return 0;
    }
    default:
      ZK_ASSERT(0);
  }
  return 0;
}
