// The sheet view patches its picture where the file changed since the last reload. Whatever
// happened in between, the result must equal a decode from scratch of the bytes now read.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <ostream>
#include <string>

#include "WindowTestSupport.h"
#include "sheet/Palette.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"
#include "window/SheetPicture.h"

namespace {

using window_test::fixtureSheet;
using window_test::samePicture;

sheet::SheetBuffer fixtureBuffer() {
  sheet::SheetBuffer buffer;
  const std::vector<std::uint8_t> bytes = fixtureSheet();
  std::copy(bytes.begin(), bytes.end(), buffer.bytes.begin());
  buffer.bytesRead = static_cast<std::int32_t>(bytes.size());
  return buffer;
}

QImage decodedAfresh(const sheet::SheetBuffer& buffer) {
  window::SheetPicture decoder;
  QImage picture;
  decoder.decode(buffer, picture);
  return picture;
}

struct Case {
  std::string name;
  // What happens to the file's bytes, or to the shown picture, between two reloads.
  std::function<void(sheet::SheetBuffer&, QImage&)> between;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SheetPictureTest : public ::testing::TestWithParam<Case> {};

TEST_P(SheetPictureTest, ReloadEqualsADecodeFromScratch) {
  sheet::SheetBuffer buffer = fixtureBuffer();
  window::SheetPicture decoder;
  QImage picture;
  decoder.decode(buffer, picture);
  ASSERT_TRUE(samePicture(decodedAfresh(buffer), picture)) << "first load";

  GetParam().between(buffer, picture);
  const QImage before = picture.copy();
  const QRect changed = decoder.decode(buffer, picture);
  EXPECT_TRUE(samePicture(decodedAfresh(buffer), picture));
  // The view repaints only the part reported changed: every pixel that differs lies in it.
  if (before.size() == picture.size()) {
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (before.pixel(x, y) != picture.pixel(x, y)) {
          ASSERT_TRUE(changed.contains(x, y)) << "pixel (" << x << ", " << y << ") changed";
        }
      }
    }
  } else {
    EXPECT_EQ(changed, picture.rect());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reloads, SheetPictureTest,
    ::testing::Values(
        Case{"NothingChanged", [](sheet::SheetBuffer&, QImage&) {}},
        Case{"OneEntryRecoloured",
             [](sheet::SheetBuffer& b, QImage&) { sheet::storeEntryColor(b, 37, 0x102030); }},
        Case{"EntryZeroAndTheLastRecoloured",
             [](sheet::SheetBuffer& b, QImage&) {
               sheet::storeEntryColor(b, 0, 0xABCDEF);
               sheet::storeEntryColor(b, 255, 0x010203);
             }},
        Case{"WholePaletteRecoloured",
             [](sheet::SheetBuffer& b, QImage&) {
               for (int i = 0; i < 256; ++i)
                 sheet::storeEntryColor(b, static_cast<std::uint8_t>(i),
                                        static_cast<sheet::DisplayColor>(i * 0x010101));
             }},
        Case{"OnlyTheReservedByteChanged",
             [](sheet::SheetBuffer& b, QImage&) { b[sheet::entryOffset(9) + 3] ^= 0xFF; }},
        Case{"OnePixelChanged",
             [](sheet::SheetBuffer& b, QImage&) { b[sheet::storedRowOffset(100, 7)] ^= 0x5A; }},
        Case{"BottomAndTopRowsChangedWithAColour",
             [](sheet::SheetBuffer& b, QImage&) {
               b[sheet::storedRowOffset(0, 0)] ^= 1;
               b[sheet::storedRowOffset(487, 255)] ^= 1;
               sheet::storeEntryColor(b, 5, 0x00FF00);
             }},
        Case{"PictureDrawnOnByAnotherHand",
             [](sheet::SheetBuffer&, QImage& picture) { picture.fill(Qt::magenta); }},
        Case{"PictureReplaced",
             [](sheet::SheetBuffer&, QImage& picture) {
               picture = QImage(256, 488, QImage::Format_RGB32);
               picture.fill(Qt::cyan);
             }},
        Case{"PictureOfAnotherSize",
             [](sheet::SheetBuffer&, QImage& picture) {
               picture = QImage(10, 10, QImage::Format_RGB32);
             }}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
