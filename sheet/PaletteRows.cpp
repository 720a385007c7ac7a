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
  // A block of pixels at a time, on aligned blocks: this runs over the whole sheet at every
  // preview, and the vector extension keeps it in vector registers at any optimisation level.
  using Block = std::uint8_t __attribute__((vector_size(32), may_alias));
  std::size_t p = kPixelOffset;
  for (; p < end && reinterpret_cast<std::uintptr_t>(bytes + p) % sizeof(Block) != 0; ++p)
    bytes[p] = withRow(bytes[p], spriteNibble);
  for (; p + sizeof(Block) <= end; p += sizeof(Block)) {
    Block& block = *reinterpret_cast<Block*>(bytes + p);
    block = (block & 0x0F) | spriteNibble;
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
