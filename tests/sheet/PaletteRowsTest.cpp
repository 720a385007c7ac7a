// Palette-row assignment: the high nibble of every pixel read is rewritten, the portrait block gets
// its own row, and nothing else in the buffer moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "sheet/PaletteRows.h"

namespace sheet {
namespace {

using test::fillPattern;
using test::sameBuffer;

// The portrait, worked out from rows and columns rather than from a base offset.
bool inPortrait(std::size_t offset, bool oldLayout) {
  if (offset < kPixelOffset) return false;
  const std::size_t row = (offset - kPixelOffset) / kRowStride;
  const std::size_t column = (offset - kPixelOffset) % kRowStride;
  const std::size_t firstRow = oldLayout ? 200 : 0;
  return row >= firstRow && row < firstRow + 32 && column >= 80 && column < 128;
}

SheetBuffer expectedAfter(const SheetBuffer& before, int spriteRow, int portraitRow,
                          bool oldLayout) {
  SheetBuffer expected = before;
  for (std::size_t p = kPixelOffset; p < kBufferCapacity; ++p) {
    const auto low = static_cast<std::uint8_t>(before[p] & 0x0F);
    if (inPortrait(p, oldLayout)) {
      expected[p] = static_cast<std::uint8_t>(low | (portraitRow - 1) << 4);
    } else if (p < static_cast<std::size_t>(before.bytesRead)) {
      expected[p] = static_cast<std::uint8_t>(low | (spriteRow - 1) << 4);
    }
  }
  return expected;
}

struct AssignCase {
  std::string name;
  std::int32_t bytesRead;
  friend void PrintTo(const AssignCase& c, std::ostream* os) { *os << c.name; }
};

class AssignPaletteRows : public ::testing::TestWithParam<AssignCase> {};

// Every sprite row and every portrait row value, equal and different pairs, both layouts; the
// second application checks that assigning the same pair again changes nothing.
TEST_P(AssignPaletteRows, RewritesHighNibblesOfBytesReadAndThePortrait) {
  SheetBuffer original;
  fillPattern(original, 11);
  original.bytesRead = GetParam().bytesRead;
  std::vector<std::pair<int, int>> pairs = {{1, 1}, {1, 9}, {4, 4}, {16, 16}};
  for (int s = 1; s <= 16; ++s) pairs.emplace_back(s, 17 - s);
  for (bool oldLayout : {false, true}) {
    for (const auto& [spriteRow, portraitRow] : pairs) {
      SCOPED_TRACE("spriteRow " + std::to_string(spriteRow) + ", portraitRow " +
                   std::to_string(portraitRow) + (oldLayout ? ", old layout" : ", new layout"));
      const SheetBuffer expected = expectedAfter(original, spriteRow, portraitRow, oldLayout);
      SheetBuffer buffer = original;
      assignPaletteRows(buffer, spriteRow, portraitRow, oldLayout);
      ASSERT_TRUE(sameBuffer(expected, buffer));
      EXPECT_EQ(buffer.bytesRead, original.bytesRead);
      assignPaletteRows(buffer, spriteRow, portraitRow, oldLayout);
      ASSERT_TRUE(sameBuffer(expected, buffer)) << "after the second application";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    BytesRead, AssignPaletteRows,
    ::testing::Values(AssignCase{"FullSheet", static_cast<std::int32_t>(kSheetSize)},
                      AssignCase{"CutInsideTheOldPortrait", 60000},
                      AssignCase{"CutInsideTheNewPortrait", 5000},
                      AssignCase{"PixelsStartAtTheLastByteRead", 1079},
                      AssignCase{"HeaderAndPaletteOnly", static_cast<std::int32_t>(kPixelOffset)},
                      AssignCase{"NothingRead", 0}),
    [](const auto& info) { return info.param.name; });

// A file of header and palette only has no pixel bytes to write back: whatever the portrait step
// does past the bytes read, the part that reaches the file stays as it was.
TEST(AssignPaletteRowsShortFile, LeavesTheBytesReadUnchanged) {
  SheetBuffer buffer;
  fillPattern(buffer, 12);
  buffer.bytesRead = static_cast<std::int32_t>(kPixelOffset);
  const SheetBuffer before = buffer;
  assignPaletteRows(buffer, 5, 13, false);
  EXPECT_TRUE(test::sameBytes(before.data(), buffer.data(), 0, kPixelOffset));
}

TEST(AssignPaletteRowsExamples, Byte5CUnderSpriteRow3AndPortraitRow16) {
  for (bool oldLayout : {false, true}) {
    SheetBuffer buffer;
    std::fill(buffer.bytes.begin(), buffer.bytes.end(), 0x5C);
    buffer.bytesRead = static_cast<std::int32_t>(kSheetSize);
    assignPaletteRows(buffer, 3, 16, oldLayout);
    const std::size_t base = oldLayout ? 52358 : 1158;
    EXPECT_EQ(buffer[kPixelOffset], 0x2C);
    EXPECT_EQ(buffer[base - 1], 0x2C);
    EXPECT_EQ(buffer[base], 0xFC);
    EXPECT_EQ(buffer[base + 31 * 256 + 47], 0xFC) << "last byte of the portrait";
    EXPECT_EQ(buffer[base + 31 * 256 + 48], 0x2C);
    EXPECT_EQ(buffer[base + 32 * 256], 0x2C);
    EXPECT_EQ(buffer[kSheetSize - 1], 0x2C);
    EXPECT_EQ(buffer[kSheetSize], 0x5C) << "first byte past the sheet";
    EXPECT_EQ(buffer[kPixelOffset - 1], 0x5C) << "last palette byte";
  }
}

TEST(AssignPaletteRowsExamples, SpriteRow1PortraitRow9OnAFullSheet) {
  for (bool oldLayout : {false, true}) {
    SheetBuffer buffer;
    fillPattern(buffer, 13);
    buffer.bytesRead = static_cast<std::int32_t>(kSheetSize);
    assignPaletteRows(buffer, 1, 9, oldLayout);
    int portraitBytes = 0;
    for (std::size_t p = kPixelOffset; p < kSheetSize; ++p) {
      const int nibble = buffer[p] >> 4;
      if (nibble == 8) {
        ++portraitBytes;
      } else {
        ASSERT_EQ(nibble, 0) << "offset " << p;
      }
      ASSERT_EQ(nibble == 8, inPortrait(p, oldLayout)) << "offset " << p;
    }
    EXPECT_EQ(portraitBytes, 1536);
    EXPECT_EQ(buffer[PortraitRegion::base(oldLayout)] >> 4, 8);
  }
  EXPECT_EQ(PortraitRegion::base(false), 1158u);
  EXPECT_EQ(PortraitRegion::base(true), 52358u);
}

}  // namespace
}  // namespace sheet
