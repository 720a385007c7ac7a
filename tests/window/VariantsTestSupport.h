#pragma once

// What the variant thumbnails must show, worked out the slow way: the real preview of a row pair
// decoded at 1:1, then cut and scaled as the view does.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "WindowTestSupport.h"
#include "sheet/PaletteRows.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"
#include "window/SheetPicture.h"
#include "window/VariantsView.h"

namespace window_test {

// The window fixture's palette, whose 256 entries all differ, over pixels whose low nibbles vary
// along both rows and columns, so that a picture taken from the wrong row or column shows.
inline sheet::SheetBuffer variantsFixture() {
  sheet::SheetBuffer buffer;
  const std::vector<std::uint8_t> bytes = fixtureSheet();
  std::copy(bytes.begin(), bytes.end(), buffer.bytes.begin());
  buffer.bytesRead = static_cast<std::int32_t>(bytes.size());
  std::uint32_t state = 12345;
  for (std::size_t i = sheet::kPixelOffset; i < sheet::kSheetSize; ++i) {
    state = state * 1103515245u + 12345u;
    buffer[i] = static_cast<std::uint8_t>(state >> 16);
  }
  return buffer;
}

inline std::vector<std::uint8_t> bytesOf(const sheet::SheetBuffer& buffer) {
  return {buffer.bytes.begin(), buffer.bytes.begin() + buffer.bytesRead};
}

// Variant k as the real preview shows it: the rows rewritten, then decoded at 1:1.
inline QImage previewOf(const sheet::SheetBuffer& buffer, int k, bool oldLayout) {
  sheet::SheetBuffer copy = buffer;
  sheet::assignPaletteRows(copy, k + 1, k + 9, oldLayout);
  window::SheetPicture decoder;
  QImage picture;
  decoder.decode(copy, picture);
  return picture;
}

// The area of a 1:1 picture, at a scale: sprites-only drops the portrait band's 32 image rows,
// 456..487 in the new layout and 256..287 in the old; a reduction keeps the top left pixel of
// each square, a zoom repeats each pixel.
inline QImage scaled(const QImage& picture, window::VariantArea area, window::VariantScale scale,
                     bool oldLayout) {
  const int bandTop = oldLayout ? 256 : 456;
  const int bandRows = 32;
  const bool whole = area == window::VariantArea::WholeSheet;
  const int areaHeight = whole ? 488 : 488 - bandRows;
  const auto imageRow = [&](int areaRow) {
    return whole || areaRow < bandTop ? areaRow : areaRow + bandRows;
  };
  const int z = scale.zoom;
  const int d = scale.denominator;
  const QSize size =
      z > 1 ? QSize(256 * z, areaHeight * z) : QSize((256 + d - 1) / d, (areaHeight + d - 1) / d);
  QImage out(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      out.setPixel(
          x, y,
          z > 1 ? picture.pixel(x / z, imageRow(y / z)) : picture.pixel(x * d, imageRow(y * d)));
  return out;
}

}  // namespace window_test
