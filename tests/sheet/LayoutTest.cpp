// Layout conversion: the lower 232 stored rows rotate by whole rows, everything else stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "sheet/Layout.h"
#include "sheet/PaletteRows.h"

namespace sheet {
namespace {

using test::fillPattern;
using test::sameBuffer;

constexpr std::size_t kRegionRows = 232;

enum class Step { kToNew, kToOld };

struct LayoutCase {
  std::string name;
  std::vector<Step> steps;
  // Stored row r of the region ends up holding what stored row (r + shift) % 232 held.
  std::size_t shift;
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class LayoutConversion : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutConversion, RotatesTheRegionByWholeRows) {
  SheetBuffer buffer;
  fillPattern(buffer, 21);
  buffer.bytesRead = static_cast<std::int32_t>(kSheetSize);
  const SheetBuffer original = buffer;
  SheetBuffer scratch;
  fillPattern(scratch, 22);  // whatever an earlier conversion left there
  for (Step step : GetParam().steps) {
    if (step == Step::kToNew) {
      toNewLayout(buffer, scratch);
    } else {
      toOldLayout(buffer, scratch);
    }
  }
  SheetBuffer expected = original;
  for (std::size_t row = 0; row < kRegionRows; ++row) {
    const std::size_t from = (row + GetParam().shift) % kRegionRows;
    std::copy_n(original.data() + storedRowOffset(from), kRowStride,
                expected.data() + storedRowOffset(row));
  }
  EXPECT_TRUE(sameBuffer(expected, buffer));
  EXPECT_EQ(buffer[1077], original[1077]) << "last palette byte";
  EXPECT_EQ(buffer[60470], original[60470]) << "first byte past the region";
  EXPECT_EQ(buffer.bytesRead, original.bytesRead);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LayoutConversion,
    ::testing::Values(LayoutCase{"ToNew", {Step::kToNew}, 200},
                      LayoutCase{"ToOld", {Step::kToOld}, 32},
                      LayoutCase{"ToNewThenBack", {Step::kToNew, Step::kToOld}, 0},
                      LayoutCase{"ToOldThenBack", {Step::kToOld, Step::kToNew}, 0},
                      // Nothing checks the layout: a second conversion moves the band again.
                      LayoutCase{"ToNewTwice", {Step::kToNew, Step::kToNew}, 168}),
    [](const auto& info) { return info.param.name; });

// Stored row r filled with the value r reads as a map of where every row went.
TEST(LayoutConversionExample, RowsFilledWithTheirNumber) {
  SheetBuffer buffer;
  for (std::size_t row = 0; row < kStoredRows; ++row) {
    std::fill_n(buffer.data() + storedRowOffset(row), kRowStride, static_cast<std::uint8_t>(row));
  }
  buffer[1077] = 0xEE;
  SheetBuffer scratch;
  toNewLayout(buffer, scratch);
  for (std::size_t row = 0; row < kStoredRows; ++row) {
    const std::size_t expected = row < 32 ? row + 200 : row < 232 ? row - 32 : row;
    for (std::size_t x = 0; x < kRowStride; ++x) {
      ASSERT_EQ(buffer[storedRowOffset(row, x)], static_cast<std::uint8_t>(expected))
          << "stored row " << row << ", column " << x;
    }
  }
  EXPECT_EQ(buffer[1077], 0xEE);
}

TEST(LayoutConversionExample, ThePortraitFollowsTheBand) {
  SheetBuffer buffer;
  fillPattern(buffer, 23);
  std::vector<std::uint8_t> portrait;
  for (std::size_t k = 0; k < PortraitRegion::kRows; ++k) {
    for (std::size_t c = 0; c < PortraitRegion::kColumns; ++c) {
      portrait.push_back(buffer[PortraitRegion::kOldLayoutBase + 256 * k + c]);
    }
  }
  SheetBuffer scratch;
  toNewLayout(buffer, scratch);
  std::size_t i = 0;
  for (std::size_t k = 0; k < PortraitRegion::kRows; ++k) {
    for (std::size_t c = 0; c < PortraitRegion::kColumns; ++c, ++i) {
      ASSERT_EQ(buffer[PortraitRegion::kNewLayoutBase + 256 * k + c], portrait[i])
          << "portrait row " << k << ", column " << c;
    }
  }
}

}  // namespace
}  // namespace sheet
