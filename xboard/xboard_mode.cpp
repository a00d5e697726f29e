/*
 * Logging falls back to standard error when no debug file is named or it cannot be opened; file is
 * declared before cli, so it is destroyed after it.
 */
#include "xboard/xboard_mode.h"

#include <fstream>
#include <iostream>

#include "xboard/xboard_front_end.h"
#include "io/standard_streams.h"

int run_xboard_mode(const PARAM& param) {
  end_quietly_when_reader_vanishes();
  std::ofstream file;
  if (!param.m_debug_file.empty()) file.open(param.m_debug_file, std::ios::out | std::ios::trunc);
  std::ostream& log = file.is_open() ? static_cast<std::ostream&>(file) : std::cerr;
  log << "xboard" << std::endl;
  std::cout << std::unitbuf;

  CLI cli(param, std::cin, std::cout, log);
  cli.run();
  return 0;
}
