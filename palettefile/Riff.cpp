// Microsoft RIFF palette; the layout is in Layouts.h. The count at byte 22 is the palette: every
// entry from byte 24 is a colour, entry 0 included. The RIFF size and the data chunk's size are
// often wrong in files from small tools and are not trusted.

#include <cstdio>
#include <string>

#include "palettefile/Formats.h"
#include "palettefile/Layouts.h"
#include "sheet/SheetLayout.h"

namespace palettefile::detail {
namespace {

using namespace layout;

std::string_view fourCc(Bytes bytes, std::size_t offset) {
  return {reinterpret_cast<const char*>(bytes.data() + offset), 4};
}

std::string hex16(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

void put(Output& out, std::string_view fourCc) {
  out.insert(out.end(), fourCc.begin(), fourCc.end());
}

void putLe32(Output& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  sheet::writeLe32(out.data() + out.size() - 4, value);
}

void putLe16(Output& out, std::uint16_t value) {
  out.resize(out.size() + 2);
  sheet::writeLe16(out.data() + out.size() - 2, value);
}

}  // namespace

Palette readRiff(Bytes bytes) {
  const std::size_t size = bytes.size();
  if (size < kRiffFirstChunkOffset)
    throw FormatProblem::atByte(size, "the file ends inside the RIFF header");
  if (fourCc(bytes, kRiffFormOffset) != kRiffPaletteForm)
    throw FormatProblem::atByte(
        kRiffFormOffset,
        "the RIFF form is " + quoted(fourCc(bytes, kRiffFormOffset)) + ", expected \"PAL \"");
  std::size_t chunk = kRiffFirstChunkOffset;
  for (;;) {
    if (size - chunk < kRiffChunkHeaderSize)
      throw FormatProblem::atByte(size, "the file ends before the data chunk");
    if (fourCc(bytes, chunk) == kRiffDataChunk) break;
    const std::uint32_t length = sheet::readLe32(bytes.data() + chunk + kRiffChunkSizeField);
    const std::uint64_t next = std::uint64_t{chunk} + kRiffChunkHeaderSize + length + (length & 1);
    if (next > size)
      throw FormatProblem::atByte(
          chunk, "the " + quoted(fourCc(bytes, chunk)) + " chunk runs past the end of the file");
    chunk = static_cast<std::size_t>(next);
  }
  if (size - chunk < kRiffEntriesField)
    throw FormatProblem::atByte(size, "the file ends inside the data chunk's header");
  const std::uint16_t version = sheet::readLe16(bytes.data() + chunk + kRiffVersionField);
  if (version != kRiffVersion)
    throw FormatProblem::atByte(chunk + kRiffVersionField,
                                "version " + hex16(version) + ", expected " + hex16(kRiffVersion));
  const std::size_t count = sheet::readLe16(bytes.data() + chunk + kRiffCountField);
  if (count == 0) throw FormatProblem::atByte(chunk + kRiffCountField, "the count of colours is 0");
  const std::size_t entries = chunk + kRiffEntriesField;
  const std::size_t present = (size - entries) / kRiffEntrySize;
  if (present < count)
    throw FormatProblem::atByte(
        size, "the file ends after " + std::to_string(present) + " of " + colourCount(count));

  Palette palette{Format::Riff, {}, {}};
  palette.colours.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = bytes.data() + entries + i * kRiffEntrySize;
    palette.colours.push_back({e[0], e[1], e[2]});
  }
  const std::uint32_t stated = sheet::readLe32(bytes.data() + chunk + kRiffChunkSizeField);
  const std::size_t needed = kRiffDataPrefixSize + count * kRiffEntrySize;
  if (stated != needed)
    palette.notes.push_back("the data chunk says " + std::to_string(stated) + " bytes, its " +
                            colourCount(count) + " take " + std::to_string(needed));
  return palette;
}

Output writeRiff(std::span<const Rgb> colours) {
  const std::size_t dataSize = kRiffDataPrefixSize + colours.size() * kRiffEntrySize;
  const std::size_t fileSize = kRiffHeaderSize + colours.size() * kRiffEntrySize;
  Output out;
  out.reserve(fileSize);
  put(out, kRiffMagic);
  // The RIFF size counts everything after the size field, which ends where the form begins.
  putLe32(out, static_cast<std::uint32_t>(fileSize - kRiffFormOffset));
  put(out, kRiffPaletteForm);
  put(out, kRiffDataChunk);
  putLe32(out, static_cast<std::uint32_t>(dataSize));
  putLe16(out, kRiffVersion);
  putLe16(out, static_cast<std::uint16_t>(colours.size()));
  for (const Rgb& c : colours) out.insert(out.end(), {c.red, c.green, c.blue, 0});
  return out;
}

}  // namespace palettefile::detail
