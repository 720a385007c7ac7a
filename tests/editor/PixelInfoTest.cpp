// The status bar's text for the pixel or the grid cell under the pointer.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "TestSupport.h"
#include "editor/PixelInfo.h"
#include "sheet/SheetLayout.h"

namespace editor {
namespace {

struct PixelCase {
  const char* name;
  int x;
  int y;
  bool oldLayout;
  const char* area;
  friend void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }
};

class PixelStatusTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelStatusTest, NamesThePixelItsEntryItsCountAndItsPartOfTheSheet) {
  const PixelCase& c = GetParam();
  // Entry 9:4, red 0xF8 green 0xA1 blue 0xC8: the levels drop the low bits.
  EXPECT_EQ(pixelStatus(c.x, c.y, 148, 0xC8A1F8, 1536, c.oldLayout),
            "x " + std::to_string(c.x) + ", y " + std::to_string(c.y) +
                " \u00b7 entry 9:4 (148) \u00b7 #F8A1C8 \u00b7 levels 31 20 25 \u00b7 1536 pixels "
                "\u00b7 " +
                c.area);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, PixelStatusTest,
    ::testing::Values(
        PixelCase{"SpriteArea", 12, 30, false, "sprite area"},
        // New layout: stored rows 0-31, image rows 456-487, columns 80-127.
        PixelCase{"NewPortraitTopLeft", 80, 456, false, "portrait block (new layout)"},
        PixelCase{"NewPortraitBottomRight", 127, 487, false, "portrait block (new layout)"},
        PixelCase{"LeftOfTheNewPortrait", 79, 470, false, "sprite area"},
        PixelCase{"RightOfTheNewPortrait", 128, 470, false, "sprite area"},
        PixelCase{"AboveTheNewPortrait", 100, 455, false, "sprite area"},
        PixelCase{"OldPlaceInTheNewLayout", 100, 270, false, "sprite area"},
        // Old layout: stored rows 200-231, image rows 256-287.
        PixelCase{"OldPortraitTop", 80, 256, true, "portrait block (old layout)"},
        PixelCase{"OldPortraitBottom", 127, 287, true, "portrait block (old layout)"},
        PixelCase{"AboveTheOldPortrait", 100, 255, true, "sprite area"},
        PixelCase{"BelowTheOldPortrait", 100, 288, true, "sprite area"},
        PixelCase{"NewPlaceInTheOldLayout", 100, 470, true, "sprite area"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellStatusTest, NamesTheEntryItsColourAndItsPixelCount) {
  EXPECT_EQ(cellStatus(148, 0xC8A1F8, 1536),
            "entry 9:4 (148) \u00b7 #F8A1C8 \u00b7 levels 31 20 25 \u00b7 1536 pixels");
  EXPECT_EQ(cellStatus(0, 0x000000, 1),
            "entry 0:0 (0) \u00b7 #000000 \u00b7 levels 0 0 0 \u00b7 1 pixel");
  EXPECT_EQ(cellStatus(255, 0xFFFFFF, 0),
            "entry 15:15 (255) \u00b7 #FFFFFF \u00b7 levels 31 31 31 \u00b7 no pixel");
}

TEST(PixelIndexTest, ReadsImageRowsFromTheTopOfTheSheet) {
  const test_support::Bytes bytes = test_support::buildSheet(
      [](std::uint8_t, std::uint8_t entry[4]) { entry[0] = entry[1] = entry[2] = entry[3] = 0; },
      [](std::size_t row, std::size_t column) {
        return static_cast<std::uint8_t>(row * 3 + column);
      });
  sheet::SheetBuffer buffer;
  std::copy(bytes.begin(), bytes.end(), buffer.bytes.begin());
  // Image row 0 is the last stored row, 487.
  EXPECT_EQ(pixelIndexAt(buffer, 0, 0), static_cast<std::uint8_t>(487 * 3));
  EXPECT_EQ(pixelIndexAt(buffer, 5, 487), 5);
  EXPECT_EQ(pixelIndexAt(buffer, 255, 100), static_cast<std::uint8_t>(387 * 3 + 255));
  EXPECT_TRUE(onSheet(255, 487));
  EXPECT_FALSE(onSheet(256, 0));
  EXPECT_FALSE(onSheet(0, -1));
}

}  // namespace
}  // namespace editor
