#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sheet/SheetFile.h"

namespace sheet {

// How many pixels of a sheet use each palette entry.
using PixelCountTable = std::array<std::uint32_t, kPaletteEntries>;

// Counts every pixel byte of `pixels` (`count` bytes).
PixelCountTable countPixels(const std::uint8_t* pixels, std::size_t count);

// The counts of a sheet that is read again after every edit. Most edits change a colour and no
// pixel, so an update compares the pixels with the ones counted last and recounts only the stored
// rows that changed; past half of them a whole count is cheaper.
class PixelCounts {
 public:
  PixelCounts();

  // Brings the counts up to the pixels of `buffer`, a sheet read whole. True when any pixel byte
  // changed since the last update (the counts may then differ), and at the first update.
  bool update(const SheetBuffer& buffer);

  std::uint32_t operator[](std::uint8_t index) const { return counts_[index]; }
  const PixelCountTable& table() const { return counts_; }

 private:
  void countWhole(const std::uint8_t* pixels);

  PixelCountTable counts_{};
  // The pixel bytes counted last, in stored order.
  std::vector<std::uint8_t> counted_;
  bool valid_ = false;
};

}  // namespace sheet
