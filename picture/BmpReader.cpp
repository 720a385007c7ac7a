// BMPs of palette indices or of colours; the layout is in PictureLayout.h. Every offset is checked
// against the file's length before it is read, in 64 bits, so that no header field can make a
// read leave the file.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "picture/Decoders.h"
#include "picture/PictureLayout.h"

namespace picture::detail {
namespace {

using namespace layout;
using sheet::readLe16;
using sheet::readLe32;

std::string number(std::uint64_t n) { return std::to_string(n); }

std::string hex32(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// What the headers say, every offset in it already checked against the file.
struct BmpHeader {
  std::uint32_t headerSize = 0;
  std::uint64_t width = 0;
  std::uint64_t rows = 0;
  bool topDown = false;
  unsigned bits = 0;
  std::uint32_t compression = kBmpCompressionNone;
  std::uint64_t pixelOffset = 0;
  // The colour table of an indexed picture.
  std::uint64_t tableStart = 0;
  std::size_t entrySize = kBmpEntrySize;
  std::size_t colourCount = 0;
  // The channels of a 32-bit picture, as masks of one byte each; alpha 0 when it has none.
  std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
};

bool indexedBits(unsigned bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

void checkCompression(BmpHeader& h) {
  switch (h.compression) {
    case kBmpCompressionNone:
      return;
    case kBmpCompressionRle8:
      if (h.bits != 8)
        throw Refusal("it is RLE8 compressed with " + number(h.bits) +
                      " bits per pixel, which no BMP may be");
      break;
    case kBmpCompressionRle4:
      if (h.bits != 4)
        throw Refusal("it is RLE4 compressed with " + number(h.bits) +
                      " bits per pixel, which no BMP may be");
      break;
    case kBmpCompressionMasks:
      if (h.bits != 32)
        throw Refusal("it has colour masks with " + number(h.bits) +
                      " bits per pixel; a sheet is made from masks of 32-bit BMPs only");
      return;
    default:
      throw Refusal("its compression is " + number(h.compression) +
                    ", which a sheet cannot be made from");
  }
  if (h.topDown) throw Refusal("it is RLE compressed and stored top-down, which no BMP may be");
}

// The four channel masks of a 32-bit picture with compression 3: each a whole byte, no two alike.
void readMasks(Bytes b, BmpHeader& h) {
  const std::uint64_t end = kBmpBlueMaskOffset + 4;
  if (b.size() < end) throw Refusal("the file ends inside its colour masks");
  h.masks[0] = readLe32(b.data() + kBmpRedMaskOffset);
  h.masks[1] = readLe32(b.data() + kBmpGreenMaskOffset);
  h.masks[2] = readLe32(b.data() + kBmpBlueMaskOffset);
  h.masks[3] =
      h.headerSize >= kBmpAlphaMaskHeaderSize ? readLe32(b.data() + kBmpAlphaMaskOffset) : 0;
  std::uint32_t seen = 0;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t m = h.masks[c];
    if (c == 3 && m == 0) break;
    const bool byte = m == 0xFFu || m == 0xFF00u || m == 0xFF0000u || m == 0xFF000000u;
    if (!byte || (seen & m) != 0)
      throw Refusal("its colour masks are red " + hex32(h.masks[0]) + ", green " +
                    hex32(h.masks[1]) + ", blue " + hex32(h.masks[2]) +
                    ": a sheet is made from masks of one whole byte each");
    seen |= m;
  }
}

BmpHeader readHeader(Bytes b) {
  const std::uint64_t size = b.size();
  if (size < kBmpInfoHeaderOffset + 4)
    throw Refusal("it is only " + number(size) + " bytes long, too short for a BMP header");
  BmpHeader h;
  h.headerSize = readLe32(b.data() + kBmpInfoHeaderOffset);
  if (!readableBmpHeaderSize(h.headerSize))
    throw Refusal("its BMP header is " + number(h.headerSize) +
                  " bytes; a sheet is made from headers of 12, 40, 52, 56, 108 or 124 bytes");
  const std::uint64_t infoEnd = kBmpInfoHeaderOffset + std::uint64_t{h.headerSize};
  if (size < infoEnd) throw Refusal("the file ends inside its BMP header");

  if (h.headerSize == kBmpCoreHeaderSize) {
    h.width = readLe16(b.data() + kBmpCoreWidthOffset);
    h.rows = readLe16(b.data() + kBmpCoreHeightOffset);
    h.bits = readLe16(b.data() + kBmpCoreBitsOffset);
    h.entrySize = kBmpCoreEntrySize;
  } else {
    const std::int64_t width = readLeSigned32(b.data() + kBmpWidthOffset);
    const std::int64_t height = readLeSigned32(b.data() + kBmpHeightOffset);
    if (width <= 0 || height == 0)
      throw Refusal("it is " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels, which no picture is");
    h.width = static_cast<std::uint64_t>(width);
    h.topDown = height < 0;
    h.rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    h.bits = readLe16(b.data() + kBmpBitsOffset);
    h.compression = readLe32(b.data() + kBmpCompressionOffset);
  }
  if (h.width == 0 || h.rows == 0) throw Refusal("it has no pixels");
  return h;
}

// The rest of the header, once the size is known to be one the reader takes.
void readLayout(Bytes b, BmpHeader& h) {
  const std::uint64_t size = b.size();
  const std::uint16_t planes = readLe16(
      b.data() + (h.headerSize == kBmpCoreHeaderSize ? kBmpCorePlanesOffset : kBmpPlanesOffset));
  if (planes != kBmpPlanes)
    throw Refusal("its planes field is " + number(planes) + ", a BMP's is 1");
  // A JPEG or PNG inside a BMP has no bits per pixel of its own.
  if (h.compression == kBmpCompressionJpeg)
    throw Refusal("it holds a JPEG inside the BMP, whose thousands of colours no palette holds");
  if (h.compression == kBmpCompressionPng)
    throw Refusal("it holds a PNG inside the BMP: a sheet is made from the PNG itself");
  if (h.bits == 16)
    throw Refusal(
        "it is a 16-bit BMP: saved as 24-bit or as an indexed picture, a sheet can be made of it");
  if (!indexedBits(h.bits) && h.bits != 24 && h.bits != 32)
    throw Refusal("it has " + number(h.bits) + " bits per pixel, which no BMP has");
  checkCompression(h);

  const std::uint64_t infoEnd = kBmpInfoHeaderOffset + std::uint64_t{h.headerSize};
  h.tableStart = infoEnd;
  if (h.compression == kBmpCompressionMasks) {
    if (h.headerSize == kBmpInfoHeaderSize) h.tableStart += kBmpMasksAfterInfoHeader;
    readMasks(b, h);
  }
  h.pixelOffset = readLe32(b.data() + kBmpPixelOffsetField);
  if (h.pixelOffset < h.tableStart)
    throw Refusal("its pixels start at byte " + number(h.pixelOffset) + ", inside its header");
  if (h.pixelOffset > size)
    throw Refusal("its pixels start at byte " + number(h.pixelOffset) + ", past its end at " +
                  number(size));
  if (!indexedBits(h.bits)) return;

  const std::uint32_t used =
      h.headerSize == kBmpCoreHeaderSize ? 0 : readLe32(b.data() + kBmpColoursUsedOffset);
  if (used > kBmpMostColours)
    throw Refusal("its header says it has " + number(used) +
                  " palette colours, a palette has at most 256");
  h.colourCount = used != 0 ? used : std::size_t{1} << h.bits;
  const std::uint64_t tableEnd = h.tableStart + h.colourCount * h.entrySize;
  if (tableEnd > h.pixelOffset)
    throw Refusal("its palette of " + number(h.colourCount) +
                  " colours runs into its pixels at byte " + number(h.pixelOffset));
}

std::vector<Rgb> readTable(Bytes b, const BmpHeader& h) {
  std::vector<Rgb> palette;
  palette.reserve(h.colourCount);
  for (std::size_t i = 0; i < h.colourCount; ++i) {
    const std::uint8_t* e = b.data() + h.tableStart + i * h.entrySize;
    palette.push_back({e[2], e[1], e[0]});
  }
  return palette;
}

// The image row that stored row `stored` (0: the first in the file) is.
std::uint64_t imageRow(const BmpHeader& h, std::uint64_t stored) {
  return h.topDown ? stored : h.rows - 1 - stored;
}

// Refuses uncompressed pixels the file does not hold whole, before memory is taken for them.
void checkPixelData(Bytes b, const BmpHeader& h) {
  if (h.compression == kBmpCompressionRle8 || h.compression == kBmpCompressionRle4) return;
  const std::uint64_t need = bmpRowStride(h.width, h.bits) * h.rows;
  if (need > b.size() - h.pixelOffset)
    throw Refusal("the file ends inside its pixels: they take " + number(need) +
                  " bytes from byte " + number(h.pixelOffset) + ", the file is " +
                  number(b.size()) + " bytes long");
}

void readUncompressed(Bytes b, const BmpHeader& h, Decoded& d) {
  const std::uint64_t stride = bmpRowStride(h.width, h.bits);
  const std::size_t width = static_cast<std::size_t>(h.width);
  const std::uint32_t alphaMask = h.masks[3];
  std::size_t translucent = 0;
  for (std::uint64_t stored = 0; stored < h.rows; ++stored) {
    const std::uint8_t* row = b.data() + h.pixelOffset + stored * stride;
    const std::size_t first = static_cast<std::size_t>(imageRow(h, stored)) * width;
    // A byte an index, as the sheet stores them: the row whole.
    if (d.indexed && h.bits == 8) {
      std::memcpy(d.indices.data() + first, row, width);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      if (d.indexed) {
        const std::size_t bit = x * h.bits;
        const unsigned shift = 8 - h.bits - static_cast<unsigned>(bit % 8);
        d.indices[first + x] =
            static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1u << h.bits) - 1));
      } else if (h.bits == 24) {
        const std::uint8_t* p = row + x * 3;
        d.colours[first + x] = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      } else {
        const std::uint32_t v = readLe32(row + x * 4);
        std::uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) {
          const unsigned shift = static_cast<unsigned>(std::countr_zero(h.masks[c]));
          rgb = rgb << 8 | ((v & h.masks[c]) >> shift);
        }
        d.colours[first + x] = rgb;
        if (alphaMask != 0) {
          if ((v & alphaMask) != alphaMask) ++translucent;
          d.alpha[first + x] = static_cast<std::uint8_t>(
              (v & alphaMask) >> static_cast<unsigned>(std::countr_zero(alphaMask)));
        }
      }
    }
  }
  if (translucent > 0)
    d.notes.push_back("its transparency was dropped: " + number(translucent) +
                      " of its pixels were not opaque, and a sheet has no transparency");
}

// RLE8 and RLE4, into indices that start as entry 0. Each run and escape is checked against the
// data left and the picture's bounds before it is taken.
void readRle(Bytes b, const BmpHeader& h, Decoded& d) {
  const bool four = h.compression == kBmpCompressionRle4;
  std::uint64_t end = b.size();
  const std::uint32_t imageSize = readLe32(b.data() + kBmpImageSizeOffset);
  if (imageSize != 0 && imageSize <= end - h.pixelOffset) end = h.pixelOffset + imageSize;
  const std::uint8_t* data = b.data();
  const std::uint64_t width = h.width;
  std::uint64_t at = h.pixelOffset;
  std::uint64_t x = 0;
  std::uint64_t y = 0;  // stored rows, the bottom one 0
  std::uint64_t written = 0;
  // Where the run or escape being taken begins.
  std::uint64_t start = at;
  // `count` pixels from `x` on, each checked against the picture before `write(out, count)`
  // puts them at `out`; `put` gives them one by one.
  const auto fill = [&](std::uint64_t count, auto write) {
    if (y >= h.rows)
      throw Refusal("its RLE data goes on past the top of the picture, at byte " + number(start));
    if (count > width - x)
      throw Refusal("its RLE data runs past the end of a row, at byte " + number(start));
    write(d.indices.data() + static_cast<std::size_t>(imageRow(h, y) * width + x), count);
    x += count;
    written += count;
  };
  const auto put = [&](std::uint64_t count, auto pixel) {
    fill(count, [&](std::uint8_t* out, std::uint64_t n) {
      for (std::uint64_t i = 0; i < n; ++i) out[i] = pixel(i);
    });
  };
  for (;;) {
    if (end - at < 2) {
      if (y >= h.rows) break;
      throw Refusal("its RLE data ends before its end-of-picture mark, at byte " + number(end));
    }
    start = at;
    const std::uint8_t count = data[at];
    const std::uint8_t value = data[at + 1];
    at += 2;
    if (count > 0) {
      if (four)
        put(count, [&](std::uint64_t i) -> std::uint8_t {
          return static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 15);
        });
      else
        fill(count, [&](std::uint8_t* out, std::uint64_t n) { std::memset(out, value, n); });
      continue;
    }
    if (value == kRleEndOfRow) {
      x = 0;
      ++y;
    } else if (value == kRleEndOfPicture) {
      break;
    } else if (value == kRleDelta) {
      if (end - at < 2) throw Refusal("its RLE data ends inside a move, at byte " + number(end));
      const std::uint64_t right = data[at];
      const std::uint64_t up = data[at + 1];
      at += 2;
      if (right > width - x || up > h.rows - std::min(y, h.rows))
        throw Refusal("its RLE data moves past the edge of the picture, at byte " + number(start));
      x += right;
      y += up;
    } else {
      // A literal run: `value` pixels as stored, then padding to an even count of bytes.
      const std::uint64_t bytes = four ? (value + 1u) / 2 : value;
      const std::uint64_t padded = bytes + bytes % 2;
      if (end - at < padded)
        throw Refusal("its RLE data ends inside a run of pixels, at byte " + number(end));
      const std::uint8_t* run = data + at;
      if (four)
        put(value, [&](std::uint64_t i) -> std::uint8_t {
          return static_cast<std::uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 15);
        });
      else
        fill(value, [&](std::uint8_t* out, std::uint64_t n) { std::memcpy(out, run, n); });
      at += padded;
    }
  }
  const std::uint64_t skipped = width * h.rows - written;
  if (skipped > 0) d.notes.push_back(number(skipped) + " pixels its RLE data skips became entry 0");
}

}  // namespace

Decoded decodeBmp(Bytes bytes, Sizes sizes) {
  BmpHeader h = readHeader(bytes);
  checkSize(h.width, h.rows, sizes);
  readLayout(bytes, h);
  checkPixelData(bytes, h);
  Decoded d;
  d.width = static_cast<std::size_t>(h.width);
  d.height = static_cast<std::size_t>(h.rows);
  d.indexed = indexedBits(h.bits);
  const std::size_t pixels = d.width * d.height;
  if (d.indexed) {
    d.palette = readTable(bytes, h);
    d.indices.assign(pixels, 0);
  } else {
    d.colours.assign(pixels, 0);
    if (h.masks[3] != 0) d.alpha.assign(pixels, 0);
  }
  if (h.compression == kBmpCompressionRle8 || h.compression == kBmpCompressionRle4)
    readRle(bytes, h, d);
  else
    readUncompressed(bytes, h, d);
  return d;
}

}  // namespace picture::detail
