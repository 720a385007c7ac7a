// File > Open folder on a mod's folder of 500 sheets: how long the Sheets dock takes to show the
// sheets in view, with their thumbnails in the cache and without, and the memory it keeps.

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "bench/BenchSupport.h"
#include "bench/SheetsDockBenchSupport.h"

namespace {

// The folder of 500 sheets, written once for the run.
const std::filesystem::path& sheetsFolder() {
  static bench::TempFolder folder;
  static const std::filesystem::path written = [] {
    bench::writeSheetsFolder(folder.path());
    return folder.path();
  }();
  return written;
}

// The megabytes File > Open folder adds to a fresh window's resident memory, with the cache as it
// is now (see sheets_dock_memory.cpp); negative when the measure failed.
double memoryOfOpening() {
  QProcess measure;
  measure.start(QStringLiteral(SHEETS_DOCK_MEMORY),
                {QString::fromStdString(sheetsFolder().string())});
  if (!measure.waitForFinished(60000) || measure.exitCode() != 0) return -1;
  bool read = false;
  const double mb = measure.readAllStandardOutput().trimmed().toDouble(&read);
  return read ? mb : -1;
}

// Opens the folder once an iteration, `cold` with the cache emptied before, and reports the time
// until the list is painted with every sheet in view; beside it the time until all 500
// thumbnails are in, how many sheets are in view, and the resident memory an opening adds.
void measureOpening(benchmark::State& state, bool cold) {
  sheetsFolder();
  bench::emptyThumbnailCache();
  if (!cold) {
    // Another window's opening fills the cache.
    bench::DockWindow filling(sheetsFolder());
    filling.openUntilViewShown();
    filling.finish();
  }
  const double memory = memoryOfOpening();
  if (memory < 0) {
    state.SkipWithError("the memory of an opening was not measured");
    return;
  }
  bench::DockWindow window(sheetsFolder());
  if (!window.placed()) {
    state.SkipWithError("the Sheets dock is not shown at its width");
    return;
  }
  double all = 0;
  for (auto _ : state) {
    if (cold) bench::emptyThumbnailCache();
    const double ms = window.openUntilViewShown();
    state.SetIterationTime(ms / 1e3);
    all += ms + window.finish();
  }
  state.counters["all_ms"] = benchmark::Counter(all, benchmark::Counter::kAvgIterations);
  state.counters["in_view"] = window.inView();
  state.counters["rss_added_mb"] = memory;
}

// File > Open folder on 500 sheets seen before: from the action to the paint of the list with
// every sheet in view drawn from the cache.
void BM_SheetsDockWarm500(benchmark::State& state) { measureOpening(state, false); }
BENCHMARK(BM_SheetsDockWarm500)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with the cache emptied before each opening (the sheets themselves in the page cache
// after the first reading): the thumbnails drawn from the sheets and written to the cache.
void BM_SheetsDockColdFirstScreen500(benchmark::State& state) { measureOpening(state, true); }
BENCHMARK(BM_SheetsDockColdFirstScreen500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
