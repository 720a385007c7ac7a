// Sheets made by the real palette-tool from the pictures other programs write: ImageMagick's BMP3
// and BMP writers, Pillow's BMP and PNG writers, each run here; GIMP's version 5 header export and
// an RLE8 picture of every kind of run, built byte by byte. Each sheet is held against Pillow's
// reading of the same file, index for index and colour for colour, and against the colours the
// picture was made to show.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "PeerPictures.h"
#include "PictureWriters.h"
#include "TestSupport.h"
#include "ToolRunner.h"
#include "sheet/SheetLayout.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::IndexedPicture;
using test_support::Rgb;

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// How a peer stored its file, so that a peer whose defaults change shows here rather than as a
// case that no longer tests what it says: "BMP 40 8-bit RLE8", "PNG 4-bit tRNS".
std::string layoutOf(const Bytes& b) {
  if (b.size() >= 54 && b[0] == 'B' && b[1] == 'M') {
    const std::uint32_t compression = le32(b, 30);
    return "BMP " + std::to_string(le32(b, 14)) + " " + std::to_string(b[28]) + "-bit" +
           (compression == 1   ? " RLE8"
            : compression == 0 ? ""
                               : " compression ?");
  }
  if (b.size() >= 33 && b[1] == 'P') {
    const bool transparent =
        std::search(b.begin(), b.end(), std::begin("tRNS"), std::end("tRNS") - 1) != b.end();
    return "PNG " + std::to_string(b[24]) + "-bit" + (transparent ? " tRNS" : "");
  }
  return "neither";
}

Rgb entryOf(const Bytes& sheet, std::size_t i) {
  const std::size_t at = sheet::kPaletteOffset + i * sheet::kEntrySize;
  return {sheet[at + 2], sheet[at + 1], sheet[at]};
}

std::uint8_t indexOf(const Bytes& sheet, std::size_t pixel) {
  const std::size_t y = pixel / sheet::kRowStride;
  return sheet[sheet::kPixelOffset + (sheet::kStoredRows - 1 - y) * sheet::kRowStride +
               pixel % sheet::kRowStride];
}

// The sheet against Pillow's reading: its palette then black, the same index at every pixel.
::testing::AssertionResult sameAsPillow(const IndexedPicture& read, const Bytes& sheet) {
  if (sheet.size() != sheet::kSheetSize)
    return ::testing::AssertionFailure() << "the sheet is " << sheet.size() << " bytes";
  if (read.width != 256 || read.height != 488 || read.indices.size() != sheet::kPixelBytes)
    return ::testing::AssertionFailure() << "Pillow reads " << read.width << "x" << read.height;
  for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i) {
    const Rgb want = i < read.palette.size() ? read.palette[i] : Rgb{0, 0, 0};
    if (entryOf(sheet, i) != want)
      return ::testing::AssertionFailure()
             << "entry " << i << " is " << int(entryOf(sheet, i)[0]) << ","
             << int(entryOf(sheet, i)[1]) << "," << int(entryOf(sheet, i)[2]) << ", Pillow reads "
             << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
  }
  std::size_t differ = 0, first = 0;
  for (std::size_t p = 0; p < sheet::kPixelBytes; ++p)
    if (indexOf(sheet, p) != read.indices[p] && differ++ == 0) first = p;
  if (differ > 0)
    return ::testing::AssertionFailure()
           << differ << " pixels differ from Pillow's, the first at x " << first % 256 << " y "
           << first / 256 << ": " << int(indexOf(sheet, first)) << ", Pillow "
           << int(read.indices[first]);
  return ::testing::AssertionSuccess();
}

// Every pixel of the sheet shows the colour the picture was made with, whatever order of palette
// the peer chose.
::testing::AssertionResult showsColoursOf(const IndexedPicture& made, const Bytes& sheet) {
  std::size_t differ = 0, first = 0;
  for (std::size_t p = 0; p < sheet::kPixelBytes; ++p)
    if (entryOf(sheet, indexOf(sheet, p)) != made.palette.at(made.indices[p]) && differ++ == 0)
      first = p;
  if (differ > 0)
    return ::testing::AssertionFailure() << differ << " pixels show another colour, the first at x "
                                         << first % 256 << " y " << first / 256;
  return ::testing::AssertionSuccess();
}

// An RLE8 stream with every kind of run: encoded runs, literal runs of odd and even lengths with
// their padding, ends of rows after a full row and in the middle of one, and the end of the
// picture. With `skips` also what leaves pixels to entry 0 otherwise: moves right and up, ends of
// empty rows, and an end of the picture before its last rows. `expected` is the picture it is.
Bytes everyRunKind(IndexedPicture& expected, bool skips) {
  expected = {256, 488, std::vector<std::uint8_t>(256 * 488, 0), test_support::rampPalette(16)};
  const auto at = [&](std::size_t storedRow, std::size_t x) -> std::uint8_t& {
    return expected.indices[(487 - storedRow) * 256 + x];
  };
  Bytes rle;
  std::size_t x = 0;
  const auto encoded = [&](std::size_t row, std::uint8_t n, std::uint8_t v) {
    rle.insert(rle.end(), {n, v});
    for (std::size_t i = 0; i < n; ++i) at(row, x++) = v;
  };
  const auto literal = [&](std::size_t row, std::uint8_t n) {
    rle.insert(rle.end(), {0, n});
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = static_cast<std::uint8_t>((x * 7 + row) % 16);
      rle.push_back(v);
      at(row, x++) = v;
    }
    if (n % 2 != 0) rle.push_back(0);
  };
  const auto endOfRow = [&] {
    rle.insert(rle.end(), {0, 0});
    x = 0;
  };
  const auto move = [&](std::uint8_t right, std::uint8_t up) {
    rle.insert(rle.end(), {0, 2, right, up});
    x += right;
  };
  const auto fullRow = [&](std::size_t row) {
    encoded(row, 128, static_cast<std::uint8_t>(row % 16));
    encoded(row, 128, static_cast<std::uint8_t>((row + 1) % 16));
    endOfRow();
  };
  encoded(0, 200, 5);
  literal(0, 3);
  literal(0, 4);
  encoded(0, 49, 6);
  endOfRow();
  if (skips)
    move(10, 0);
  else
    encoded(1, 10, 0);
  encoded(1, 20, 9);
  endOfRow();  // in the middle of the row
  literal(2, 255);
  encoded(2, 1, 4);
  endOfRow();
  if (skips) {
    endOfRow();  // row 3 empty
    move(5, 2);  // up from row 4 to row 6
  } else {
    for (std::size_t row = 3; row < 6; ++row) fullRow(row);
    encoded(6, 5, 0);
  }
  encoded(6, 10, 11);
  endOfRow();
  const std::size_t last = skips ? 480 : 488;
  for (std::size_t row = 7; row < last; ++row) fullRow(row);
  if (skips) literal(480, 6);
  rle.insert(rle.end(), {0, 1});
  test_support::BmpOptions o;
  o.rle = true;
  return test_support::bmpWithPixelData(expected, rle, o);
}

// GIMP's BMP export of an indexed picture: a 124-byte (version 5) header whose colours used and
// important both count the palette, in the sRGB colour space for pictures (LCS_GM_IMAGES).
Bytes gimpExport(const IndexedPicture& picture) {
  test_support::BmpOptions o;
  o.headerSize = 124;
  Bytes b = test_support::bmpOf(picture, o);
  put32(b, 50, static_cast<std::uint32_t>(picture.palette.size()));
  put32(b, 70, 0x73524742);  // 'sRGB'
  put32(b, 122, 4);
  return b;
}

struct PeerCase {
  std::string name;
  // Makes `file` in the folder, given source.png, an indexed PNG of `colours` colours; returns
  // the picture whose colours the file shows.
  std::size_t colours;
  std::function<IndexedPicture(const fs::path& folder, const IndexedPicture& source)> make;
  std::string file;
  std::string layout;
  // What palette-tool says about the picture, beyond that it made the sheet.
  std::string notes;
  // Pillow 9.4 (Debian 12's) reads the two bytes of an RLE move twice and loses its place, takes
  // the end of an empty row for none, and refuses an end of the picture before its last row: a
  // picture of those is held against the picture it was built as alone.
  bool pillowReadsIt = true;
  friend void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }
};

class PeerPictureTest : public ::testing::TestWithParam<PeerCase> {
 protected:
  test_support::TempFolder folder_{"peer-picture-test"};
};

TEST_P(PeerPictureTest, MakesTheSheetPillowReads) {
  const PeerCase& c = GetParam();
  const IndexedPicture source = test_support::patternPicture(c.colours);
  test_support::writeFile(folder_ / "source.png", test_support::pngOf(source));
  const IndexedPicture shown = c.make(folder_.path(), source);
  ASSERT_EQ(layoutOf(test_support::readFile(folder_ / c.file)), c.layout);

  const ToolRun run = runTool({"make-sheet", c.file, "-o", "sheet.bmp"}, folder_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, c.file + ": made sheet.bmp\n");
  EXPECT_EQ(run.err, c.notes);
  const Bytes sheet = test_support::readFile(folder_ / "sheet.bmp");
  if (c.pillowReadsIt) {
    EXPECT_TRUE(sameAsPillow(pillowDecode(folder_ / c.file), sheet));
  }
  EXPECT_TRUE(showsColoursOf(shown, sheet));
  EXPECT_EQ(runTool({"check", "sheet.bmp"}, folder_.path()).out, "sheet.bmp: ok\n");
}

std::function<IndexedPicture(const fs::path&, const IndexedPicture&)> magick(
    std::vector<std::string> args) {
  return [args](const fs::path& folder, const IndexedPicture& source) {
    std::vector<std::string> all{"source.png"};
    all.insert(all.end(), args.begin(), args.end());
    imageMagick(all, folder);
    return source;
  };
}

std::function<IndexedPicture(const fs::path&, const IndexedPicture&)> pillow(
    std::string file, std::string format, std::vector<std::uint8_t> transparency = {}) {
  return [=](const fs::path& folder, const IndexedPicture& source) {
    pillowSave(folder / "source.png", folder / file, format, transparency);
    return source;
  };
}

std::function<IndexedPicture(const fs::path&, const IndexedPicture&)> handMade(
    std::function<Bytes(IndexedPicture&)> build, std::string file) {
  return [=](const fs::path& folder, const IndexedPicture& source) {
    IndexedPicture shown = source;
    test_support::writeFile(folder / file, build(shown));
    return shown;
  };
}

std::string note(const std::string& file, const std::string& text) {
  return "palette-tool: " + file + ": " + text + "\n";
}

const std::string kSixteen = "its palette has 16 colours: entries 16-255 are black";

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerPictureTest,
    ::testing::Values(
        // ImageMagick 6 writes an 8-bit picture RLE8 compressed unless told otherwise.
        PeerCase{"ImageMagickBmp3", 256, magick({"BMP3:im.bmp"}), "im.bmp", "BMP 40 8-bit RLE8",
                 ""},
        PeerCase{"ImageMagickBmp3Rle", 256, magick({"-compress", "RLE", "BMP3:im.bmp"}), "im.bmp",
                 "BMP 40 8-bit RLE8", ""},
        PeerCase{"ImageMagickBmp3Uncompressed", 256, magick({"-compress", "None", "BMP3:im.bmp"}),
                 "im.bmp", "BMP 40 8-bit", ""},
        PeerCase{"ImageMagickBmp3SixteenColours", 16, magick({"BMP3:im.bmp"}), "im.bmp",
                 "BMP 40 4-bit", note("im.bmp", kSixteen)},
        PeerCase{"ImageMagickBmp3RleSixteenColours", 16,
                 magick({"-compress", "RLE", "BMP3:im.bmp"}), "im.bmp", "BMP 40 8-bit RLE8", ""},
        PeerCase{"ImageMagickDefaultBmp", 256, magick({"BMP:im.bmp"}), "im.bmp",
                 "BMP 124 8-bit RLE8", ""},
        PeerCase{"PillowBmp", 256, pillow("pil.bmp", "BMP"), "pil.bmp", "BMP 40 8-bit", ""},
        PeerCase{"PillowBmpSixteenColours", 16, pillow("pil.bmp", "BMP"), "pil.bmp", "BMP 40 8-bit",
                 note("pil.bmp", kSixteen)},
        PeerCase{"PillowPng", 256, pillow("pil.png", "PNG"), "pil.png", "PNG 8-bit", ""},
        PeerCase{"PillowPngSixteenColours", 16, pillow("pil.png", "PNG"), "pil.png", "PNG 4-bit",
                 note("pil.png", kSixteen)},
        PeerCase{"PillowPngFourColours", 4, pillow("pil.png", "PNG"), "pil.png", "PNG 2-bit",
                 note("pil.png", "its palette has 4 colours: entries 4-255 are black")},
        PeerCase{"PillowPngTransparent", 256, pillow("pil.png", "PNG", {0, 128, 255, 7}), "pil.png",
                 "PNG 8-bit tRNS",
                 note("pil.png", "its transparency (tRNS) was dropped: a sheet has none")},
        PeerCase{"GimpVersion5Export", 256,
                 handMade([](IndexedPicture& p) { return gimpExport(p); }, "gimp.bmp"), "gimp.bmp",
                 "BMP 124 8-bit", ""},
        PeerCase{"Rle8EveryRunKind", 16,
                 handMade([](IndexedPicture& p) { return everyRunKind(p, false); }, "runs.bmp"),
                 "runs.bmp", "BMP 40 8-bit RLE8",
                 note("runs.bmp", "467 pixels its RLE data skips became entry 0") +
                     note("runs.bmp", kSixteen)},
        PeerCase{"Rle8EveryRunKindAndSkips", 16,
                 handMade([](IndexedPicture& p) { return everyRunKind(p, true); }, "runs.bmp"),
                 "runs.bmp", "BMP 40 8-bit RLE8",
                 note("runs.bmp", "3292 pixels its RLE data skips became entry 0") +
                     note("runs.bmp", kSixteen),
                 false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cli_test
