#pragma once

// Fixtures for the palette file tests: binary palettes and images built byte by byte, and a fresh
// temporary folder per test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "palettefile/PaletteFile.h"

namespace palettefile {

// Lets a failing comparison show the colours.
void PrintTo(const Rgb& c, std::ostream* os);

namespace test {

using Bytes = std::vector<std::uint8_t>;

// The characters of `text` as file bytes.
Bytes text(std::string_view text);
// `count` distinct colours.
std::vector<Rgb> ramp(std::size_t count);

// A 768-byte Adobe colour table holding `colours` (at most 256, the rest zero), or the 772-byte
// form when `count` is given.
Bytes actBytes(const std::vector<Rgb>& colours, std::optional<std::uint16_t> count = std::nullopt,
               std::uint16_t transparent = 0xFFFF);

// A RIFF palette; `count` and `dataSize` replace the right values when given.
Bytes riffBytes(const std::vector<Rgb>& colours, std::uint16_t version = 0x0300,
                std::optional<std::uint16_t> count = std::nullopt,
                std::optional<std::uint32_t> dataSize = std::nullopt);

// A small bitmap: file header, an info header of `headerSize` bytes, `table` (3-byte entries after
// a 12-byte core header, 4-byte ones otherwise) and a few pixel bytes. `coloursUsed` is written
// only in headers that hold the field.
Bytes bmpBytes(std::uint32_t headerSize, std::uint16_t bits, std::uint32_t coloursUsed,
               const std::vector<Rgb>& table);

struct PngChunk {
  std::string type;
  Bytes data;
};
std::uint32_t crc32(const Bytes& bytes);
// The PNG signature and `chunks`, each with its length and CRC-32.
Bytes pngBytes(const std::vector<PngChunk>& chunks);
PngChunk ihdr(std::uint8_t bitDepth, std::uint8_t colourType);
PngChunk plte(const std::vector<Rgb>& colours);

Bytes readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes);

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  std::unique_ptr<test_support::TempFolder> folder_;
  std::filesystem::path dir_;
};

}  // namespace test
}  // namespace palettefile
