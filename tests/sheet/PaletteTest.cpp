// Palette colours and levels, checked over their whole input ranges against the arithmetic the
// sliders, the swatch and the grid rely on.

#include <gtest/gtest.h>

#include <cstdint>

#include "SheetTestSupport.h"
#include "sheet/Palette.h"

namespace sheet {
namespace {

using test::Bytes;
using test::fillPattern;
using test::sameBuffer;

std::uint32_t rgb(int red, int green, int blue) {
  return static_cast<std::uint32_t>(blue) * 65536 + static_cast<std::uint32_t>(green) * 256 +
         static_cast<std::uint32_t>(red);
}

TEST(PaletteColours, ChannelsSplitAndJoinOverEveryColour) {
  for (int blue = 0; blue < 256; ++blue) {
    for (int green = 0; green < 256; ++green) {
      for (int red = 0; red < 256; ++red) {
        const DisplayColor c = rgb(red, green, blue);
        const Channels ch = splitChannels(c);
        if (ch.red != red || ch.green != green || ch.blue != blue || joinChannels(ch) != c) {
          FAIL() << "colour " << c << " splits into red " << ch.red << " green " << ch.green
                 << " blue " << ch.blue << " and joins back to " << joinChannels(ch);
        }
        const DisplayColor expected = rgb(red / 8 * 8, green / 8 * 8, blue / 8 * 8);
        if (quantised(c) != expected) {
          FAIL() << "quantised(" << c << ") = " << quantised(c) << ", expected " << expected;
        }
        const SliderLevels levels = levelsOf(c);
        if (levels != SliderLevels{red / 8, green / 8, blue / 8}) {
          FAIL() << "levels of " << c << " are red " << levels.red << " green " << levels.green
                 << " blue " << levels.blue;
        }
      }
    }
  }
}

TEST(PaletteColours, LevelsAndChannelsOverTheirRanges) {
  for (int channel = 0; channel < 256; ++channel) {
    EXPECT_EQ(levelOf(channel), channel / 8) << "channel " << channel;
  }
  for (int level = 0; level < 32; ++level) {
    EXPECT_EQ(channelOf(level), level * 8) << "level " << level;
    EXPECT_EQ(levelOf(channelOf(level)), level) << "level " << level;
  }
  EXPECT_EQ(levelOf(7), 0);
  EXPECT_EQ(levelOf(248), 31);
  EXPECT_EQ(channelOf(31), 248) << "the low bits are never filled";
}

TEST(PaletteColours, SliderColourOverEveryLevel) {
  for (int blue = 0; blue < 32; ++blue) {
    for (int green = 0; green < 32; ++green) {
      for (int red = 0; red < 32; ++red) {
        const SliderLevels levels{red, green, blue};
        const DisplayColor c = sliderColor(levels);
        ASSERT_EQ(c, rgb(red * 8, green * 8, blue * 8))
            << "levels red " << red << " green " << green << " blue " << blue;
        ASSERT_EQ(levelsOf(c), levels);
        ASSERT_EQ(quantised(c), c);
      }
    }
  }
}

TEST(PaletteColours, TheWorkedEntryExample) {
  SheetBuffer buffer;
  const std::uint8_t index = 37;
  buffer[kPaletteOffset + 4 * index + 0] = 18;  // blue
  buffer[kPaletteOffset + 4 * index + 1] = 52;  // green
  buffer[kPaletteOffset + 4 * index + 2] = 86;  // red
  const DisplayColor c = entryColor(buffer, index);
  EXPECT_EQ(c, 18u * 65536 + 52 * 256 + 86);
  EXPECT_EQ(levelsOf(c), (SliderLevels{10, 6, 2}));
  EXPECT_EQ(quantised(c), rgb(80, 48, 16));
}

TEST(PaletteEntries, StoringTheTopSliderColourWrites248Everywhere) {
  SheetBuffer buffer;
  buffer[kPaletteOffset + 4 * 200 + 3] = 0x77;
  storeEntryColor(buffer, 200, sliderColor({31, 31, 31}));
  EXPECT_EQ(buffer[kPaletteOffset + 4 * 200 + 0], 248);
  EXPECT_EQ(buffer[kPaletteOffset + 4 * 200 + 1], 248);
  EXPECT_EQ(buffer[kPaletteOffset + 4 * 200 + 2], 248);
  EXPECT_EQ(buffer[kPaletteOffset + 4 * 200 + 3], 0x77);
}

// Each store touches exactly the blue, green and red bytes of its own entry; the reserved byte and
// every other byte of the buffer survive.
TEST(PaletteEntries, StoreChangesOnlyTheEntrysColourBytes) {
  SheetBuffer buffer;
  fillPattern(buffer, 1);
  SheetBuffer expected = buffer;
  for (int i = 0; i < 256; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const DisplayColor v = rgb(i, 255 - i, (i * 7) & 0xFF);
    storeEntryColor(buffer, index, v);
    const std::size_t e = kPaletteOffset + 4 * i;
    expected[e + 0] = static_cast<std::uint8_t>((i * 7) & 0xFF);
    expected[e + 1] = static_cast<std::uint8_t>(255 - i);
    expected[e + 2] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(sameBuffer(expected, buffer)) << "after storing entry " << i;
    ASSERT_EQ(entryColor(buffer, index), v) << "entry " << i;
  }
}

TEST(PaletteEntries, StoreAndReadBackEveryColourKeepingTheReservedByte) {
  SheetBuffer buffer;
  const std::uint8_t index = 255;  // the last entry ends right before the pixels
  buffer[kPaletteOffset + 4 * index + 3] = 0xA5;
  buffer[kPixelOffset] = 0x3C;
  for (DisplayColor v = 0; v < (1u << 24); ++v) {
    storeEntryColor(buffer, index, v);
    if (entryColor(buffer, index) != v) FAIL() << "colour " << v << " did not come back";
  }
  EXPECT_EQ(buffer[kPaletteOffset + 4 * index + 3], 0xA5);
  EXPECT_EQ(buffer[kPixelOffset], 0x3C);
}

TEST(PaletteEntries, ColourTableReadsEveryEntryIgnoringTheReservedByte) {
  SheetBuffer buffer;
  fillPattern(buffer, 2);
  const ColorTable table = readColorTable(buffer);
  for (int i = 0; i < 256; ++i) {
    const std::size_t e = kPaletteOffset + 4 * i;
    const DisplayColor expected = rgb(buffer[e + 2], buffer[e + 1], buffer[e]);
    EXPECT_EQ(table[i], expected) << "entry " << i;
    EXPECT_EQ(entryColor(buffer, static_cast<std::uint8_t>(i)), expected) << "entry " << i;
  }
}

// Every source onto every target, the diagonal being the copy onto itself.
TEST(PaletteCopies, CopyEntryMovesAllFourBytesAndNothingElse) {
  SheetBuffer original;
  fillPattern(original, 3);
  SheetBuffer buffer = original;
  for (int source = 0; source < 256; ++source) {
    for (int target = 0; target < 256; ++target) {
      copyEntry(buffer, static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(target));
      // Only the header and palette can change; the rest is compared once below.
      Bytes expected(original.data(), original.data() + kPixelOffset + 1);
      for (std::size_t b = 0; b < 4; ++b) {
        expected[kPaletteOffset + 4 * target + b] = original[kPaletteOffset + 4 * source + b];
      }
      ASSERT_TRUE(test::sameBytes(expected.data(), buffer.data(), 0, expected.size()))
          << "copy entry " << source << " onto " << target;
      for (std::size_t b = 0; b < 4; ++b) {  // undo, for the next pair
        buffer[kPaletteOffset + 4 * target + b] = original[kPaletteOffset + 4 * target + b];
      }
    }
  }
  EXPECT_TRUE(sameBuffer(original, buffer));
}

TEST(PaletteCopies, CopyRowMovesSixteenEntriesWithReservedBytes) {
  SheetBuffer original;
  fillPattern(original, 4);
  for (int source = 0; source < 16; ++source) {
    for (int target = 0; target < 16; ++target) {
      SheetBuffer buffer = original;
      copyRow(buffer, source, target);
      SheetBuffer expected = original;
      for (std::size_t b = 0; b < 64; ++b) {
        expected[kPaletteOffset + 64 * target + b] = original[kPaletteOffset + 64 * source + b];
      }
      ASSERT_TRUE(sameBuffer(expected, buffer)) << "copy row " << source << " onto " << target;
    }
  }
}

}  // namespace
}  // namespace sheet
