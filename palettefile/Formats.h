#pragma once

// What the format readers and writers share, and what `readPalette` dispatches to. Private to the
// library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "palettefile/PaletteFile.h"

namespace palettefile::detail {

using Bytes = std::span<const std::uint8_t>;
using Output = std::vector<std::uint8_t>;

// A malformed file, before `readPalette` names it: the reason and where it lies.
class FormatProblem : public std::runtime_error {
 public:
  static FormatProblem atLine(int line, std::string reason) {
    return FormatProblem(line, -1, std::move(reason));
  }
  static FormatProblem atByte(std::size_t offset, std::string reason) {
    return FormatProblem(0, static_cast<std::int64_t>(offset), std::move(reason));
  }
  static FormatProblem anywhere(std::string reason) {
    return FormatProblem(0, -1, std::move(reason));
  }

  int line() const { return line_; }
  std::int64_t offset() const { return offset_; }

 private:
  FormatProblem(int line, std::int64_t offset, std::string reason)
      : std::runtime_error(std::move(reason)), line_(line), offset_(offset) {}
  int line_;
  std::int64_t offset_;
};

// Text formats.
inline constexpr std::string_view kJascMagic = "JASC-PAL";
inline constexpr std::string_view kJascVersion = "0100";
inline constexpr std::string_view kGimpMagic = "GIMP Palette";
inline constexpr std::string_view kGimpName = "Name:";
inline constexpr std::string_view kGimpColumns = "Columns:";
inline constexpr char kGimpComment = '#';
inline constexpr char kHexMark = '#';
inline constexpr char kPaintNetComment = ';';
inline constexpr std::size_t kRgbDigits = 6;
inline constexpr std::size_t kArgbDigits = 8;

// A line that holds more than blanks, without its line end and its leading and trailing spaces
// and tabs. `number` counts from 1, every line end counting.
struct TextLine {
  int number = 0;
  std::string_view text;
};

// The non-blank lines of a text file, one at a time. LF, CR LF and a lone CR all end a line; a
// UTF-8 byte order mark at the start is skipped.
class LineReader {
 public:
  explicit LineReader(Bytes bytes);
  std::optional<TextLine> next();
  // The number a line after everything read so far would have: where a missing line belongs.
  int nextNumber() const { return number_ + 1; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// No control bytes but tabs and line ends: what a text palette holds and a binary one almost
// never does.
bool looksLikeText(Bytes bytes);
// The fields of a line split at runs of spaces and tabs.
std::vector<std::string_view> splitFields(std::string_view text);
// A decimal number 0-255, digits only.
std::optional<std::uint8_t> parseChannel(std::string_view text);
// The first three fields as decimal red, green and blue; nullopt when there are fewer or one is
// not a number 0-255.
std::optional<Rgb> decimalRgb(std::span<const std::string_view> fields);
// A decimal count, digits only; nullopt when it is not one or exceeds `limit`.
std::optional<std::size_t> parseCount(std::string_view text, std::size_t limit);
// Exactly `digits` hex digits in either case.
bool isHex(std::string_view text, std::size_t digits);
// Six hex digits RRGGBB (checked by `isHex`).
Rgb hexRgb(std::string_view sixDigits);
// Appends `value` as two hex digits.
void appendHex(std::string& out, std::uint8_t value, bool upperCase);
// `text` in quotes for a message: control bytes as \xNN, cut after a few dozen characters.
std::string quoted(std::string_view text);
// "1 colour", "2 colours".
std::string colourCount(std::size_t count);
// The characters of `text` as bytes.
Output bytesOf(const std::string& text);

// Readers: each takes a whole file whose first bytes its format's `detect` claimed.
Palette readJasc(Bytes bytes);
Palette readRiff(Bytes bytes);
Palette readGimp(Bytes bytes);
Palette readAct(Bytes bytes);
Palette readHexList(Bytes bytes);
Palette readPaintNet(Bytes bytes);
Palette readBmpColourTable(Bytes bytes);
Palette readPngColourTable(Bytes bytes);

// Writers: `colours` holds at least one and at most as many as the format holds.
Output writeJasc(std::span<const Rgb> colours);
Output writeRiff(std::span<const Rgb> colours);
Output writeGimp(std::span<const Rgb> colours, const std::string& name);
Output writeAct(std::span<const Rgb> colours);
Output writeHexList(std::span<const Rgb> colours);
Output writePaintNet(std::span<const Rgb> colours);

}  // namespace palettefile::detail
