// JASC-PAL, the text palette of Paint Shop Pro:
//
//   JASC-PAL
//   0100
//   <count>
//   <red> <green> <blue>      one line per colour, decimal 0-255
//
// Paint Shop Pro writes CR LF and single spaces. Other tools add a fourth (alpha) column or state a
// count that disagrees with the lines; the lines are what the palette holds.

#include <limits>

#include "palettefile/Formats.h"

namespace palettefile::detail {
namespace {

constexpr std::size_t kAlphaFields = 4;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

Palette readJasc(Bytes bytes) {
  LineReader lines(bytes);
  lines.next();  // the magic line detection matched
  const auto version = lines.next();
  if (!version) throw FormatProblem::atLine(lines.nextNumber(), "missing the version \"0100\"");
  if (version->text != kJascVersion)
    throw FormatProblem::atLine(version->number,
                                "expected the version \"0100\", found " + quoted(version->text));
  const auto countLine = lines.next();
  if (!countLine) throw FormatProblem::atLine(lines.nextNumber(), "missing the count of colours");
  const auto stated = parseCount(countLine->text, std::numeric_limits<std::size_t>::max());
  if (!stated)
    throw FormatProblem::atLine(countLine->number,
                                "expected the count of colours, found " + quoted(countLine->text));
  if (*stated > kMaxColours)
    throw FormatProblem::atLine(countLine->number, "the header says " + colourCount(*stated) +
                                                       ", more than " + colourCount(kMaxColours));

  Palette palette{Format::Jasc, {}, {}};
  while (const auto line = lines.next()) {
    const auto fields = splitFields(line->text);
    const auto colour = decimalRgb(fields);
    const bool alphaValid = fields.size() != kAlphaFields || parseChannel(fields.back());
    if (!colour || fields.size() > kAlphaFields || !alphaValid)
      throw FormatProblem::atLine(line->number,
                                  "expected three numbers 0-255, found " + quoted(line->text));
    if (palette.colours.size() == kMaxColours)
      throw FormatProblem::atLine(line->number, "more than " + colourCount(kMaxColours));
    palette.colours.push_back(*colour);
  }
  if (palette.colours.empty())
    throw FormatProblem::atLine(countLine->number, *stated == 0
                                                       ? std::string("the palette holds no colours")
                                                       : "the header says " + colourCount(*stated) +
                                                             ", but no colour lines follow");
  if (palette.colours.size() != *stated)
    palette.notes.push_back("the header says " + colourCount(*stated) + ", the file holds " +
                            std::to_string(palette.colours.size()));
  return palette;
}

Output writeJasc(std::span<const Rgb> colours) {
  std::string text;
  text.reserve(16 + colours.size() * 13);
  text.append(kJascMagic).append(kLineEnd);
  text.append(kJascVersion).append(kLineEnd);
  text.append(std::to_string(colours.size())).append(kLineEnd);
  for (const Rgb& c : colours) {
    text.append(std::to_string(c.red)).append(" ");
    text.append(std::to_string(c.green)).append(" ");
    text.append(std::to_string(c.blue)).append(kLineEnd);
  }
  return bytesOf(text);
}

}  // namespace palettefile::detail
