#pragma once

// What every suite builds its fixtures from: one sheet builder, one temporary folder, one way to
// read and write a file's bytes, and one byte-diff assertion that names the first differing
// offset instead of dumping bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sheet/SheetLayout.h"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// Fills one palette entry's four bytes: blue, green, red, reserved.
using EntryFn = std::function<void(std::uint8_t index, std::uint8_t entry[4])>;
// The pixel byte at column `column` of stored row `storedRow`.
using PixelFn = std::function<std::uint8_t(std::size_t storedRow, std::size_t column)>;

// A sheet file's bytes: the 54-byte sheet header, the palette `entry` gives and the pixels
// `pixel` gives, `length` bytes in all (shorter cuts it, longer adds `pixel`'s bytes for the
// stored rows past 487).
Bytes buildSheet(const EntryFn& entry, const PixelFn& pixel,
                 std::size_t length = sheet::kSheetSize);

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
// Leaves a Unix socket at `path` (bound, then closed): a name that opens as no file at all.
// False when the system refuses one there.
bool makeSocket(const std::filesystem::path& path);

// Success when both are equal; otherwise the lengths, how many offsets differ and the first of
// them with both values there.
::testing::AssertionResult sameBytes(const Bytes& expected, const Bytes& actual);
// The same over [begin, end) of two buffers.
::testing::AssertionResult sameBytes(const std::uint8_t* expected, const std::uint8_t* actual,
                                     std::size_t begin, std::size_t end);

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "palette-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
