// What the range tools cost: the entry swap runs over every pixel, against the memcpy floor; a hue
// drag recolours a row at every move.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sheet/RangeTools.h"
#include "sheet/SheetFile.h"

namespace {

void BM_SwapEntriesRemap(benchmark::State& state) {
  sheet::SheetBuffer buffer;
  buffer.bytesRead = static_cast<std::int32_t>(sheet::kSheetSize);
  for (std::size_t p = sheet::kPixelOffset; p < sheet::kSheetSize; ++p)
    buffer[p] = static_cast<std::uint8_t>((p / sheet::kRowStride) ^ p);
  for (auto _ : state) {
    sheet::swapEntriesAndRemap(buffer, 17, 200);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SwapEntriesRemap);

void BM_HueShiftRow(benchmark::State& state) {
  sheet::SheetBuffer buffer;
  for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i) {
    sheet::storeEntryColor(buffer, static_cast<std::uint8_t>(i),
                           sheet::sliderColor({static_cast<int>(i % 32), static_cast<int>(i / 8),
                                               static_cast<int>((i * 5) % 32)}));
  }
  sheet::Selection row;
  for (int i = 48; i < 64; ++i) row.push_back(static_cast<std::uint8_t>(i));
  const std::vector<sheet::DisplayColor> original = sheet::selectedColours(buffer, row);
  int degrees = 0;
  for (auto _ : state) {
    // 1..180: every step computes, none is the neutral setting.
    degrees = degrees % 180 + 1;
    sheet::shiftHue(buffer, row, original, degrees);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HueShiftRow);

}  // namespace
