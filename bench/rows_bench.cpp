// Palette rows applied to many sheets as one group: eight rows of a source sheet into 300 sheets
// through document::applyToSheets with a worker per core, each sheet opened with its history, its
// lock taken, its record appended to its journal and flushed, the sheet written and flushed at
// the end; against the floor of a journalled write (sheet_bench.cpp) of the same files over as
// many threads.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "document/RowsBatch.h"
#include "document/SheetBatch.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace {

constexpr int kRowsSheets = 300;
constexpr int kLastSpriteRow = 7;

std::vector<std::string> rowsSheets(const std::filesystem::path& folder) {
  std::vector<std::string> paths;
  for (int i = 0; i < kRowsSheets; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "sheet%03d.bmp", i);
    paths.push_back(bench::writeSampleSheet(folder, name));
  }
  return paths;
}

void BM_ApplyRows300(benchmark::State& state) {
  bench::TempFolder folder;
  const std::vector<std::string> sheets = rowsSheets(folder.path());
  // Two sources whose rows differ, taken in turn, so that each batch changes every sheet.
  sheet::SheetBuffer sources[2];
  for (int k = 0; k < 2; ++k) {
    sheet::SheetFile file(sources[k]);
    file.readWhole(sheets.front());
    for (std::size_t i = sheet::kPaletteOffset; i < sheet::kPaletteOffset + 512; ++i)
      sources[k][i] = static_cast<std::uint8_t>(sources[k][i] + 1 + k);
  }
  document::SheetDocument::Options options;
  options.journalFolder = (folder.path() / "state").string();
  document::BatchControl control;
  control.jobs = document::defaultJobs();
  int turn = 0;
  const auto run = [&] {
    const document::SheetCommand command =
        document::applyRows(sources[turn++ % 2], 0, kLastSpriteRow, "source.bmp");
    const document::BatchResult result =
        document::applyToSheets(sheets, command, document::newGroupId(), options, control);
    if (result.count(document::SheetOutcome::Done) == sheets.size()) return true;
    state.SkipWithError("a sheet was not applied");
    return false;
  };
  // The first batch makes the journals, which the floor's files have from the start.
  if (!run()) return;
  for (auto _ : state)
    if (!run()) break;
  state.counters["jobs"] = control.jobs;
}
BENCHMARK(BM_ApplyRows300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorApplyRows300(benchmark::State& state) {
  bench::TempFolder folder;
  const std::vector<std::string> sheets = rowsSheets(folder.path());
  std::vector<std::unique_ptr<bench::FloorJournal>> journals;
  for (const std::string& sheet : sheets)
    journals.push_back(std::make_unique<bench::FloorJournal>(sheet + ".journal"));
  const unsigned threads = document::defaultJobs();
  for (auto _ : state) {
    const std::string failure = bench::floorJournalledWrites(sheets, journals, threads);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_FloorApplyRows300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
