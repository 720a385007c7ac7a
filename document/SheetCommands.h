#pragma once

#include <cstdint>
#include <string>

#include "document/SheetDocument.h"
#include "sheet/Palette.h"
#include "sheet/SheetFile.h"

namespace document {

// A sheet command by palette index: what it is called in the history, the bytes it may write,
// and the change itself. The window's handlers and the command-line tool both turn their input
// into one of these and hand it to SheetDocument.
struct SheetCommand {
  std::string name;
  ByteRanges writes;
  SheetDocument::Change run;
};

// Stores `colour` into the entry's blue, green and red bytes; the reserved byte stays.
SheetCommand setEntryColour(std::uint8_t index, sheet::DisplayColor colour, std::string name);
// All four bytes of entry `from` over entry `to`.
SheetCommand copyEntry(std::uint8_t from, std::uint8_t to);
// The 64 bytes of palette row `from` over row `to` (rows 0-15).
SheetCommand copyRow(int from, int to);
// Every pixel into sprite row `spriteRow` and the portrait block into `portraitRow` (rows 0-15).
SheetCommand previewRows(int spriteRow, int portraitRow, bool oldLayout);
// Every pixel, portrait included, into palette row 0.
SheetCommand nullPalette(bool oldLayout);
// The layout conversions; `scratch` is the conversion's working buffer.
SheetCommand convertToNewLayout(sheet::SheetBuffer& scratch);
SheetCommand revertToOldLayout(sheet::SheetBuffer& scratch);

inline void apply(SheetDocument& document, const SheetCommand& command) {
  document.apply(command.name, command.writes, command.run);
}

}  // namespace document
