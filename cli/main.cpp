// palette-tool: the sheet commands of the palette editor from the command line.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Tool.h"

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write would kill the tool in the middle of a batch; with
  // the signal ignored the write fails with EFBIG and that file's line says "File too large".
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  return cli::run(std::vector<std::string>(argv, argv + argc), std::cin, std::cout, std::cerr);
}
