#include "document/SheetCommands.h"

#include <algorithm>
#include <utility>

#include "sheet/Layout.h"
#include "sheet/PaletteRows.h"

namespace document {
namespace {

// The layout conversions move whole rows of the lower band and nothing above it.
ByteRange layoutBand() { return {sheet::LayoutBand::kRegionBegin, sheet::LayoutBand::kRegionEnd}; }

std::string entryName(std::uint8_t index) { return "entry " + std::to_string(index); }

}  // namespace

std::string entryColourName(std::uint8_t index) { return "Colour of " + entryName(index); }

std::string quantiseEntryName(std::uint8_t index) { return "Quantise " + entryName(index); }

std::string sliderStepName(sheet::SliderLevels from, sheet::SliderLevels to, std::uint8_t index) {
  struct Slider {
    const char* name;
    int sheet::SliderLevels::*level;
  };
  static constexpr Slider kSliders[] = {{"Red", &sheet::SliderLevels::red},
                                        {"Green", &sheet::SliderLevels::green},
                                        {"Blue", &sheet::SliderLevels::blue}};
  int moved = 0;
  const Slider* which = nullptr;
  for (const Slider& slider : kSliders) {
    if (from.*slider.level != to.*slider.level) {
      ++moved;
      which = &slider;
    }
  }
  if (moved != 1) return entryColourName(index);
  return std::string(which->name) + " " + std::to_string(from.*which->level) + " \u2192 " +
         std::to_string(to.*which->level) + " on " + entryName(index);
}

SheetCommand setEntryColour(std::uint8_t index, sheet::DisplayColor colour, std::string name) {
  return {std::move(name), {entryBytes(index)}, [=](sheet::SheetBuffer& b) {
            sheet::storeEntryColor(b, index, colour);
          }};
}

SheetCommand setEntryOnLevels(std::uint8_t index, sheet::DisplayColor colour) {
  return setEntryColour(index, sheet::quantised(colour), entryColourName(index));
}

SheetCommand placeColours(const std::vector<sheet::DisplayColor>& colours, std::uint8_t first,
                          std::size_t room, std::string name) {
  const std::size_t count = std::min({colours.size(), room, sheet::kPaletteEntries - first});
  std::vector<sheet::DisplayColor> stored(count);
  for (std::size_t i = 0; i < count; ++i) stored[i] = sheet::quantised(colours[i]);
  ByteRanges writes;
  if (count > 0) {
    const std::size_t begin = sheet::entryOffset(first);
    writes.push_back({begin, begin + count * sheet::kEntrySize});
  }
  return {std::move(name), std::move(writes),
          [first, stored = std::move(stored)](sheet::SheetBuffer& b) {
            for (std::size_t i = 0; i < stored.size(); ++i)
              sheet::storeEntryColor(b, static_cast<std::uint8_t>(first + i), stored[i]);
          }};
}

SheetCommand importPalette(const std::vector<sheet::DisplayColor>& colours, int row,
                           const std::string& fileName) {
  if (row < 0) return placeColours(colours, 0, sheet::kPaletteEntries, "Import " + fileName);
  return placeColours(colours, static_cast<std::uint8_t>(row * sheet::kEntriesPerRow),
                      sheet::kEntriesPerRow,
                      "Import " + fileName + " into row " + std::to_string(row));
}

SheetCommand copyEntry(std::uint8_t from, std::uint8_t to) {
  return {"Copy entry " + std::to_string(from) + " to " + std::to_string(to),
          {entryBytes(to)},
          [=](sheet::SheetBuffer& b) { sheet::copyEntry(b, from, to); }};
}

SheetCommand copyRow(int from, int to) {
  return {"Copy row " + std::to_string(from) + " to row " + std::to_string(to),
          {rowBytes(to)},
          [=](sheet::SheetBuffer& b) { sheet::copyRow(b, from, to); }};
}

SheetCommand previewRows(int spriteRow, int portraitRow, bool oldLayout) {
  return {"Preview rows " + std::to_string(spriteRow) + " and " + std::to_string(portraitRow),
          {pixelBytes()},
          [=](sheet::SheetBuffer& b) {
            sheet::assignPaletteRows(b, spriteRow + 1, portraitRow + 1, oldLayout);
          }};
}

SheetCommand nullPalette(bool oldLayout) {
  return {"Null palette", {pixelBytes()}, [=](sheet::SheetBuffer& b) {
            sheet::assignPaletteRows(b, 1, 1, oldLayout);
          }};
}

SheetCommand convertToNewLayout(sheet::SheetBuffer& scratch) {
  return {"Convert to new lurvan", {layoutBand()}, [&scratch](sheet::SheetBuffer& b) {
            sheet::toNewLayout(b, scratch);
          }};
}

SheetCommand revertToOldLayout(sheet::SheetBuffer& scratch) {
  return {"Revert to old lurvan", {layoutBand()}, [&scratch](sheet::SheetBuffer& b) {
            sheet::toOldLayout(b, scratch);
          }};
}

}  // namespace document
