#pragma once

#include <cstddef>

#include "sheet/SheetFile.h"

namespace sheet {

// The portrait: 48 columns by 32 stored rows, column c of its stored row k at base + 256 k + c.
struct PortraitRegion {
  static constexpr std::size_t kColumns = 48;
  static constexpr std::size_t kRows = 32;
  static constexpr std::size_t kBytes = kColumns * kRows;
  static constexpr std::size_t kFirstColumn = 80;
  // New layout: stored rows 0..31. Old layout: stored rows 200..231.
  static constexpr std::size_t kNewLayoutBase = storedRowOffset(0, kFirstColumn);
  static constexpr std::size_t kOldLayoutBase = storedRowOffset(200, kFirstColumn);

  static constexpr std::size_t base(bool oldLayout) {
    return oldLayout ? kOldLayoutBase : kNewLayoutBase;
  }
};

static_assert(PortraitRegion::kNewLayoutBase == 1158);
static_assert(PortraitRegion::kOldLayoutBase == 52358);

// Shows the sheet in palette row spriteRow - 1 and its portrait in row portraitRow - 1 (both rows
// 1-based, 1..16) by rewriting the high nibble of every pixel byte read. The portrait block is
// rewritten whole even where it lies past `bytesRead`; those bytes never reach the file.
void assignPaletteRows(SheetBuffer& buffer, int spriteRow, int portraitRow, bool oldLayout);

}  // namespace sheet
