#include "sheet/Layout.h"

#include <cstring>

namespace sheet {
namespace {

constexpr std::size_t kNewBandEnd = LayoutBand::kRegionBegin + LayoutBand::kBytes;  // 9270
constexpr std::size_t kOtherRowsBytes = LayoutBand::kOldBandBegin - LayoutBand::kRegionBegin;

}  // namespace

void toNewLayout(SheetBuffer& buffer, SheetBuffer& scratch) {
  std::uint8_t* bytes = buffer.data();
  std::memcpy(scratch.data(), bytes + LayoutBand::kOldBandBegin, LayoutBand::kBytes);
  // memmove copies overlapping ranges as if through a temporary: every byte is read before it is
  // overwritten.
  std::memmove(bytes + kNewBandEnd, bytes + LayoutBand::kRegionBegin, kOtherRowsBytes);
  std::memcpy(bytes + LayoutBand::kRegionBegin, scratch.data(), LayoutBand::kBytes);
}

void toOldLayout(SheetBuffer& buffer, SheetBuffer& scratch) {
  std::uint8_t* bytes = buffer.data();
  std::memcpy(scratch.data(), bytes + LayoutBand::kRegionBegin, LayoutBand::kBytes);
  std::memmove(bytes + LayoutBand::kRegionBegin, bytes + kNewBandEnd, kOtherRowsBytes);
  std::memcpy(bytes + LayoutBand::kOldBandBegin, scratch.data(), LayoutBand::kBytes);
}

}  // namespace sheet
