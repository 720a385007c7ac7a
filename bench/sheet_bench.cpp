// What one edit of the sheet costs, and the floors it is measured against.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/BenchSupport.h"
#include "sheet/Layout.h"
#include "sheet/Palette.h"
#include "sheet/PaletteRows.h"
#include "sheet/SheetFile.h"

namespace {

// The least any edit can do: open, read the whole sheet, write the same bytes back in place,
// close.
void BM_FloorReadWrite(benchmark::State& state) {
  bench::TempFolder folder;
  const std::string path = bench::writeSampleSheet(folder.path(), "floor.bmp");
  bench::PageBytes bytes(sheet::kBufferCapacity);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) throw std::runtime_error("open failed");
    const ssize_t got = ::pread(fd, bytes.data(), sheet::kSheetSize, 0);
    if (got != static_cast<ssize_t>(sheet::kSheetSize) ||
        ::pwrite(fd, bytes.data(), static_cast<std::size_t>(got), 0) != got)
      throw std::runtime_error("read or write failed");
    ::close(fd);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloorReadWrite);

// The least a journalled edit can do, which a colour change with its history is measured against:
// the floor above with a record of a step appended to an open journal and flushed before the
// sheet's write, and the sheet flushed after it.
void BM_FloorJournalledWrite(benchmark::State& state) {
  bench::TempFolder folder;
  const std::string path = bench::writeSampleSheet(folder.path(), "floor.bmp");
  bench::FloorJournal journal((folder.path() / "floor.journal").string());
  bench::PageBytes bytes(sheet::kBufferCapacity);
  for (auto _ : state) {
    bench::floorJournalledWrite(path, journal, bytes.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloorJournalledWrite);

void BM_EditCycle(benchmark::State& state) {
  bench::TempFolder folder;
  const std::string path = bench::writeSampleSheet(folder.path(), "edit.bmp");
  sheet::SheetBuffer buffer;
  sheet::SheetFile file(buffer);
  std::uint32_t colour = 0;
  for (auto _ : state) {
    file.edit(path, [&](sheet::SheetBuffer& b) { sheet::storeEntryColor(b, 37, colour++); });
  }
}
BENCHMARK(BM_EditCycle);

void BM_Memcpy126006(benchmark::State& state) {
  // The copy lands half a page off its source: copies between buffers at the same offset within
  // a page run several times slower on some processors, which would make the floor meaningless.
  constexpr std::size_t kHalfPage = 2048;
  std::vector<std::uint8_t> from(sheet::kBufferCapacity, 1);
  std::vector<std::uint8_t> to(sheet::kBufferCapacity + kHalfPage);
  for (auto _ : state) {
    std::memcpy(to.data() + kHalfPage, from.data(), sheet::kSheetSize);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy126006);

void BM_AssignPaletteRows(benchmark::State& state) {
  sheet::SheetBuffer buffer;
  buffer.bytesRead = static_cast<std::int32_t>(sheet::kSheetSize);
  int row = 0;
  for (auto _ : state) {
    sheet::assignPaletteRows(buffer, row % 8 + 1, row % 8 + 9, false);
    ++row;
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AssignPaletteRows);

void BM_ToNewLayout(benchmark::State& state) {
  sheet::SheetBuffer buffer, scratch;
  buffer.bytesRead = static_cast<std::int32_t>(sheet::kSheetSize);
  for (auto _ : state) {
    sheet::toNewLayout(buffer, scratch);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ToNewLayout);

}  // namespace
