// Adobe colour table; the layout is in Layouts.h. The 768-byte form is always 256 colours; the
// 772-byte form's count says how many of them are the palette. The transparent index is a matter
// for the image, not the palette, and is ignored.

#include "palettefile/Formats.h"
#include "palettefile/Layouts.h"

namespace palettefile::detail {

using namespace layout;

Palette readAct(Bytes bytes) {
  if (bytes.size() != kActTableSize && bytes.size() != kActCountedSize)
    throw FormatProblem::atByte(bytes.size(), "an Adobe colour table is 768 or 772 bytes, not " +
                                                  std::to_string(bytes.size()));
  std::size_t count = kActEntries;
  if (bytes.size() == kActCountedSize) {
    count = readBe16(bytes.data() + kActCountOffset);
    if (count == 0 || count > kActEntries)
      throw FormatProblem::atByte(
          kActCountOffset, "the count of colours is " + std::to_string(count) + ", expected 1-256");
  }
  Palette palette{Format::Act, {}, {}};
  palette.colours.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = bytes.data() + i * kActEntrySize;
    palette.colours.push_back({e[0], e[1], e[2]});
  }
  return palette;
}

Output writeAct(std::span<const Rgb> colours) {
  const bool counted = colours.size() < kActEntries;
  Output out(counted ? kActCountedSize : kActTableSize, 0);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    std::uint8_t* e = out.data() + i * kActEntrySize;
    e[0] = colours[i].red;
    e[1] = colours[i].green;
    e[2] = colours[i].blue;
  }
  if (counted) {
    writeBe16(out.data() + kActCountOffset, static_cast<std::uint16_t>(colours.size()));
    writeBe16(out.data() + kActTransparentOffset, kActNoTransparentIndex);
  }
  return out;
}

}  // namespace palettefile::detail
