#pragma once

// Pictures a sheet is made from, written byte by byte: BMPs of every header, depth and storage
// the reader takes, and PNGs through libpng. A test says what a picture holds, indices and their
// palette or colours, and how it is stored; the bytes follow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

// A picture of palette indices, the top row first.
struct IndexedPicture {
  std::size_t width = 256;
  std::size_t height = 488;
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> palette;
};

// A picture of colours, 0xRRGGBB, the top row first; `alpha`, when not empty, one per pixel.
struct ColourPicture {
  std::size_t width = 256;
  std::size_t height = 488;
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> alpha;
};

// `count` distinct colours.
std::vector<Rgb> rampPalette(std::size_t count);
// width x height indices below `count`, with runs of one index and stretches where each pixel
// differs from the last, so that an RLE encoding has both kinds of run.
IndexedPicture patternPicture(std::size_t count, std::size_t width = 256, std::size_t height = 488);

struct BmpOptions {
  // 12, 40, 52, 56, 108 or 124.
  std::uint32_t headerSize = 40;
  // 1, 2, 4, 8 for indices; 24, 32 for colours.
  unsigned bits = 8;
  bool topDown = false;
  // RLE8 for 8 bits, RLE4 for 4. With `skipZeros` runs of entry 0 are left to a move (delta) or
  // to an early end of the row, as some encoders do.
  bool rle = false;
  bool skipZeros = false;
  // Written in the header in place of the palette's size (0: 2^bits).
  std::optional<std::uint32_t> coloursUsed;
  // 32 bits: compression 3 with these masks (red, green, blue, alpha), in the header or, for a
  // 40-byte one, after it.
  std::optional<std::array<std::uint32_t, 4>> masks;
};

Bytes bmpOf(const IndexedPicture& picture, const BmpOptions& options = {});
Bytes bmpOf(const ColourPicture& picture, const BmpOptions& options);
// The headers and colour table of `picture` (its indices unused) around `pixels` as given: RLE
// data a test wrote byte by byte, or pixels cut short or written to harm. The header's image
// size is the length of `pixels`.
Bytes bmpWithPixelData(const IndexedPicture& picture, const Bytes& pixels,
                       const BmpOptions& options = {});

struct PngOptions {
  // 1, 2, 4, 8 for indices; 8 or 16 for colours and greys.
  int bitDepth = 8;
  bool interlaced = false;
  // Indexed: the alpha of the first entries (tRNS); empty for none.
  std::vector<std::uint8_t> transparency;
  // Colours: greys only (colour type 0 or 4), taken from the red channel.
  bool grey = false;
};

Bytes pngOf(const IndexedPicture& picture, const PngOptions& options = {});
// Colour type 2, 6 with the picture's alpha, or 0 and 4 for greys.
Bytes pngOf(const ColourPicture& picture, const PngOptions& options = {});

// A baseline JPEG of the picture's colours (its alpha dropped), at `quality` 1-100 with the
// chroma at full resolution, so that a flat colour comes back within a step or two of itself.
Bytes jpegOf(const ColourPicture& picture, int quality = 95);

}  // namespace test_support
