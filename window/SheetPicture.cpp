#include "window/SheetPicture.h"

#include <algorithm>
#include <cstring>

#include "sheet/Palette.h"
#include "sheet/SheetLayout.h"

namespace window {
namespace {

// Past this many changed colours a row is cheaper to decode whole than to search entry by entry.
constexpr std::size_t kMostColoursToPatch = 8;

const std::uint8_t* storedRow(const sheet::SheetBuffer& buffer, std::size_t row) {
  return buffer.data() + sheet::storedRowOffset(row);
}

QRgb* imageLine(uchar* bits, qsizetype stride, std::size_t storedRow) {
  return reinterpret_cast<QRgb*>(
      bits + static_cast<qsizetype>(sheet::storedRowOfImageRow(storedRow)) * stride);
}

template <typename Colours>
void decodeRow(const std::uint8_t* from, QRgb* to, const Colours& colours) {
  for (std::size_t x = 0; x < sheet::kRowStride; ++x) to[x] = colours[from[x]];
}

}  // namespace

QRect SheetPicture::decode(const sheet::SheetBuffer& buffer, QImage& into) {
  Colours colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint8_t* entry = buffer.data() + sheet::entryOffset(static_cast<std::uint8_t>(i));
    colours[i] = qRgb(entry[2], entry[1], entry[0]);
  }

  const QSize size(sheet::kSheetWidth, sheet::kSheetHeight);
  if (into.size() != size || into.format() != QImage::Format_RGB32 ||
      into.cacheKey() != shownKey_) {
    decodeWhole(buffer, colours, into);
    return into.rect();
  }

  std::uint8_t changed[sheet::kPaletteEntries];
  std::size_t changedCount = 0;
  for (std::size_t i = 0; i < colours.size(); ++i)
    if (colours[i] != shownColours_[i]) changed[changedCount++] = static_cast<std::uint8_t>(i);

  uchar* bits = into.bits();
  const qsizetype stride = into.bytesPerLine();
  // Image rows top..bottom may have changed; none while top > bottom.
  int top = into.height();
  int bottom = -1;
  const auto rowChanged = [&](std::size_t r) {
    const int y = static_cast<int>(sheet::storedRowOfImageRow(r));
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  };
  for (std::size_t r = 0; r < sheet::kStoredRows; ++r) {
    const std::uint8_t* from = storedRow(buffer, r);
    std::uint8_t* shown = shownPixels_.data() + r * sheet::kRowStride;
    QRgb* to = imageLine(bits, stride, r);
    if (std::memcmp(from, shown, sheet::kRowStride) != 0 || changedCount > kMostColoursToPatch) {
      decodeRow(from, to, colours);
      std::memcpy(shown, from, sheet::kRowStride);
      rowChanged(r);
      continue;
    }
    for (std::size_t k = 0; k < changedCount; ++k) {
      const std::uint8_t index = changed[k];
      const auto* end = from + sheet::kRowStride;
      for (auto* p = static_cast<const std::uint8_t*>(std::memchr(from, index, sheet::kRowStride));
           p != nullptr; p = static_cast<const std::uint8_t*>(
                             std::memchr(p + 1, index, static_cast<std::size_t>(end - p - 1)))) {
        to[p - from] = colours[index];
        rowChanged(r);
      }
    }
  }
  shownColours_ = colours;
  shownKey_ = into.cacheKey();
  return top > bottom ? QRect() : QRect(0, top, into.width(), bottom - top + 1);
}

void SheetPicture::decodeWhole(const sheet::SheetBuffer& buffer, const Colours& colours,
                               QImage& into) {
  const QSize size(sheet::kSheetWidth, sheet::kSheetHeight);
  if (into.size() != size || into.format() != QImage::Format_RGB32)
    into = QImage(size, QImage::Format_RGB32);
  uchar* bits = into.bits();
  const qsizetype stride = into.bytesPerLine();
  for (std::size_t r = 0; r < sheet::kStoredRows; ++r)
    decodeRow(storedRow(buffer, r), imageLine(bits, stride, r), colours);
  std::memcpy(shownPixels_.data(), storedRow(buffer, 0), sheet::kPixelBytes);
  shownColours_ = colours;
  shownKey_ = into.cacheKey();
}

}  // namespace window
