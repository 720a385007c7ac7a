#pragma once

#include <cstddef>

#include "sheet/SheetFile.h"

namespace sheet {

// The old and new layouts order the lower 232 stored rows differently: the 32-row band holding
// the portrait lies at stored rows 200..231 in the old layout and at 0..31 in the new one.
struct LayoutBand {
  static constexpr std::size_t kRegionRows = 232;
  static constexpr std::size_t kRows = 32;
  static constexpr std::size_t kBytes = kRows * kRowStride;  // 8192
  static constexpr std::size_t kRegionBegin = kPixelOffset;
  static constexpr std::size_t kRegionEnd = storedRowOffset(kRegionRows);  // 60470, exclusive
  static constexpr std::size_t kOldBandBegin = storedRowOffset(kRegionRows - kRows);  // 52278
};

static_assert(LayoutBand::kRegionEnd == 60470);
static_assert(LayoutBand::kOldBandBegin == 52278);

// Old to new: the band moves to the bottom, the 200 rows below it move up. Uses `scratch`.
void toNewLayout(SheetBuffer& buffer, SheetBuffer& scratch);
// New to old: the exact inverse of toNewLayout.
void toOldLayout(SheetBuffer& buffer, SheetBuffer& scratch);

}  // namespace sheet
