// Program entry: parses the command line, seeds the generator, loads the opening database when one
// is named, and runs exactly one mode. Its exit status is the mode's.
//
// The globals built before main (TABLE, THE_TT, THE_OGDB) live in separate translation units and
// none of their constructors reads another global, so their relative initialisation order does
// not matter.
#include <cstdlib>
#include <iostream>

#include "app/epd_runner.h"
#include "app/param.h"
#include "app/self_play.h"
#include "app/standard_streams.h"
#include "app/xboard_mode.h"
#include "book/ogdb.h"
#include "book/opening_db_generator.h"
#include "core/zk_assert.h"

int main(int argc, char** argv) {
  guard_standard_streams();
  const PARAM param(argc, argv);
  std::srand(static_cast<unsigned>(param.m_seed));
  if (!param.m_ogdb_file.empty()) THE_OGDB.read(param.m_ogdb_file);

  switch (param.m_mode) {
    case MODE_XBOARD:
      return run_xboard_mode(param);
    case MODE_EPD:
      return run_epd(param);
    case MODE_SELF:
      random_play(param.m_seed);
      std::cout << "seed = " << param.m_seed << std::endl;
      return 0;
    case MODE_GEN_OGDB:
      return generate_opening_db(param.m_pgn_file, param.m_ogdb_out_file,
                                 static_cast<unsigned>(param.m_max_depth));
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
