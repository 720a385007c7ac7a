#include "PaletteTestSupport.h"

#include <array>

#include "TestSupport.h"

namespace palettefile {

void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "{" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << "}";
}

namespace test {
namespace {

void putLe16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putLe32(Bytes& out, std::uint32_t v) {
  putLe16(out, static_cast<std::uint16_t>(v));
  putLe16(out, static_cast<std::uint16_t>(v >> 16));
}

void putBe32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

}  // namespace

Bytes text(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::vector<Rgb> ramp(std::size_t count) {
  std::vector<Rgb> colours;
  for (std::size_t i = 0; i < count; ++i)
    colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7 + i / 256)});
  return colours;
}

Bytes actBytes(const std::vector<Rgb>& colours, std::optional<std::uint16_t> count,
               std::uint16_t transparent) {
  Bytes out(768, 0);
  for (std::size_t i = 0; i < colours.size() && i < 256; ++i) {
    out[3 * i] = colours[i].red;
    out[3 * i + 1] = colours[i].green;
    out[3 * i + 2] = colours[i].blue;
  }
  if (count) {
    out.insert(
        out.end(),
        {static_cast<std::uint8_t>(*count >> 8), static_cast<std::uint8_t>(*count),
         static_cast<std::uint8_t>(transparent >> 8), static_cast<std::uint8_t>(transparent)});
  }
  return out;
}

Bytes riffBytes(const std::vector<Rgb>& colours, std::uint16_t version,
                std::optional<std::uint16_t> count, std::optional<std::uint32_t> dataSize) {
  const auto n = static_cast<std::uint32_t>(colours.size());
  Bytes out;
  put(out, "RIFF");
  putLe32(out, 16 + 4 * n);
  put(out, "PAL data");
  putLe32(out, dataSize.value_or(4 + 4 * n));
  putLe16(out, version);
  putLe16(out, count.value_or(static_cast<std::uint16_t>(n)));
  for (const Rgb& c : colours) out.insert(out.end(), {c.red, c.green, c.blue, 0});
  return out;
}

Bytes bmpBytes(std::uint32_t headerSize, std::uint16_t bits, std::uint32_t coloursUsed,
               const std::vector<Rgb>& table) {
  const bool core = headerSize == 12;
  const std::uint32_t entry = core ? 3 : 4;
  const std::uint32_t pixels = 14 + headerSize + entry * static_cast<std::uint32_t>(table.size());
  Bytes out;
  put(out, "BM");
  putLe32(out, pixels + 4);
  putLe32(out, 0);
  putLe32(out, pixels);
  Bytes header;
  putLe32(header, headerSize);
  if (core) {
    putLe16(header, 2);  // width
    putLe16(header, 2);  // height
    putLe16(header, 1);
    putLe16(header, bits);
  } else {
    putLe32(header, 2);
    putLe32(header, 2);
    putLe16(header, 1);
    putLe16(header, bits);
    putLe32(header, 0);  // no compression
    putLe32(header, 4);  // image size
    putLe32(header, 2835);
    putLe32(header, 2835);
    putLe32(header, coloursUsed);
    putLe32(header, 0);
  }
  header.resize(headerSize, 0);
  out.insert(out.end(), header.begin(), header.end());
  for (const Rgb& c : table) {
    out.insert(out.end(), {c.blue, c.green, c.red});
    if (!core) out.push_back(0);
  }
  out.resize(pixels, 0xEE);
  out.insert(out.end(), {0, 1, 2, 3});
  return out;
}

std::uint32_t crc32(const Bytes& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFF;
  for (const std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFF;
}

Bytes pngBytes(const std::vector<PngChunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const PngChunk& chunk : chunks) {
    putBe32(out, static_cast<std::uint32_t>(chunk.data.size()));
    Bytes typed = text(chunk.type);
    typed.insert(typed.end(), chunk.data.begin(), chunk.data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBe32(out, crc32(typed));
  }
  return out;
}

PngChunk ihdr(std::uint8_t bitDepth, std::uint8_t colourType) {
  Bytes data;
  putBe32(data, 2);
  putBe32(data, 2);
  data.insert(data.end(), {bitDepth, colourType, 0, 0, 0});
  return {"IHDR", data};
}

PngChunk plte(const std::vector<Rgb>& colours) {
  Bytes data;
  for (const Rgb& c : colours) data.insert(data.end(), {c.red, c.green, c.blue});
  return {"PLTE", data};
}

// A file that is not there reads as no bytes: the tests compare it with what they expect.
Bytes readFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? test_support::readFile(path) : Bytes{};
}

void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  test_support::writeFile(path, bytes);
}

void TempDirTest::SetUp() {
  folder_ = std::make_unique<test_support::TempFolder>("palettefile");
  dir_ = folder_->path();
}

void TempDirTest::TearDown() { folder_.reset(); }

}  // namespace test
}  // namespace palettefile
