#pragma once

#include <QImage>
#include <QRect>
#include <array>
#include <vector>

#include "sheet/SheetFile.h"

namespace window {

// Turns a sheet read whole into a buffer into its picture: 32-bit pixels, top image row first.
//
// The sheet view is reloaded after every edit, and an edit mostly changes one palette entry or
// nothing at all in the pixels. So the picture is patched where it differs from the one this
// decoder made last: rows whose pixel bytes changed are decoded again, and in the other rows only
// the pixels of entries whose colour changed are rewritten. The result is always exactly the
// picture of the bytes given; a picture changed by anyone else is decoded whole.
class SheetPicture {
 public:
  // Returns the part of the picture that may have changed, all of it after a whole decode.
  QRect decode(const sheet::SheetBuffer& buffer, QImage& into);

 private:
  using Colours = std::array<QRgb, sheet::kPaletteEntries>;

  void decodeWhole(const sheet::SheetBuffer& buffer, const Colours& colours, QImage& into);

  // What the picture made last shows: its pixel bytes in stored order, its colours, and the
  // picture's cache key, which changes whenever its pixels are written through another hand.
  std::vector<std::uint8_t> shownPixels_ = std::vector<std::uint8_t>(sheet::kPixelBytes);
  Colours shownColours_{};
  qint64 shownKey_ = 0;
};

}  // namespace window
