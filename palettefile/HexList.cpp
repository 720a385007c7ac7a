// Hex list: one colour a line as RRGGBB, with or without a leading '#', in either case. Written in
// lower case without the '#', with a final line end.

#include "palettefile/Formats.h"

namespace palettefile::detail {

Palette readHexList(Bytes bytes) {
  LineReader lines(bytes);
  Palette palette{Format::Hex, {}, {}};
  while (const auto line = lines.next()) {
    std::string_view digits = line->text;
    if (digits.front() == kHexMark) digits.remove_prefix(1);
    if (!isHex(digits, kRgbDigits))
      throw FormatProblem::atLine(line->number,
                                  "expected six hex digits RRGGBB, found " + quoted(line->text));
    if (palette.colours.size() == kMaxColours)
      throw FormatProblem::atLine(line->number, "more than " + colourCount(kMaxColours));
    palette.colours.push_back(hexRgb(digits));
  }
  // Detection only passes a file whose first line is a colour.
  return palette;
}

Output writeHexList(std::span<const Rgb> colours) {
  std::string text;
  text.reserve(colours.size() * (kRgbDigits + 1));
  for (const Rgb& c : colours) {
    appendHex(text, c.red, false);
    appendHex(text, c.green, false);
    appendHex(text, c.blue, false);
    text += '\n';
  }
  return bytesOf(text);
}

}  // namespace palettefile::detail
