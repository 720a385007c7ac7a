#include "cli/Info.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "sheet/Layout.h"
#include "sheet/Palette.h"
#include "sheet/PaletteRows.h"

namespace cli {
namespace {

using sheet::PortraitRegion;

using PixelCounts = std::array<std::uint64_t, sheet::kPaletteEntries>;

PixelCounts countPixels(const sheet::SheetBuffer& buffer) {
  PixelCounts counts{};
  for (std::size_t at = sheet::kPixelOffset; at < sheet::kSheetSize; ++at) ++counts[buffer[at]];
  return counts;
}

std::uint64_t rowPixels(const PixelCounts& counts, std::size_t row) {
  std::uint64_t sum = 0;
  for (std::size_t e = 0; e < sheet::kEntriesPerRow; ++e)
    sum += counts[row * sheet::kEntriesPerRow + e];
  return sum;
}

// "#RRGGBB".
std::string hexOf(sheet::DisplayColor colour) {
  const sheet::Channels c = sheet::splitChannels(colour);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

std::string hexOfEntry(const sheet::SheetBuffer& buffer, std::size_t index) {
  return hexOf(sheet::entryColor(buffer, static_cast<std::uint8_t>(index)));
}

// The length of the well-formed UTF-8 sequence at `at`, or of its longest start that could still
// begin one (at least 1) when it is not well formed: each such part becomes one U+FFFD, as the
// Unicode standard recommends. `valid` says which.
std::size_t utf8Sequence(std::string_view text, std::size_t at, bool* valid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  *valid = true;
  if (lead < 0x80) return 1;
  // The range of the second byte after each lead byte; the bytes after it are 80-BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    *valid = false;
    return 1;
  }
  std::size_t taken = 1;
  for (; taken < length; ++taken) {
    if (at + taken >= text.size()) break;
    const unsigned char next = byte(at + taken);
    const bool fits = taken == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    if (!fits) break;
  }
  *valid = taken == length;
  return taken;
}

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    bool valid = true;
    at += utf8Sequence(text, at, &valid);
    if (!valid) return false;
  }
  return true;
}

// A JSON string, valid UTF-8 whatever `text` holds: quotes, backslashes and control characters
// escaped, each ill-formed part of a UTF-8 sequence replaced by U+FFFD.
std::string jsonString(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    bool valid = true;
    const std::size_t length = utf8Sequence(text, at, &valid);
    const char ch = text[at];
    const auto byte = static_cast<unsigned char>(ch);
    if (!valid) {
      out += kReplacement;
    } else if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

// The bytes of `text` as a JSON array of numbers 0-255.
std::string jsonBytes(std::string_view text) {
  std::string out = "[";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(static_cast<unsigned char>(text[i]));
  }
  return out + "]";
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// The portrait's stored rows in each layout, first and last.
constexpr std::size_t kNewPortraitRow =
    (PortraitRegion::kNewLayoutBase - sheet::kPixelOffset) / sheet::kRowStride;
constexpr std::size_t kOldPortraitRow =
    (PortraitRegion::kOldLayoutBase - sheet::kPixelOffset) / sheet::kRowStride;

}  // namespace

std::string infoText(const std::string& path, const sheet::SheetBuffer& buffer,
                     std::uint64_t fileLength) {
  const PixelCounts counts = countPixels(buffer);
  std::string out = path + "\n";
  out +=
      "  size: " + number(fileLength) + " bytes (a sheet is " + number(sheet::kSheetSize) + ")\n";
  out += "  layout: " + number(sheet::kSheetWidth) + " x " + number(sheet::kSheetHeight) + ", " +
         number(sheet::kBitsPerPixel) + " bits per pixel, palette at byte " +
         number(sheet::kPaletteOffset) + " (" + number(sheet::kPaletteEntries) + " entries of " +
         number(sheet::kEntrySize) + " bytes, " + number(sheet::kPaletteRows) + " rows of " +
         number(sheet::kEntriesPerRow) + "), pixels at byte " + number(sheet::kPixelOffset) + " (" +
         number(sheet::kStoredRows) + " stored rows of " + number(sheet::kRowStride) +
         " bytes, bottom row first)\n";
  out += "  portrait: " + number(PortraitRegion::kColumns) + " x " + number(PortraitRegion::kRows) +
         " at columns " + number(PortraitRegion::kFirstColumn) + "-" +
         number(PortraitRegion::kFirstColumn + PortraitRegion::kColumns - 1) + ", stored rows " +
         number(kNewPortraitRow) + "-" + number(kNewPortraitRow + PortraitRegion::kRows - 1) +
         " (new layout) or " + number(kOldPortraitRow) + "-" +
         number(kOldPortraitRow + PortraitRegion::kRows - 1) + " (old layout)\n";
  out += "  palette rows:\n";
  for (std::size_t row = 0; row < sheet::kPaletteRows; ++row) {
    const std::uint64_t pixels = rowPixels(counts, row);
    out += "    row " + number(row) + ": " +
           (pixels == 0 ? std::string("unused") : "used, " + number(pixels) + " pixels") + "\n";
  }
  out += "  used entries:\n";
  for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i)
    if (counts[i] != 0)
      out += "    entry " + number(i) + " " + hexOfEntry(buffer, i) + ": " + number(counts[i]) +
             " pixels\n";
  out += "  palette:\n";
  for (std::size_t row = 0; row < sheet::kPaletteRows; ++row) {
    out += "    row " + std::string(row < 10 ? " " : "") + number(row) + ":";
    for (std::size_t e = 0; e < sheet::kEntriesPerRow; ++e)
      out += " " + hexOfEntry(buffer, row * sheet::kEntriesPerRow + e);
    out += "\n";
  }
  return out;
}

std::string infoJson(const std::string& path, const sheet::SheetBuffer& buffer,
                     std::uint64_t fileLength) {
  const PixelCounts counts = countPixels(buffer);
  std::string out = "{\n";
  out += "  \"path\": " + jsonString(path) + ",\n";
  // A name need not be UTF-8: the bytes that open the file, for whoever needs them.
  if (!isUtf8(path)) out += "  \"path_bytes\": " + jsonBytes(path) + ",\n";
  out += "  \"size\": " + number(fileLength) + ",\n";
  out += "  \"layout\": {\"width\": " + number(sheet::kSheetWidth) +
         ", \"height\": " + number(sheet::kSheetHeight) +
         ", \"bitsPerPixel\": " + number(sheet::kBitsPerPixel) +
         ", \"paletteOffset\": " + number(sheet::kPaletteOffset) +
         ", \"paletteEntries\": " + number(sheet::kPaletteEntries) +
         ", \"entrySize\": " + number(sheet::kEntrySize) +
         ", \"paletteRows\": " + number(sheet::kPaletteRows) +
         ", \"pixelOffset\": " + number(sheet::kPixelOffset) +
         ", \"rowStride\": " + number(sheet::kRowStride) +
         ", \"storedRows\": " + number(sheet::kStoredRows) +
         ", \"sheetSize\": " + number(sheet::kSheetSize) + ",\n";
  out += "    \"portrait\": {\"columns\": " + number(PortraitRegion::kColumns) +
         ", \"rows\": " + number(PortraitRegion::kRows) +
         ", \"firstColumn\": " + number(PortraitRegion::kFirstColumn) +
         ", \"newLayoutFirstStoredRow\": " + number(kNewPortraitRow) +
         ", \"oldLayoutFirstStoredRow\": " + number(kOldPortraitRow) + "}},\n";
  out += "  \"rows\": [";
  for (std::size_t row = 0; row < sheet::kPaletteRows; ++row) {
    const std::uint64_t pixels = rowPixels(counts, row);
    out += std::string(row == 0 ? "\n" : ",\n") + "    {\"row\": " + number(row) +
           ", \"used\": " + (pixels != 0 ? "true" : "false") + ", \"pixels\": " + number(pixels) +
           "}";
  }
  out += "\n  ],\n  \"usedEntries\": [";
  bool first = true;
  for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i) {
    if (counts[i] == 0) continue;
    out += std::string(first ? "\n" : ",\n") + "    {\"index\": " + number(i) + ", \"colour\": \"" +
           hexOfEntry(buffer, i) + "\", \"pixels\": " + number(counts[i]) + "}";
    first = false;
  }
  out += "\n  ],\n  \"palette\": [";
  for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i)
    out += std::string(i == 0                           ? "\n    "
                       : i % sheet::kEntriesPerRow == 0 ? ",\n    "
                                                        : ", ") +
           "\"" + hexOfEntry(buffer, i) + "\"";
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace cli
