// The resident memory File > Open folder adds to a window, measured in a process of its own: in
// the benchmarks' process the memory earlier windows freed, which the allocator keeps, would be
// filled unseen. Opens FOLDER in the Sheets dock with the thumbnail cache as the caller left it
// ($XDG_CACHE_HOME), waits for every thumbnail and prints the megabytes added.
//
//   sheets-dock-memory FOLDER

#include <QApplication>
#include <cstdio>
#include <exception>

#include "bench/SheetsDockBenchSupport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  try {
    bench::DockWindow window{std::filesystem::path(argv[1])};
    if (!window.placed()) throw std::runtime_error("the Sheets dock is not shown at its width");
    const double before = bench::residentBytes();
    window.openUntilViewShown();
    window.finish();
    std::printf("%.1f\n", (bench::residentBytes() - before) / 1e6);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
