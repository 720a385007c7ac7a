#pragma once

// Fixtures shared by the sheet tests: hand-made sheet images, a fresh temporary folder per test,
// and buffer comparisons that name the first differing offset instead of dumping bytes.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace sheet::test {

using Bytes = std::vector<std::uint8_t>;

// A valid sheet file image of `length` bytes (at least the header) with a patterned palette and
// pixels, so that moved, lost or rewritten bytes show.
Bytes makeSheetImage(std::size_t length = kSheetSize);

// Fills every byte of the buffer with a reproducible pseudo-random pattern.
void fillPattern(SheetBuffer& buffer, std::uint32_t seed);

// Success when `actual` equals `expected` over [begin, end); otherwise names the first differing
// offset, both values there and how many offsets differ.
::testing::AssertionResult sameBytes(const std::uint8_t* expected, const std::uint8_t* actual,
                                     std::size_t begin, std::size_t end);
::testing::AssertionResult sameBuffer(const SheetBuffer& expected, const SheetBuffer& actual);
::testing::AssertionResult sameFileBytes(const Bytes& expected, const Bytes& actual);

Bytes readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes);

// A fresh folder for each test, removed afterwards; files made immutable by a test are released
// before the folder goes.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  std::filesystem::path writeSheet(const std::string& name, const Bytes& bytes) const;

  // Makes `path` refuse writes even to root: the immutable attribute when running as root, the
  // permission bits otherwise. Returns an empty string on success, else why it is unavailable.
  std::string makeUnwritable(const std::filesystem::path& path);

  std::filesystem::path dir_;

 private:
  std::unique_ptr<test_support::TempFolder> folder_;
  std::vector<std::filesystem::path> immutable_;
};

// What a forked child reports back through a pipe; `exitedNormally` is false when the child was
// killed, e.g. by the watchdog alarm because the call under test blocked.
struct ChildReport {
  bool exitedNormally = false;
  std::string text;
};

// Runs `body` in a forked child that is killed if it has not finished after `watchdogSeconds`
// (a guard against a hanging test run, not a measurement), and returns what `body` returned.
ChildReport runInChild(const std::function<std::string()>& body, unsigned watchdogSeconds = 20);

}  // namespace sheet::test
