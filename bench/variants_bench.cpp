// What the variants view costs: the eight thumbnails drawn from scratch, and patched after the
// commonest edit, one palette entry taking a new colour. Both are measured against the memcpy
// floor in sheet_bench.cpp; at 1:2 the eight pictures are 1 MB, so filling them with one colour
// each is measured too, the floor of any drawing of them.

#include <benchmark/benchmark.h>

#include <QImage>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "sheet/Palette.h"
#include "sheet/SheetFile.h"
#include "window/VariantsView.h"

namespace {

sheet::SheetBuffer sampleBuffer() {
  bench::TempFolder folder;
  sheet::SheetBuffer buffer;
  sheet::SheetFile(buffer).readWhole(bench::writeSampleSheet(folder.path(), "variants.bmp"));
  return buffer;
}

const window::VariantGeometry kWholeSheetHalf{window::VariantArea::WholeSheet, {1, 2}, 0, false};

void fullRedraw(benchmark::State& state, bool portable) {
  const sheet::SheetBuffer buffer = sampleBuffer();
  window::VariantPictures::setPortableDrawing(portable);
  window::VariantPictures pictures;
  for (auto _ : state) {
    pictures.drawAll(buffer, kWholeSheetHalf);
    benchmark::DoNotOptimize(pictures.thumbnail(0).constBits());
    benchmark::ClobberMemory();
  }
  window::VariantPictures::setPortableDrawing(false);
}

// All eight whole-sheet thumbnails at 1:2, from the bytes to the pictures.
void BM_VariantsFullRedraw(benchmark::State& state) { fullRedraw(state, false); }
BENCHMARK(BM_VariantsFullRedraw);

// The same with the plain loops, as on a processor without AVX2.
void BM_VariantsFullRedrawPortable(benchmark::State& state) { fullRedraw(state, true); }
BENCHMARK(BM_VariantsFullRedrawPortable);

// The floor of any drawing of them: filling the eight 1:2 whole-sheet pictures, 1 MB, each with
// one colour.
void BM_VariantsPictureFill(benchmark::State& state) {
  const QSize size =
      window::VariantPictures::thumbnailSize(window::VariantArea::WholeSheet, {1, 2});
  std::vector<QImage> pictures(window::kVariantCount, QImage(size, QImage::Format_RGB32));
  for (QImage& picture : pictures) picture.detach();
  QRgb colour = 0;
  for (auto _ : state) {
    for (QImage& picture : pictures) picture.fill(colour++);
    benchmark::DoNotOptimize(pictures[0].constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VariantsPictureFill);

// One entry of row 3 alternates between two colours: the sheet is compared with the one shown
// and the one thumbnail using the entry is patched.
void BM_VariantsColourPatch(benchmark::State& state) {
  constexpr std::uint8_t kEntry = 3 << 4 | 5;
  const sheet::DisplayColor colours[2] = {0x102030, 0x405060};
  sheet::SheetBuffer buffer = sampleBuffer();
  window::VariantPictures pictures;
  pictures.show(buffer, kWholeSheetHalf);
  int i = 0;
  for (auto _ : state) {
    sheet::storeEntryColor(buffer, kEntry, colours[i]);
    i ^= 1;
    benchmark::DoNotOptimize(pictures.show(buffer, kWholeSheetHalf));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VariantsColourPatch);

}  // namespace
