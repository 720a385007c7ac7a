/*
 * Builds the sound and broken BMP and PNG files in memory and pairs each with the reason its
 * refusal must give. The BMPs all start from blank(): rle8 puts hand-written RLE data after the
 * headers, while headersOnly stops at the palette, and patched or cut then spoils a copy. The PNGs
 * come from one sound file, whole or cut, or get a rewritten header. Positions in the reasons
 * count from the start of the file: 14 bytes of file header, 40 of BMP header and 16 palette
 * entries of 4 bytes put the pixels at 118.
 */
#include "Corpus.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace fuzz_test {
namespace {

using test_support::BmpOptions;
using test_support::Bytes;
using test_support::IndexedPicture;

// Overwrites four bytes, low byte first as BMP fields are stored: 300 becomes 2C 01 00 00. The
// buffer doesn't grow, so at + 4 must lie within it.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// High byte first, as PNG stores its numbers: 488 is 0x1E8 and becomes 00 00 01 E8.
void putBe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A sheet-sized picture of 16 colours whose pixels are all entry 0: only its headers and
// palette matter, or the RLE data put after them.
const IndexedPicture& blank() {
  static const IndexedPicture p{256, 488, std::vector<std::uint8_t>(256 * 488, 0),
                                test_support::rampPalette(16)};
  return p;
}

Bytes rle8(const Bytes& data) {
  BmpOptions o;
  o.rle = true;
  return test_support::bmpWithPixelData(blank(), data, o);
}

// RLE8 rows of two runs each, `rows` of them, then `tail`.
Bytes rows(std::size_t count, const Bytes& tail) {
  Bytes data;
  // A row takes 6 bytes: two runs of 128 fill the width of 256, and 0, 0 ends the line. The tail
  // therefore starts at 118 + 6 * count in the file, at 124 after one row.
  for (std::size_t r = 0; r < count; ++r)
    data.insert(data.end(), {128, static_cast<std::uint8_t>(r % 16), 128, 3, 0, 0});
  data.insert(data.end(), tail.begin(), tail.end());
  return data;
}

// The headers and palette of an uncompressed 8-bit picture, its pixels left out.
Bytes headersOnly(std::uint32_t headerSize = 40) {
  BmpOptions o;
  o.headerSize = headerSize;
  return test_support::bmpWithPixelData(blank(), {}, o);
}

Bytes patched(Bytes b, std::size_t at, std::uint32_t v) {
  put32(b, at, v);
  return b;
}

Bytes cut(Bytes b, std::size_t length) {
  // The minimum keeps resize from padding a shorter file with zeros.
  b.resize(std::min(length, b.size()));
  return b;
}

Bytes png() { return test_support::pngOf(test_support::patternPicture(16)); }

// A PNG whose header says 488 rows over the compressed pixels of 100: every chunk whole, its CRC
// right, the pixels short.
Bytes pngOfTooFewRows() {
  Bytes b = test_support::pngOf(test_support::patternPicture(16, 256, 100));
  // The height follows the signature, the chunk's length and type, and the width: 8 + 4 + 4 + 4 =
  // 20.
  putBe32(b, 20, 488);
  // A chunk's CRC covers its type and data but not its length: 4 + 13 bytes from 12, with the CRC
  // itself at 29. A stale one would let a reader refuse the header before it came to the short
  // pixels.
  const uLong crc = crc32(0, b.data() + 12, 17);
  putBe32(b, 29, static_cast<std::uint32_t>(crc));
  return b;
}

}  // namespace

// Some positions traced: after one row, the run of 200 at byte 124 fits, and the 100 at 126 would
// reach 300 of 256 pixels. 488 rows end at 118 + 2928 = 3046. From row 1, a move of 255 rows lands
// on 256, and the second, at 128, would reach 511 of 488.
std::vector<CorpusPicture> corpusPictures() {
  // In RLE8 a 0 followed by a 1 ends the picture.
  const Bytes end{0, 1};
  const Bytes sound = png();
  // The patched fields are the start of the pixels at 10, the BMP header's size at 14 and the
  // palette's colour count at 46. A 12-byte header has palette entries of 3 bytes, hence pixels at
  // 14 + 12 + 48 = 74.
  return {
      {"rle8-sound.bmp", rle8(rows(4, end)), ""},
      {"png-sound.png", sound, ""},
      {"rle8-run-past-the-row.bmp", rle8(rows(1, {200, 1, 100, 2})),
       "its RLE data runs past the end of a row, at byte 126"},
      {"rle8-literal-past-the-row.bmp", rle8(rows(1, {250, 1, 0, 7, 1, 2, 3, 4, 5, 6, 7, 0})),
       "its RLE data runs past the end of a row, at byte 126"},
      {"rle8-past-the-picture.bmp", rle8(rows(488, {1, 9})),
       "its RLE data goes on past the top of the picture, at byte 3046"},
      {"rle8-move-past-the-row.bmp", rle8(rows(1, {10, 1, 0, 2, 250, 0})),
       "its RLE data moves past the edge of the picture, at byte 126"},
      {"rle8-move-past-the-top.bmp", rle8(rows(1, {0, 2, 0, 255, 0, 2, 0, 255})),
       "its RLE data moves past the edge of the picture, at byte 128"},
      {"rle8-ends-inside-a-move.bmp", rle8(rows(1, {0, 2, 4})),
       "its RLE data ends inside a move, at byte 127"},
      {"rle8-ends-inside-a-literal.bmp", rle8(rows(1, {0, 9, 1, 2, 3})),
       "its RLE data ends inside a run of pixels, at byte 129"},
      {"rle8-no-end.bmp", rle8(rows(3, {})),
       "its RLE data ends before its end-of-picture mark, at byte 136"},
      {"palette-of-300.bmp", patched(headersOnly(), 46, 300),
       "its header says it has 300 palette colours, a palette has at most 256"},
      {"header-larger-than-the-file.bmp", cut(headersOnly(124), 100),
       "the file ends inside its BMP header"},
      {"header-of-4-gib.bmp", patched(headersOnly(), 14, 0xFFFFFFF0u),
       "its BMP header is 4294967280 bytes; a sheet is made from headers of 12, 40, 52, 56, 108 "
       "or 124 bytes"},
      {"header-of-8.bmp", patched(headersOnly(), 14, 8),
       "its BMP header is 8 bytes; a sheet is made from headers of 12, 40, 52, 56, 108 or 124 "
       "bytes"},
      {"header-of-0.bmp", patched(headersOnly(), 14, 0),
       "its BMP header is 0 bytes; a sheet is made from headers of 12, 40, 52, 56, 108 or 124 "
       "bytes"},
      {"core-header-cut-in-its-palette.bmp", cut(headersOnly(12), 40),
       "its pixels start at byte 74, past its end at 40"},
      {"pixels-past-the-end.bmp", patched(headersOnly(), 10, 200000),
       "its pixels start at byte 200000, past its end at 118"},
      {"pixels-cut-short.bmp", headersOnly(),
       "the file ends inside its pixels: they take 124928 bytes from byte 118, the file is 118 "
       "bytes long"},
      {"file-header-alone.bmp", cut(headersOnly(), 16),
       "it is only 16 bytes long, too short for a BMP header"},
      {"png-cut-in-its-header.png", cut(sound, 20),
       "its PNG data is damaged: the file ends inside its data"},
      {"png-cut-in-its-palette.png", cut(sound, 50),
       "its PNG data is damaged: the file ends inside its data"},
      {"png-cut-in-its-pixels.png", cut(sound, sound.size() / 2),
       "its PNG data is damaged: the file ends inside its data"},
      {"png-without-its-end.png", cut(sound, sound.size() - 12), ""},
      {"png-of-too-few-rows.png", pngOfTooFewRows(),
       "its PNG data is damaged: Not enough image data"},
  };
}

}  // namespace fuzz_test
