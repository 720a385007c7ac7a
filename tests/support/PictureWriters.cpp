#include "PictureWriters.h"

#include <png.h>

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <stdexcept>

namespace test_support {
namespace {

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::size_t stride(std::size_t width, unsigned bits) { return (width * bits + 31) / 32 * 4; }

// One stored row of indices packed at `bits` per pixel, the leftmost in the highest bits.
void packRow(const std::uint8_t* indices, std::size_t width, unsigned bits, std::uint8_t* out) {
  for (std::size_t x = 0; x < width; ++x) {
    const std::size_t bit = x * bits;
    out[bit / 8] |= static_cast<std::uint8_t>(indices[x] << (8 - bits - bit % 8));
  }
}

// The RLE8 or RLE4 encoding of `rows` (stored order, the bottom row first): runs of one index as
// encoded runs, other stretches as literal runs padded to an even count of bytes, each row ended;
// with `skipZeros` runs of entry 0 are moves, and a row ending in them ends early.
Bytes encodeRle(const std::vector<const std::uint8_t*>& rows, std::size_t width, bool four,
                bool skipZeros) {
  Bytes out;
  const auto literal = [&](const std::uint8_t* p, std::size_t n) {
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(n));
    std::size_t bytes = 0;
    if (four) {
      for (std::size_t i = 0; i < n; i += 2, ++bytes)
        out.push_back(static_cast<std::uint8_t>(p[i] << 4 | (i + 1 < n ? p[i + 1] : 0)));
    } else {
      out.insert(out.end(), p, p + n);
      bytes = n;
    }
    if (bytes % 2 != 0) out.push_back(0);
  };
  for (const std::uint8_t* row : rows) {
    std::size_t x = 0;
    while (x < width) {
      std::size_t run = 1;
      while (x + run < width && row[x + run] == row[x] && run < 255) ++run;
      if (skipZeros && row[x] == 0) {
        if (x + run == width) break;  // the end of the row says the rest
        out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(run), 0});
        x += run;
        continue;
      }
      if (run >= 2 || width - x < 3) {
        out.push_back(static_cast<std::uint8_t>(run));
        out.push_back(four ? static_cast<std::uint8_t>(row[x] << 4 | row[x]) : row[x]);
        x += run;
        continue;
      }
      // A stretch of pixels each unlike the next, at least three long.
      std::size_t n = 1;
      while (x + n < width && n < 255 && (x + n + 1 >= width || row[x + n] != row[x + n + 1]) &&
             !(skipZeros && row[x + n] == 0))
        ++n;
      if (n < 3) {
        out.push_back(1);
        out.push_back(four ? static_cast<std::uint8_t>(row[x] << 4) : row[x]);
        x += 1;
        continue;
      }
      literal(row + x, n);
      x += n;
    }
    out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

// The file and info headers, before the colour table or masks; the pixel offset and the sizes
// are filled in by the caller.
Bytes headers(std::size_t width, std::size_t height, const BmpOptions& o, std::uint32_t compression,
              std::uint32_t coloursUsed) {
  const bool core = o.headerSize == 12;
  Bytes b(14 + o.headerSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 14, o.headerSize);
  if (core) {
    put16(b, 18, static_cast<std::uint32_t>(width));
    put16(b, 20, static_cast<std::uint32_t>(height));
    put16(b, 22, 1);
    put16(b, 24, o.bits);
    return b;
  }
  put32(b, 18, static_cast<std::uint32_t>(width));
  const auto rows = static_cast<std::int32_t>(height);
  put32(b, 22, static_cast<std::uint32_t>(o.topDown ? -rows : rows));
  put16(b, 26, 1);
  put16(b, 28, o.bits);
  put32(b, 30, compression);
  put32(b, 38, 2835);
  put32(b, 42, 2835);
  put32(b, 46, coloursUsed);
  if (o.masks && o.headerSize >= 52)
    for (std::size_t c = 0; c < (o.headerSize >= 56 ? 4u : 3u); ++c)
      put32(b, 54 + 4 * c, (*o.masks)[c]);
  return b;
}

Bytes finish(Bytes b, const Bytes& pixels) {
  put32(b, 10, static_cast<std::uint32_t>(b.size()));
  if (b.size() >= 38 && b[14] != 12) put32(b, 34, static_cast<std::uint32_t>(pixels.size()));
  b.insert(b.end(), pixels.begin(), pixels.end());
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  return b;
}

// The stored rows of a picture `height` rows high, in file order.
std::vector<std::size_t> storedOrder(std::size_t height, bool topDown) {
  std::vector<std::size_t> order(height);
  for (std::size_t r = 0; r < height; ++r) order[r] = topDown ? r : height - 1 - r;
  return order;
}

// libpng writes into memory; a writer's error would be a fault of the test itself.
void appendData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}

struct PngLayout {
  std::size_t width = 0;
  std::size_t height = 0;
  int depth = 8;
  int colourType = 0;
  bool interlaced = false;
};

// libpng leaves through longjmp on an error: nothing here needs a destructor.
bool writePng(png_structp png, png_infop info, const PngLayout& l,
              const std::vector<png_color>& entries, const std::vector<std::uint8_t>& transparency,
              png_bytep* rows, Bytes* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendData, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(l.width), static_cast<png_uint_32>(l.height),
               l.depth, l.colourType, l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!entries.empty()) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  if (!transparency.empty())
    png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
  png_write_info(png, info);
  if (l.colourType == PNG_COLOR_TYPE_PALETTE ||
      (l.colourType == PNG_COLOR_TYPE_GRAY && l.depth < 8))
    png_set_packing(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

Bytes png(const PngLayout& l, const std::vector<Rgb>& palette,
          const std::vector<std::uint8_t>& transparency, std::vector<std::uint8_t>& pixels,
          std::size_t rowBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(l.height);
  for (std::size_t y = 0; y < l.height; ++y) rows[y] = pixels.data() + y * rowBytes;
  std::vector<png_color> entries;
  for (const Rgb& c : palette) entries.push_back({c[0], c[1], c[2]});
  Bytes out;
  const bool ok = writePng(png, info, l, entries, transparency, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("libpng could not write the test's PNG");
  return out;
}

// The headers and colour table of an indexed picture, before its pixels.
Bytes indexedHeaders(const IndexedPicture& p, const BmpOptions& o) {
  const std::uint32_t compression = !o.rle ? 0 : o.bits == 8 ? 1 : 2;
  Bytes b = headers(p.width, p.height, o, compression,
                    o.coloursUsed.value_or(static_cast<std::uint32_t>(p.palette.size())));
  const std::size_t entry = o.headerSize == 12 ? 3 : 4;
  for (const Rgb& c : p.palette) {
    b.insert(b.end(), {c[2], c[1], c[0]});
    if (entry == 4) b.push_back(0);
  }
  return b;
}

}  // namespace

std::vector<Rgb> rampPalette(std::size_t count) {
  std::vector<Rgb> palette;
  for (std::size_t i = 0; i < count; ++i)
    palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>((i * 37 + 11) & 255)});
  return palette;
}

IndexedPicture patternPicture(std::size_t count, std::size_t width, std::size_t height) {
  IndexedPicture p{width, height, std::vector<std::uint8_t>(width * height), rampPalette(count)};
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      // Runs of 8 on the left half, every pixel its own on the right; entry 0 in long runs too.
      const std::size_t v = x < width / 2 ? x / 8 + y : x * 3 + y;
      p.indices[y * width + x] = static_cast<std::uint8_t>((x + 1) % 61 < 13 ? 0 : v % count);
    }
  return p;
}

Bytes bmpWithPixelData(const IndexedPicture& p, const Bytes& pixels, const BmpOptions& o) {
  return finish(indexedHeaders(p, o), pixels);
}

Bytes bmpOf(const IndexedPicture& p, const BmpOptions& o) {
  const bool rle = o.rle;
  Bytes b = indexedHeaders(p, o);
  Bytes pixels;
  std::vector<const std::uint8_t*> rows;
  for (const std::size_t y : storedOrder(p.height, o.topDown))
    rows.push_back(p.indices.data() + y * p.width);
  if (rle) {
    pixels = encodeRle(rows, p.width, o.bits == 4, o.skipZeros);
  } else {
    const std::size_t s = stride(p.width, o.bits);
    pixels.assign(s * p.height, 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
      packRow(rows[r], p.width, o.bits, pixels.data() + r * s);
  }
  return finish(std::move(b), pixels);
}

Bytes bmpOf(const ColourPicture& p, const BmpOptions& o) {
  const bool masked = o.masks.has_value();
  Bytes b = headers(p.width, p.height, o, masked ? 3 : 0, 0);
  if (masked && o.headerSize == 40)
    for (std::size_t c = 0; c < 3; ++c) {
      b.resize(b.size() + 4);
      put32(b, b.size() - 4, (*o.masks)[c]);
    }
  const std::size_t s = stride(p.width, o.bits);
  Bytes pixels(s * p.height, 0);
  const std::vector<std::size_t> order = storedOrder(p.height, o.topDown);
  for (std::size_t r = 0; r < p.height; ++r)
    for (std::size_t x = 0; x < p.width; ++x) {
      const std::size_t i = order[r] * p.width + x;
      const std::uint32_t c = p.colours[i];
      const std::uint8_t red = c >> 16 & 255, green = c >> 8 & 255, blue = c & 255;
      const std::uint8_t a = p.alpha.empty() ? 255 : p.alpha[i];
      std::uint8_t* out = pixels.data() + r * s + x * (o.bits / 8);
      if (o.bits == 24 || !masked) {
        out[0] = blue;
        out[1] = green;
        out[2] = red;
        continue;
      }
      std::uint32_t v = 0;
      const std::uint8_t channel[4] = {red, green, blue, a};
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t m = (*o.masks)[k];
        if (m == 0) continue;
        int shift = 0;
        while (((m >> shift) & 1) == 0) ++shift;
        v |= std::uint32_t{channel[k]} << shift;
      }
      for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  return finish(std::move(b), pixels);
}

Bytes pngOf(const IndexedPicture& p, const PngOptions& o) {
  std::vector<std::uint8_t> pixels = p.indices;
  return png({p.width, p.height, o.bitDepth, PNG_COLOR_TYPE_PALETTE, o.interlaced}, p.palette,
             o.transparency, pixels, p.width);
}

Bytes pngOf(const ColourPicture& p, const PngOptions& o) {
  const bool alpha = !p.alpha.empty();
  const int type = o.grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                          : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  const std::size_t channels = (o.grey ? 1 : 3) + (alpha ? 1 : 0);
  const std::size_t sampleBytes = o.bitDepth == 16 ? 2 : 1;
  const std::size_t rowBytes = p.width * channels * sampleBytes;
  std::vector<std::uint8_t> pixels(rowBytes * p.height, 0);
  for (std::size_t i = 0; i < p.width * p.height; ++i) {
    const std::uint32_t c = p.colours[i];
    std::vector<std::uint8_t> samples;
    if (o.grey) {
      // Greys below 8 bits keep the top bits, as the reader scales them back up.
      samples.push_back(static_cast<std::uint8_t>(c >> 16 >> (8 - std::min(o.bitDepth, 8))));
    } else {
      samples.insert(samples.end(),
                     {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                      static_cast<std::uint8_t>(c)});
    }
    if (alpha) samples.push_back(p.alpha[i]);
    std::uint8_t* out = pixels.data() + i * channels * sampleBytes;
    for (std::size_t k = 0; k < samples.size(); ++k) {
      // 16 bits: v x 257, both bytes v, which rounding to 8 bits gives back as v.
      if (sampleBytes == 2) {
        out[2 * k] = samples[k];
        out[2 * k + 1] = samples[k];
      } else {
        out[k] = samples[k];
      }
    }
  }
  return png({p.width, p.height, o.bitDepth, type, o.interlaced}, {}, {}, pixels, rowBytes);
}

Bytes jpegOf(const ColourPicture& p, int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The writer's input is the test's own: libjpeg's default exit on an error is enough.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(p.width);
  info.image_height = static_cast<JDIMENSION>(p.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(p.width * 3);
  while (info.next_scanline < info.image_height) {
    for (std::size_t x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.colours[info.next_scanline * p.width + x];
      row[3 * x] = static_cast<std::uint8_t>(c >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

}  // namespace test_support
