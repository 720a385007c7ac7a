// palette-tool: the sheet commands of the palette editor from the command line.

#include <malloc.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Tool.h"

namespace {

// Allocations up to this size come from the heap, and up to this much free heap is kept.
constexpr int kKeptAllocation = 32 << 20;
constexpr int kKeptHeap = 256 << 20;

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write would kill the tool in the middle of a batch; with
  // the signal ignored the write fails with EFBIG and that file's line says "File too large".
  std::signal(SIGXFSZ, SIG_IGN);
  // Every sheet of a batch allocates and frees a few buffers the size of its pixel block (the
  // step's bytes before and after, its runs, the journal record). By default glibc maps each
  // anew, or hands the heap's top back, and the next sheet faults the same pages in again: kept, a
  // batch spends a third of the system time it would.
  mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
  mallopt(M_TRIM_THRESHOLD, kKeptHeap);
  std::ios::sync_with_stdio(false);
  return cli::run(std::vector<std::string>(argv, argv + argc), std::cin, std::cout, std::cerr);
}
