#pragma once

// Byte layouts of the binary palette files.
//
// Microsoft RIFF palette (.pal), integers little-endian:
//   offset  size  field
//        0     4  "RIFF"
//        4     4  size of what follows (file size - 8)
//        8     4  form type "PAL "
//       12     4  chunk id "data" (any other chunk before it is skipped, padded to an even size)
//       16     4  chunk size: 4 + 4 x count
//       20     2  version 0x0300
//       22     2  count of colours
//       24   4xn  entries: red, green, blue, flags (0)
//
// Adobe colour table (.act), integers big-endian:
//        0   768  256 entries of red, green, blue; unused entries zero
//      768     2  count of colours (only in the 772-byte form)
//      770     2  transparent index, 0xFFFF for none (read and ignored)
//
// Windows bitmap (.bmp), read only, integers little-endian:
//        0     2  "BM"
//        2     4  size of the file
//       10     4  offset of the pixel data
//       14     4  info header size: 12 (OS/2 1.x core), 16-64 (OS/2 2.x and Windows 40, 52, 56),
//                 108 (V4) or 124 (V5)
//     core header:
//       24     2  bits per pixel
//       26   3xn  colour table of blue, green, red; n = 2^bits
//     any longer header:
//       28     2  bits per pixel
//       46     4  colours used, 0 for 2^bits; only in headers of 36 bytes or more
//  14+size   4xn  colour table of blue, green, red, reserved
//
// PNG (.png), read only, integers big-endian:
//        0     8  signature 89 50 4E 47 0D 0A 1A 0A
//        8        chunks, each: length (4), type (4), data (length), CRC-32 of type and data (4)
//                 IHDR first, 13 bytes: width 4, height 4, bit depth 1, colour type 1 (3 for
//                 indexed), compression 1, filter 1, interlace 1
//                 PLTE before the first IDAT: entries of red, green, blue

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace palettefile::layout {

// RIFF palette.
inline constexpr std::string_view kRiffMagic = "RIFF";
inline constexpr std::string_view kRiffPaletteForm = "PAL ";
inline constexpr std::string_view kRiffDataChunk = "data";
inline constexpr std::size_t kRiffSizeOffset = 4;
inline constexpr std::size_t kRiffFormOffset = 8;
inline constexpr std::size_t kRiffFirstChunkOffset = 12;
inline constexpr std::size_t kRiffChunkHeaderSize = 8;
inline constexpr std::size_t kRiffChunkSizeField = 4;  // within a chunk header
inline constexpr std::size_t kRiffVersionField = 8;    // within the data chunk
inline constexpr std::size_t kRiffCountField = 10;
inline constexpr std::size_t kRiffEntriesField = 12;
inline constexpr std::size_t kRiffEntrySize = 4;
inline constexpr std::uint16_t kRiffVersion = 0x0300;
// The data chunk's size counts the version and count fields before the entries.
inline constexpr std::size_t kRiffDataPrefixSize = kRiffEntriesField - kRiffChunkHeaderSize;
inline constexpr std::size_t kRiffHeaderSize = kRiffFirstChunkOffset + kRiffEntriesField;  // 24

// Adobe colour table.
inline constexpr std::size_t kActEntrySize = 3;
inline constexpr std::size_t kActEntries = 256;
inline constexpr std::size_t kActTableSize = kActEntries * kActEntrySize;  // 768
inline constexpr std::size_t kActCountOffset = kActTableSize;
inline constexpr std::size_t kActTransparentOffset = kActTableSize + 2;
inline constexpr std::size_t kActCountedSize = kActTableSize + 4;  // 772
inline constexpr std::uint16_t kActNoTransparentIndex = 0xFFFF;

// Windows bitmap.
inline constexpr std::string_view kBmpMagic = "BM";
inline constexpr std::size_t kBmpFileSizeField = 2;
inline constexpr std::size_t kBmpPixelOffsetField = 10;
inline constexpr std::size_t kBmpInfoHeaderOffset = 14;
inline constexpr std::size_t kBmpCoreBitsOffset = 24;
inline constexpr std::size_t kBmpInfoBitsOffset = 28;
inline constexpr std::size_t kBmpColoursUsedOffset = 46;
inline constexpr std::uint32_t kBmpCoreHeaderSize = 12;
inline constexpr std::uint32_t kBmpMinInfoHeaderSize = 16;
inline constexpr std::uint32_t kBmpMaxOs2HeaderSize = 64;
inline constexpr std::uint32_t kBmpV4HeaderSize = 108;
inline constexpr std::uint32_t kBmpV5HeaderSize = 124;
// A header must reach past the colours-used field to hold it.
inline constexpr std::uint32_t kBmpColoursUsedHeaderSize =
    kBmpColoursUsedOffset + 4 - kBmpInfoHeaderOffset;  // 36
inline constexpr std::size_t kBmpCoreEntrySize = 3;
inline constexpr std::size_t kBmpInfoEntrySize = 4;
inline constexpr unsigned kBmpMaxTableBits = 8;

constexpr bool validBmpHeaderSize(std::uint32_t size) {
  return size == kBmpCoreHeaderSize ||
         (size >= kBmpMinInfoHeaderSize && size <= kBmpMaxOs2HeaderSize) ||
         size == kBmpV4HeaderSize || size == kBmpV5HeaderSize;
}

// The info header sizes the common writers use: core, Windows 3 (40), its two extensions with
// the colour masks (52, 56), V4 and V5. A file that might be an Adobe colour table is taken for a
// bitmap only with one of these.
inline constexpr std::array<std::uint32_t, 6> kBmpCommonHeaderSizes = {12, 40, 52, 56, 108, 124};

// PNG.
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                              0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::size_t kPngChunkHeaderSize = 8;  // length and type
inline constexpr std::size_t kPngChunkTypeField = 4;
inline constexpr std::size_t kPngChunkTypeSize = 4;
inline constexpr std::size_t kPngCrcSize = 4;
inline constexpr std::uint32_t kPngMaxChunkLength = 0x7FFFFFFF;
inline constexpr std::string_view kPngHeaderChunk = "IHDR";
inline constexpr std::string_view kPngPaletteChunk = "PLTE";
inline constexpr std::string_view kPngDataChunk = "IDAT";
inline constexpr std::string_view kPngEndChunk = "IEND";
inline constexpr std::size_t kPngHeaderLength = 13;
inline constexpr std::size_t kPngBitDepthField = 8;  // within the IHDR data
inline constexpr std::size_t kPngColourTypeField = 9;
inline constexpr std::uint8_t kPngIndexedColourType = 3;
inline constexpr std::size_t kPngEntrySize = 3;
inline constexpr std::size_t kPngMaxEntries = 256;

// Big-endian field access; the little-endian helpers are sheet's.
constexpr std::uint16_t readBe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

constexpr std::uint32_t readBe32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

constexpr void writeBe16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

}  // namespace palettefile::layout
