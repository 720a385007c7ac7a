// The colour tables of indexed images, read only; the layouts are in Layouts.h. Only what lies
// before the pixels is read, so an image whose pixel data is cut short or compressed in a way this
// program cannot decode still gives its palette.

#include <array>
#include <cstdio>

#include "palettefile/Formats.h"
#include "palettefile/Layouts.h"
#include "sheet/SheetLayout.h"

namespace palettefile::detail {
namespace {

using namespace layout;

std::string_view textAt(Bytes bytes, std::size_t offset, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes.data() + offset), size};
}

// BMP.

// Bits per pixel of images that store colours in their pixels instead of indices.
bool isDirectColour(unsigned bits) {
  return bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

bool hasColourTable(unsigned bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// "a 4-bit image", "an 8-bit image".
std::string bitImage(std::size_t bits) {
  return (bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit image";
}

// PNG.

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320;  // CRC-32 of ISO 3309, reflected

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(Bytes bytes) {
  std::uint32_t c = 0xFFFFFFFF;
  for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFF;
}

std::string hex32(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

const char* colourTypeName(std::uint8_t type) {
  switch (type) {
    case 0:
      return "greyscale";
    case 2:
      return "truecolour";
    case 4:
      return "greyscale with alpha";
    case 6:
      return "truecolour with alpha";
    default:
      return "unknown";
  }
}

// Where a BMP's colour table starts and how its entries are laid out, as its header says.
struct BmpTable {
  std::uint32_t headerSize = 0;
  std::size_t start = 0;
  std::size_t entrySize = 0;
  unsigned bits = 0;
};

BmpTable bmpTable(Bytes bytes) {
  const std::size_t size = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (size < kBmpInfoHeaderOffset + 4)
    throw FormatProblem::atByte(size, "the file ends inside the bitmap header");
  const std::uint32_t headerSize = sheet::readLe32(b + kBmpInfoHeaderOffset);
  if (!validBmpHeaderSize(headerSize))
    throw FormatProblem::atByte(
        kBmpInfoHeaderOffset,
        "info header size " + std::to_string(headerSize) + ", expected 12, 16-64, 108 or 124");
  const std::size_t tableStart = kBmpInfoHeaderOffset + headerSize;
  if (size < tableStart)
    throw FormatProblem::atByte(size, "the file ends inside the bitmap header");

  const bool core = headerSize == kBmpCoreHeaderSize;
  const std::size_t bitsOffset = core ? kBmpCoreBitsOffset : kBmpInfoBitsOffset;
  const unsigned bits = sheet::readLe16(b + bitsOffset);
  if (isDirectColour(bits))
    throw FormatProblem::atByte(bitsOffset, "a " + std::to_string(bits) +
                                                "-bit BMP has no colour table, only 1-, 2-, 4- "
                                                "and 8-bit ones have");
  if (!hasColourTable(bits))
    throw FormatProblem::atByte(
        bitsOffset, "bits per pixel " + std::to_string(bits) + ", expected 1, 2, 4 or 8");
  return {headerSize, tableStart, core ? kBmpCoreEntrySize : kBmpInfoEntrySize, bits};
}

// How many colours the table holds, by the header's count and the room before the pixels; a
// note for each of them the count does not follow.
std::size_t bmpColourCount(Bytes bytes, const BmpTable& table, std::vector<std::string>& notes) {
  const std::uint8_t* b = bytes.data();
  const std::size_t reachable = std::size_t{1} << table.bits;
  std::size_t count = reachable;
  if (table.headerSize >= kBmpColoursUsedHeaderSize) {
    const std::uint32_t used = sheet::readLe32(b + kBmpColoursUsedOffset);
    if (used > reachable)
      notes.push_back("the header says " + colourCount(used) + ", more than " +
                      bitImage(table.bits) + " can use");
    else if (used != 0)
      count = used;
  }
  // A table that would run into the pixels is as long as the room before them: OS/2 tools write
  // short tables without saying so.
  const std::uint32_t pixels = sheet::readLe32(b + kBmpPixelOffsetField);
  if (pixels > table.start && pixels < table.start + count * table.entrySize) {
    const std::size_t room = (pixels - table.start) / table.entrySize;
    if (room == 0)
      throw FormatProblem::atByte(kBmpPixelOffsetField, "the pixels start at byte " +
                                                            std::to_string(pixels) +
                                                            ", leaving no room for a colour table");
    notes.push_back("the colour table holds " + colourCount(room) +
                    " before the pixels start, not " + std::to_string(count));
    count = room;
  }
  return count;
}

// One chunk of a PNG, its length and its CRC checked.
struct PngChunk {
  std::size_t at = 0;
  std::string_view type;
  std::uint32_t length = 0;
  // Where its data begins, and where the next chunk does.
  std::size_t data = 0;
  std::size_t next = 0;
};

PngChunk pngChunk(Bytes bytes, std::size_t chunk) {
  const std::size_t size = bytes.size();
  if (size - chunk < kPngChunkHeaderSize + kPngCrcSize)
    throw FormatProblem::atByte(size, "the file ends before the PLTE chunk");
  const std::uint32_t length = readBe32(bytes.data() + chunk);
  const std::string_view type = textAt(bytes, chunk + kPngChunkTypeField, kPngChunkTypeSize);
  if (length > kPngMaxChunkLength)
    throw FormatProblem::atByte(chunk, "the " + quoted(type) + " chunk's length " +
                                           std::to_string(length) + " is out of range");
  const std::size_t data = chunk + kPngChunkHeaderSize;
  if (size - data - kPngCrcSize < length)
    throw FormatProblem::atByte(chunk, "the " + quoted(type) + " chunk of " +
                                           std::to_string(length) +
                                           " bytes runs past the end of the file");
  const std::size_t crcAt = data + length;
  const std::uint32_t stored = readBe32(bytes.data() + crcAt);
  const std::uint32_t computed =
      crc32(bytes.subspan(chunk + kPngChunkTypeField, kPngChunkTypeSize + length));
  if (stored != computed)
    throw FormatProblem::atByte(crcAt, "the " + quoted(type) + " chunk's CRC is " + hex32(stored) +
                                           ", its bytes give " + hex32(computed));
  return {chunk, type, length, data, crcAt + kPngCrcSize};
}

// The bit depth of an indexed PNG, from its first chunk, which must be its IHDR; a PNG of another
// colour type has no colour table.
std::size_t pngIndexedDepth(Bytes bytes, const PngChunk& first) {
  if (first.type != kPngHeaderChunk)
    throw FormatProblem::atByte(first.at + kPngChunkTypeField,
                                "the first chunk is " + quoted(first.type) + ", expected \"IHDR\"");
  if (first.length != kPngHeaderLength)
    throw FormatProblem::atByte(
        first.at, "the IHDR chunk is " + std::to_string(first.length) + " bytes, expected 13");
  const std::uint8_t colourType = bytes[first.data + kPngColourTypeField];
  if (colourType != kPngIndexedColourType)
    throw FormatProblem::atByte(first.data + kPngColourTypeField,
                                "colour type " + std::to_string(colourType) + " (" +
                                    colourTypeName(colourType) +
                                    "): only an indexed PNG has a colour table");
  const std::size_t depth = bytes[first.data + kPngBitDepthField];
  if (!hasColourTable(static_cast<unsigned>(depth)))
    throw FormatProblem::atByte(
        first.data + kPngBitDepthField,
        "bit depth " + std::to_string(depth) + " for an indexed PNG, expected 1, 2, 4 or 8");
  return depth;
}

// The colours of the PLTE chunk, as many as an image of `depth` bits can use.
Palette pngPalette(Bytes bytes, const PngChunk& plte, std::size_t depth) {
  const std::size_t entries = plte.length / kPngEntrySize;
  if (plte.length % kPngEntrySize != 0 || entries == 0 || entries > kPngMaxEntries)
    throw FormatProblem::atByte(plte.at, "the PLTE chunk is " + std::to_string(plte.length) +
                                             " bytes, expected 3 for each of 1-256 colours");
  Palette palette{Format::Png, {}, {}};
  const std::size_t reachable = std::size_t{1} << depth;
  std::size_t count = entries;
  if (entries > reachable) {
    palette.notes.push_back("the PLTE chunk holds " + colourCount(entries) + ", more than " +
                            bitImage(depth) + " can use");
    count = reachable;
  }
  palette.colours.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = bytes.data() + plte.data + i * kPngEntrySize;
    palette.colours.push_back({e[0], e[1], e[2]});
  }
  return palette;
}

}  // namespace

Palette readBmpColourTable(Bytes bytes) {
  const BmpTable table = bmpTable(bytes);
  Palette palette{Format::Bmp, {}, {}};
  const std::size_t count = bmpColourCount(bytes, table, palette.notes);
  const std::size_t size = bytes.size();
  const std::size_t present = (size - table.start) / table.entrySize;
  if (present < count)
    throw FormatProblem::atByte(size, "the file ends after " + std::to_string(present) + " of " +
                                          colourCount(count) + " of the colour table");
  palette.colours.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = bytes.data() + table.start + i * table.entrySize;
    palette.colours.push_back({e[2], e[1], e[0]});
  }
  return palette;
}

Palette readPngColourTable(Bytes bytes) {
  PngChunk chunk = pngChunk(bytes, kPngSignature.size());
  const std::size_t depth = pngIndexedDepth(bytes, chunk);
  for (;;) {
    chunk = pngChunk(bytes, chunk.next);
    if (chunk.type == kPngPaletteChunk) return pngPalette(bytes, chunk, depth);
    if (chunk.type == kPngDataChunk || chunk.type == kPngEndChunk)
      throw FormatProblem::atByte(chunk.at, "the " + quoted(chunk.type) +
                                                " chunk comes before any PLTE chunk: an indexed "
                                                "PNG without its colour table");
  }
}

}  // namespace palettefile::detail
