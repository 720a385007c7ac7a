#include "sheet/PaletteRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sheet {
namespace {

inline std::uint8_t withRow(std::uint8_t pixel, std::uint8_t rowNibble) {
  return static_cast<std::uint8_t>((pixel & 0x0F) | rowNibble);
}

}  // namespace

void assignPaletteRows(SheetBuffer& buffer, int spriteRow, int portraitRow, bool oldLayout) {
  const auto spriteNibble = static_cast<std::uint8_t>((spriteRow - 1) << 4);
  const auto portraitNibble = static_cast<std::uint8_t>((portraitRow - 1) << 4);

  const auto end = static_cast<std::size_t>(std::max<std::int32_t>(buffer.bytesRead, 0));
  std::uint8_t* bytes = buffer.data();
  // Eight pixels at a time: this runs over the whole sheet at every preview.
  constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0FULL;
  const std::uint64_t rowNibbles = 0x0101010101010101ULL * spriteNibble;
  std::size_t p = kPixelOffset;
  for (; p + sizeof(std::uint64_t) <= end; p += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + p, sizeof word);
    word = (word & kLowNibbles) | rowNibbles;
    std::memcpy(bytes + p, &word, sizeof word);
  }
  for (; p < end; ++p) bytes[p] = withRow(bytes[p], spriteNibble);

  std::uint8_t* portrait = bytes + PortraitRegion::base(oldLayout);
  for (std::size_t row = 0; row < PortraitRegion::kRows; ++row) {
    std::uint8_t* line = portrait + row * kRowStride;
    for (std::size_t c = 0; c < PortraitRegion::kColumns; ++c)
      line[c] = withRow(line[c], portraitNibble);
  }
}

}  // namespace sheet
