#include "document/SheetCommands.h"

#include "sheet/Layout.h"
#include "sheet/PaletteRows.h"

namespace document {
namespace {

// The layout conversions move whole rows of the lower band and nothing above it.
ByteRange layoutBand() { return {sheet::LayoutBand::kRegionBegin, sheet::LayoutBand::kRegionEnd}; }

}  // namespace

SheetCommand setEntryColour(std::uint8_t index, sheet::DisplayColor colour, std::string name) {
  return {std::move(name), {entryBytes(index)}, [=](sheet::SheetBuffer& b) {
            sheet::storeEntryColor(b, index, colour);
          }};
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
