// The sheet check: a file that does not have the sheet layout exactly is refused with a reason
// naming what was found, and is never written, since addressing it at the sheet's fixed offsets
// would corrupt it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "sheet/SheetError.h"
#include "sheet/SheetFile.h"

namespace sheet {
namespace {

using test::Bytes;
using test::makeSheetImage;
using test::sameFileBytes;

struct CheckCase {
  std::string name;
  std::function<void(Bytes&)> corrupt;
  bool refused;
  // Texts the reason must contain; numbers must appear as whole numbers, not inside another.
  std::vector<std::string> mentions;
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

void set16(Bytes& b, std::size_t offset, std::uint16_t v) { writeLe16(b.data() + offset, v); }
void set32(Bytes& b, std::size_t offset, std::int64_t v) {
  writeLe32(b.data() + offset, static_cast<std::uint32_t>(v));
}

CheckCase field16(std::string name, std::size_t offset, std::uint16_t value, std::string field) {
  return {std::move(name),
          [=](Bytes& b) { set16(b, offset, value); },
          true,
          {std::move(field), std::to_string(value)}};
}
CheckCase field32(std::string name, std::size_t offset, std::int64_t value, std::string field) {
  return {std::move(name),
          [=](Bytes& b) { set32(b, offset, value); },
          true,
          {std::move(field), std::to_string(value)}};
}
CheckCase cutAt(std::size_t length) {
  return {"CutAt" + std::to_string(length),
          [=](Bytes& b) { b.resize(length); },
          true,
          {std::to_string(length)}};
}
CheckCase accepted(std::string name, std::function<void(Bytes&)> change) {
  return {std::move(name), std::move(change), false, {}};
}

::testing::AssertionResult mentionsAll(const std::string& reason,
                                       const std::vector<std::string>& mentions) {
  if (reason.rfind("not a sheet: ", 0) != 0) {
    return ::testing::AssertionFailure()
           << "reason \"" << reason << "\" does not start with \"not a sheet: \"";
  }
  for (const auto& m : mentions) {
    const bool number = !m.empty() && (std::isdigit(static_cast<unsigned char>(m.back())) != 0);
    const bool found = number
                           ? std::regex_search(reason, std::regex("(^|[^0-9-])" + m + "([^0-9]|$)"))
                           : reason.find(m) != std::string::npos;
    if (!found) {
      return ::testing::AssertionFailure() << "reason \"" << reason << "\" does not mention " << m;
    }
  }
  return ::testing::AssertionSuccess();
}

class SheetCheck : public test::TempDirTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SheetCheck, RefusesExactlyTheFilesThatAreNotSheets) {
  const CheckCase& c = GetParam();
  Bytes image = makeSheetImage();
  c.corrupt(image);

  const std::size_t available = std::min(image.size(), kHeaderReadSize);
  const std::string problem = sheetProblem(image.data(), available, image.size());
  if (c.refused) {
    EXPECT_TRUE(mentionsAll(problem, c.mentions));
  } else {
    EXPECT_EQ(problem, "");
  }

  const auto path = writeSheet("sheet.bmp", image);
  SheetBuffer buffer;
  SheetFile sheet(buffer);
  if (!c.refused) {
    EXPECT_NO_THROW(SheetFile::checkSheetFile(path));
    EXPECT_NO_THROW(sheet.edit(path, [](SheetBuffer&) {}));
    EXPECT_TRUE(sameFileBytes(image, test::readFileBytes(path)));
    return;
  }

  try {
    SheetFile::checkSheetFile(path);
    ADD_FAILURE() << "checkSheetFile accepted it";
  } catch (const NotASheetError& e) {
    EXPECT_EQ(e.path(), path.string());
    EXPECT_TRUE(mentionsAll(e.reason(), c.mentions));
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
  }
  bool changed = false;
  EXPECT_THROW(sheet.edit(path,
                          [&](SheetBuffer& b) {
                            changed = true;
                            b[kPaletteOffset] ^= 0xFF;
                          }),
               NotASheetError);
  EXPECT_FALSE(changed) << "the change ran on a file that is not a sheet";
  EXPECT_FALSE(sheet.editing());
  EXPECT_THROW(sheet.beginEdit(path), NotASheetError);
  EXPECT_FALSE(sheet.editing());
  EXPECT_THROW(sheet.readWhole(path), NotASheetError);
  EXPECT_TRUE(sameFileBytes(image, test::readFileBytes(path)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetCheck,
    ::testing::Values(
        accepted("ASheet", [](Bytes&) {}),
        accepted("ColoursUsed256", [](Bytes& b) { set32(b, kColoursUsedOffset, 256); }),
        accepted("TrailingByte", [](Bytes& b) { b.push_back(0x42); }),
        accepted("TrailingBytesPastTheBuffer",
                 [](Bytes& b) { b.resize(kBufferCapacity + 5000, 7); }),
        accepted("ZeroColoursUsed", [](Bytes& b) { set32(b, kColoursUsedOffset, 0); }),
        accepted("SomeColoursUsed", [](Bytes& b) { set32(b, kColoursUsedOffset, 16); }),
        CheckCase{"Magic",
                  [](Bytes& b) {
                    b[0] = 'X';
                    b[1] = 'Y';
                  },
                  true,
                  {"XY"}},
        CheckCase{"MagicSwapped",
                  [](Bytes& b) {
                    b[0] = 'M';
                    b[1] = 'B';
                  },
                  true,
                  {"MB"}},
        field32("InfoHeaderSizeV4", kInfoHeaderSizeOffset, 108, "info header size"),
        field32("InfoHeaderSizeOs2", kInfoHeaderSizeOffset, 12, "info header size"),
        field32("Width", kWidthOffset, 255, "width"),
        field32("Height", kHeightOffset, 487, "height"),
        field32("HeightTopDown", kHeightOffset, -488, "height"),
        field16("Planes", kPlanesOffset, 2, "planes"),
        field16("BitsPerPixel", kBitsPerPixelOffset, 24, "bits per pixel"),
        field16("FourBitsPerPixel", kBitsPerPixelOffset, 4, "bits per pixel"),
        field32("CompressionRle8", kCompressionOffset, 1, "compression"),
        field32("CompressionBitfields", kCompressionOffset, 3, "compression"),
        field32("PixelDataOffset", kPixelDataOffsetField, 1079, "pixel data"),
        field32("PixelDataOffsetZero", kPixelDataOffsetField, 0, "pixel data"),
        field32("ColoursUsed257", kColoursUsedOffset, 257, "colours used"),
        field32("ColoursUsedHuge", kColoursUsedOffset, 4294967295, "colours used"), cutAt(0),
        cutAt(2), cutAt(14), cutAt(54), cutAt(1078), cutAt(kSheetSize - 1)),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sheet
