// What palette-tool costs on a batch: the real program previewing 1,000 sheets in one process
// with a worker per core, each sheet its own edit cycle, history step and journal record, as the
// window makes them; and setting one entry on 300 sheets with the default workers, against the
// floor of a journalled write (sheet_bench.cpp) of as many files over as many threads.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/ToolBenchSupport.h"
#include "document/SheetBatch.h"
#include "sheet/SheetLayout.h"

namespace {

using bench::runTool;

constexpr int kSheets = 1000;
constexpr int kSetEntrySheets = 300;
constexpr int kSetEntryIndex = 37;

// The sheets are plain copies of one sample, written without a flush each, so that setting up a
// thousand takes a moment.
std::vector<std::string> writeSheets(const std::filesystem::path& folder, int count) {
  const std::string first = bench::writeSampleSheet(folder, "sheet0000.bmp");
  std::ifstream in(first, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> paths{first};
  for (int i = 1; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "sheet%04d.bmp", i);
    paths.push_back((folder / name).string());
    std::ofstream out(paths.back(), std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + paths.back());
  }
  return paths;
}

void BM_ToolPreviewBatch(benchmark::State& state) {
  bench::TempFolder folder;
  const std::filesystem::path journals = folder.path() / "state";
  const std::string messages = (folder.path() / "messages.txt").string();
  const std::vector<std::string> sheets = writeSheets(folder.path(), kSheets);
  const unsigned jobs = document::defaultJobs();
  int row = 0;
  for (auto _ : state) {
    // Each batch moves every pixel to another row, so each sheet changes and takes a step.
    row = (row + 1) % 8;
    std::vector<std::string> args{"preview", "--sprite-row", std::to_string(row), "-j",
                                  std::to_string(jobs)};
    args.insert(args.end(), sheets.begin(), sheets.end());
    if (runTool(args, journals.string(), messages) != 0) {
      std::ifstream why(messages);
      const std::string text{std::istreambuf_iterator<char>(why), std::istreambuf_iterator<char>()};
      state.SkipWithError(("palette-tool failed: " + text).c_str());
      break;
    }
    // A fresh history each batch, as in a first run over a mod: the journals would otherwise
    // grow by a whole pixel block per sheet and batch.
    state.PauseTiming();
    std::filesystem::remove_all(journals);
    state.ResumeTiming();
  }
  state.counters["sheets_per_second"] = benchmark::Counter(
      static_cast<double>(kSheets), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["jobs"] = jobs;
}
BENCHMARK(BM_ToolPreviewBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// "#RRGGBB" of grey on slider level `level` (0-31).
std::string greyOnLevel(int level) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", level * 8, level * 8, level * 8);
  return text;
}

// The real palette-tool setting one entry on 300 sheets with its default workers (one a core):
// each sheet opened with its history, its lock taken, its record appended to its journal and
// flushed, the sheet written, and every sheet flushed at the end. The journals are kept from one
// batch to the next, as in a second run over a mod, so that each batch does what the floor does.
void BM_ToolSetEntry300(benchmark::State& state) {
  bench::TempFolder folder;
  const std::filesystem::path journals = folder.path() / "state";
  const std::string messages = (folder.path() / "messages.txt").string();
  const std::vector<std::string> sheets = writeSheets(folder.path(), kSetEntrySheets);
  int level = 0;
  const auto run = [&] {
    // Each batch sets another colour, so each sheet changes and takes a step.
    level = (level + 1) % 32;
    std::vector<std::string> args{"set-entry", std::to_string(kSetEntryIndex), greyOnLevel(level)};
    args.insert(args.end(), sheets.begin(), sheets.end());
    if (runTool(args, journals.string(), messages) == 0) return true;
    std::ifstream why(messages);
    const std::string text{std::istreambuf_iterator<char>(why), std::istreambuf_iterator<char>()};
    state.SkipWithError(("palette-tool failed: " + text).c_str());
    return false;
  };
  // The first batch makes the journals, which the floor's files have from the start.
  if (!run()) return;
  for (auto _ : state)
    if (!run()) break;
  state.counters["sheets_per_second"] = benchmark::Counter(
      static_cast<double>(kSetEntrySheets), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["jobs"] = document::defaultJobs();
}
BENCHMARK(BM_ToolSetEntry300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the batch above: the journalled write of sheet_bench.cpp on 300 sheets, each with
// a journal of its own kept open, shared among as many threads as the tool's default workers.
void BM_FloorJournalledWrite300(benchmark::State& state) {
  bench::TempFolder folder;
  const std::vector<std::string> sheets = writeSheets(folder.path(), kSetEntrySheets);
  std::vector<std::unique_ptr<bench::FloorJournal>> journalFiles;
  for (const std::string& sheet : sheets)
    journalFiles.push_back(std::make_unique<bench::FloorJournal>(sheet + ".journal"));
  const unsigned threads = document::defaultJobs();
  for (auto _ : state) {
    const std::string failure = bench::floorJournalledWrites(sheets, journalFiles, threads);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_FloorJournalledWrite300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
