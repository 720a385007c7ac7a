#pragma once

// Byte layout of a sheet: a Windows bitmap, 8 bits per pixel, 256 x 488, stored bottom row first.
//
//   offset  size  field
//        0     2  magic "BM"
//        2     4  file size
//        6     4  two reserved words
//       10     4  offset of the pixel data (1078)
//       14     4  info header size (40)
//       18     4  width (256)
//       22     4  height (488; positive means bottom-up)
//       26     2  planes (1)
//       28     2  bits per pixel (8)
//       30     4  compression (0 = none)
//       34     4  image size
//       38     8  horizontal and vertical resolution
//       46     4  colours used (0 means 256)
//       50     4  colours important
//       54  1024  palette: 256 entries of blue, green, red, reserved
//     1078 124928 pixels: 488 stored rows of 256 bytes, stored row 0 = bottom image row
//
// All integers are little-endian. A pixel byte is a palette index: its high nibble names the
// palette row, its low nibble the colour within that row. The editor addresses everything at these
// fixed offsets; `sheetProblem` makes sure a file really has this layout before it is touched.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sheet {

// Header fields.
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kFileSizeOffset = 2;
inline constexpr std::size_t kReservedOffset = 6;
inline constexpr std::size_t kPixelDataOffsetField = 10;
inline constexpr std::size_t kInfoHeaderSizeOffset = 14;
inline constexpr std::size_t kWidthOffset = 18;
inline constexpr std::size_t kHeightOffset = 22;
inline constexpr std::size_t kPlanesOffset = 26;
inline constexpr std::size_t kBitsPerPixelOffset = 28;
inline constexpr std::size_t kCompressionOffset = 30;
inline constexpr std::size_t kImageSizeOffset = 34;
inline constexpr std::size_t kHorizontalResolutionOffset = 38;
inline constexpr std::size_t kVerticalResolutionOffset = 42;
inline constexpr std::size_t kColoursUsedOffset = 46;
inline constexpr std::size_t kColoursImportantOffset = 50;
inline constexpr std::size_t kInfoHeaderEnd = 54;

// Expected header values of a sheet.
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::int32_t kSheetWidth = 256;
inline constexpr std::int32_t kSheetHeight = 488;
inline constexpr std::uint16_t kPlanes = 1;
inline constexpr std::uint16_t kBitsPerPixel = 8;
inline constexpr std::uint32_t kCompressionNone = 0;
inline constexpr std::uint32_t kResolution = 2835;  // 72 dpi in pixels per metre

// Palette.
inline constexpr std::size_t kPaletteOffset = 54;
inline constexpr std::size_t kPaletteEntries = 256;
inline constexpr std::size_t kEntrySize = 4;
inline constexpr std::size_t kPaletteRows = 16;
inline constexpr std::size_t kEntriesPerRow = 16;
inline constexpr std::size_t kRowSize = kEntriesPerRow * kEntrySize;       // 64 bytes
inline constexpr std::size_t kPaletteSize = kPaletteEntries * kEntrySize;  // 1024 bytes

// Pixels.
inline constexpr std::size_t kPixelOffset = kPaletteOffset + kPaletteSize;  // 1078
inline constexpr std::size_t kRowStride = 256;
inline constexpr std::size_t kStoredRows = 488;
inline constexpr std::size_t kPixelBytes = kRowStride * kStoredRows;
inline constexpr std::size_t kSheetSize = kPixelOffset + kPixelBytes;  // 126006
inline constexpr std::size_t kHeaderReadSize = kPixelOffset;           // header plus palette
inline constexpr std::size_t kBufferCapacity = 131072;

static_assert(kPixelOffset == 1078);
static_assert(kSheetSize == 126006);
static_assert(kSheetSize <= kBufferCapacity);

// Offset of column x of stored row r (r = 0 is the bottom image row).
constexpr std::size_t storedRowOffset(std::size_t storedRow, std::size_t column = 0) {
  return kPixelOffset + storedRow * kRowStride + column;
}

// Stored row of image row y (y = 0 is the top row as a viewer shows it).
constexpr std::size_t storedRowOfImageRow(std::size_t imageRow) {
  return kStoredRows - 1 - imageRow;
}

// Bytes [begin, end) of a sheet: where a change may write.
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
using ByteRanges = std::vector<ByteRange>;

// Little-endian field access.
constexpr std::uint16_t readLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t readLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr void writeLe16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void writeLe32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The 54-byte header of a sheet: "BM", file size 126006, pixels at 1078, a 40-byte info header,
// 256 x 488 bottom-up, 1 plane, 8 bits per pixel, no compression, image size 124928, 72 dpi (2835
// pixels per metre) both ways, 256 colours used and important.
constexpr void writeSheetHeader(std::uint8_t* header) {
  header[kMagicOffset] = 'B';
  header[kMagicOffset + 1] = 'M';
  writeLe32(header + kFileSizeOffset, static_cast<std::uint32_t>(kSheetSize));
  writeLe32(header + kReservedOffset, 0);
  writeLe32(header + kPixelDataOffsetField, static_cast<std::uint32_t>(kPixelOffset));
  writeLe32(header + kInfoHeaderSizeOffset, kInfoHeaderSize);
  writeLe32(header + kWidthOffset, static_cast<std::uint32_t>(kSheetWidth));
  writeLe32(header + kHeightOffset, static_cast<std::uint32_t>(kSheetHeight));
  writeLe16(header + kPlanesOffset, kPlanes);
  writeLe16(header + kBitsPerPixelOffset, kBitsPerPixel);
  writeLe32(header + kCompressionOffset, kCompressionNone);
  writeLe32(header + kImageSizeOffset, static_cast<std::uint32_t>(kPixelBytes));
  writeLe32(header + kHorizontalResolutionOffset, kResolution);
  writeLe32(header + kVerticalResolutionOffset, kResolution);
  writeLe32(header + kColoursUsedOffset, static_cast<std::uint32_t>(kPaletteEntries));
  writeLe32(header + kColoursImportantOffset, static_cast<std::uint32_t>(kPaletteEntries));
}

}  // namespace sheet
