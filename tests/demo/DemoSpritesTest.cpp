// The demo sprite tools, run on real folders under a fresh temporary start directory. Sources are
// hand-made sheets whose palette entries and pixels all differ, so a wrong row, a wrong block or a
// wrong turn of the portrait shows. Qt's own reader checks that every output is a valid picture.

#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef DEMO_TESTS_DECODE_WITH_QT
#include <QImage>
#include <QImageReader>
#include <QString>
#endif
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WriteFault.h"
#include "demo/DemoSprites.h"
#include "sheet/PaletteRows.h"
#include "sheet/SheetError.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace demo {
namespace {

namespace fs = std::filesystem;
namespace write_fault = test_support::write_fault;
using sheet::kPaletteOffset;
using sheet::kPixelOffset;
using sheet::kRowSize;
using sheet::kSheetSize;
using Bytes = std::vector<std::uint8_t>;
using Names = std::set<std::string>;

constexpr std::size_t kPortraitFileSize = 2614;

Bytes readBytes(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) ? test_support::readFile(path) : Bytes{};
}

void writeBytes(const fs::path& path, const Bytes& bytes) { test_support::writeFile(path, bytes); }

// Pixel (stored row s, column c) of a fixture sheet. 31 is odd, so a column's bytes differ over
// any 256 consecutive rows, and columns 80 and 127 share no byte over the portrait's 32 rows.
std::uint8_t fixturePixel(std::size_t storedRow, std::size_t column, int seed) {
  return static_cast<std::uint8_t>(storedRow * 31 + column * 7 + static_cast<std::size_t>(seed));
}

// A sheet as a common bitmap writer stores it: real image size, 256 colours used and important.
// Every palette row holds its own colours, no byte of them 0 or 255.
Bytes makeSheet(int seed) {
  Bytes b = test_support::buildSheet(
      [seed](std::uint8_t index, std::uint8_t entry[4]) {
        const std::size_t row = index >> 4;
        const std::size_t column = index & 15;
        entry[0] = static_cast<std::uint8_t>(1 + 13 * row + column);
        entry[1] = static_cast<std::uint8_t>(20 + 3 * column + static_cast<std::size_t>(seed));
        entry[2] = static_cast<std::uint8_t>(40 + 11 * row);
        entry[3] = 0;
      },
      [seed](std::size_t s, std::size_t c) { return fixturePixel(s, c, seed); });
  return b;
}

Bytes paletteRow(const Bytes& sheetBytes, std::size_t row) {
  const auto begin =
      sheetBytes.begin() + static_cast<std::ptrdiff_t>(kPaletteOffset + row * kRowSize);
  return Bytes(begin, begin + kRowSize);
}

Bytes withRowZero(Bytes bytes, const Bytes& row) {
  std::copy(row.begin(), row.end(), bytes.begin() + kPaletteOffset);
  return bytes;
}

::testing::AssertionResult sameBytes(const Bytes& expected, const Bytes& actual, std::size_t begin,
                                     std::size_t end) {
  if (actual.size() < end || expected.size() < end)
    return ::testing::AssertionFailure()
           << "too short: " << actual.size() << " bytes, comparing up to " << end;
  std::size_t differing = 0;
  std::size_t first = end;
  for (std::size_t i = begin; i < end; ++i) {
    if (expected[i] != actual[i]) {
      ++differing;
      first = std::min(first, i);
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " bytes differ, first at offset " << first << ": expected "
         << int{expected[first]} << ", got " << int{actual[first]};
}

std::string variantName(const std::string& base, const std::string& ext, int k) {
  return base + "_S" + std::to_string(k) + ext;
}

std::string portraitName(const std::string& base, const std::string& ext, int k) {
  return base + "_P" + std::to_string(k) + ext;
}

Names allOutputNames(const std::string& base, const std::string& ext = ".bmp") {
  Names names;
  for (int k = 1; k <= 8; ++k) {
    names.insert(variantName(base, ext, k));
    names.insert(portraitName(base, ext, k));
  }
  return names;
}

// A fresh start directory with the three folders, removed afterwards, and the editor's two
// buffers on which the tools work.
class StartDirectory {
 public:
  StartDirectory() : root_(folder_.path()) {
    fs::create_directory(spriteSources());
    fs::create_directory(portraitSources());
    fs::create_directory(release());
  }
  StartDirectory(const StartDirectory&) = delete;
  StartDirectory& operator=(const StartDirectory&) = delete;

  const fs::path& root() const { return root_; }
  fs::path spriteSources() const { return root_ / "raw demo"; }
  fs::path portraitSources() const { return root_ / "raw"; }
  fs::path release() const { return root_ / "release"; }

  // A source in "raw demo" and its twin in "raw".
  void addSource(const std::string& name, const Bytes& sprites, const Bytes& portraits) const {
    writeBytes(spriteSources() / name, sprites);
    writeBytes(portraitSources() / name, portraits);
  }

  Names releaseNames() const {
    Names names;
    for (const auto& entry : fs::directory_iterator(release()))
      names.insert(entry.path().filename().string());
    return names;
  }

  void runStandard() { tools_.standardClick(root_.string()); }

  sheet::SheetBuffer& sheetBuffer() { return buffer_; }
  sheet::SheetBuffer& newSheetBuffer() { return newSheet_; }
  DemoSprites& tools() { return tools_; }

 private:
  test_support::TempFolder folder_{"demo-test"};
  fs::path root_;
  sheet::SheetBuffer buffer_;
  sheet::SheetBuffer newSheet_;
  DemoSprites tools_{buffer_, newSheet_};
};

class DemoStandard : public ::testing::Test {
 protected:
  StartDirectory dir_;
};

TEST_F(DemoStandard, FullPaletteYieldsEightVariantsAndEightPortraits) {
  const Bytes sprites = makeSheet(1);
  const Bytes portraits = makeSheet(2);
  dir_.addSource("knight.bmp", sprites, portraits);
  // An older, longer output is replaced, not patched.
  writeBytes(dir_.release() / "knight_P1.bmp", Bytes(200000, 0xEE));

  dir_.runStandard();

  EXPECT_EQ(dir_.releaseNames(), allOutputNames("knight"));
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    const Bytes variant = readBytes(dir_.release() / variantName("knight", ".bmp", k));
    ASSERT_EQ(variant.size(), kSheetSize);
    // Only palette row 0 differs from the source: it carries sprite row k - 1.
    EXPECT_TRUE(
        sameBytes(withRowZero(sprites, paletteRow(sprites, k - 1)), variant, 0, kSheetSize));

    const Bytes portrait = readBytes(dir_.release() / portraitName("knight", ".bmp", k));
    ASSERT_EQ(portrait.size(), kPortraitFileSize);
    const std::uint8_t* header = portrait.data();
    EXPECT_EQ(sheet::readLe32(header + sheet::kFileSizeOffset), kPortraitFileSize);
    EXPECT_EQ(sheet::readLe32(header + sheet::kWidthOffset), 32u);
    EXPECT_EQ(sheet::readLe32(header + sheet::kHeightOffset), 48u);
    // The source stores its real image size (124928); the portrait's must still read 1536.
    EXPECT_EQ(sheet::readLe32(header + sheet::kImageSizeOffset), 1536u);
    EXPECT_EQ(sheet::readLe32(header + sheet::kColoursUsedOffset), 0u);
    EXPECT_EQ(sheet::readLe32(header + sheet::kColoursImportantOffset), 0u);
    Bytes expectedHeader = portraits;
    sheet::writeLe32(&expectedHeader[sheet::kFileSizeOffset], kPortraitFileSize);
    sheet::writeLe32(&expectedHeader[sheet::kWidthOffset], 32);
    sheet::writeLe32(&expectedHeader[sheet::kHeightOffset], 48);
    sheet::writeLe32(&expectedHeader[sheet::kImageSizeOffset], 1536);
    sheet::writeLe32(&expectedHeader[sheet::kColoursUsedOffset], 0);
    sheet::writeLe32(&expectedHeader[sheet::kColoursImportantOffset], 0);
    EXPECT_TRUE(sameBytes(expectedHeader, portrait, 0, sheet::kInfoHeaderEnd)) << "header";
    // The palette is the twin's, with portrait row k + 7 in row 0.
    EXPECT_TRUE(sameBytes(withRowZero(portraits, paletteRow(portraits, k + 7)), portrait,
                          kPaletteOffset, kPixelOffset))
        << "palette";
  }
  EXPECT_EQ(dir_.tools().sourceName(), "knight.bmp");
  for (std::size_t row = 0; row < sheet::kPaletteRows; ++row) {
    const auto& backup = dir_.tools().paletteBackup()[row];
    EXPECT_EQ(Bytes(backup.begin(), backup.end()), paletteRow(portraits, row))
        << "backup row " << row;
  }
}

// The portrait comes from the old-layout place of the twin in "raw", turned a quarter turn
// anticlockwise: sheet pixel (80 + u, 256 + v) becomes portrait pixel (v, 47 - u).
TEST_F(DemoStandard, PortraitIsTheOldLayoutBlockTurnedAQuarterAnticlockwise) {
  const Bytes portraits = makeSheet(5);
  dir_.addSource("knight.bmp", makeSheet(4), portraits);
  dir_.runStandard();
  const Bytes portrait = readBytes(dir_.release() / "knight_P1.bmp");
  ASSERT_EQ(portrait.size(), kPortraitFileSize);

  // In stored rows: the top row (47) holds column 127 from image row 256 to 287, the bottom row
  // (0) holds column 80 in the same order.
  for (std::size_t i = 0; i < 32; ++i) {
    const std::size_t sheetStoredRow = sheet::storedRowOfImageRow(256 + i);
    EXPECT_EQ(portrait[kPixelOffset + 47 * 32 + i], fixturePixel(sheetStoredRow, 127, 5))
        << "stored row 47, column " << i;
    EXPECT_EQ(portrait[kPixelOffset + 0 * 32 + i], fixturePixel(sheetStoredRow, 80, 5))
        << "stored row 0, column " << i;
  }

#ifdef DEMO_TESTS_DECODE_WITH_QT
  // The whole block, as Qt decodes both pictures.
  const QImage sheetImage(QString::fromStdString((dir_.portraitSources() / "knight.bmp").string()));
  const QImage portraitImage(QString::fromStdString((dir_.release() / "knight_P1.bmp").string()));
  ASSERT_FALSE(sheetImage.isNull());
  ASSERT_FALSE(portraitImage.isNull());
  int wrong = 0;
  for (int u = 0; u < 48; ++u)
    for (int v = 0; v < 32; ++v)
      if (portraitImage.pixelIndex(v, 47 - u) != sheetImage.pixelIndex(80 + u, 256 + v)) ++wrong;
  EXPECT_EQ(wrong, 0) << "portrait pixels not where the quarter turn puts them";
#endif
}

#ifdef DEMO_TESTS_DECODE_WITH_QT
// Every output is a picture that an ordinary reader accepts, 8 bits per pixel, of its own size.
TEST_F(DemoStandard, EveryOutputLoadsInQtAsAnIndexedPicture) {
  dir_.addSource("knight.bmp", makeSheet(1), makeSheet(2));
  dir_.runStandard();
  dir_.tools().CustomClick(dir_.root().string());

  std::vector<fs::path> outputs{dir_.root() / "demosprite.bmp"};
  for (const std::string& name : dir_.releaseNames()) outputs.push_back(dir_.release() / name);
  ASSERT_EQ(outputs.size(), 17u);
  for (const fs::path& path : outputs) {
    SCOPED_TRACE(path.filename().string());
    QImageReader reader(QString::fromStdString(path.string()));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.colorCount(), 256);
    const bool portrait = path.filename().string().find("_P") != std::string::npos;
    EXPECT_EQ(image.width(), portrait ? 32 : 256);
    EXPECT_EQ(image.height(), portrait ? 48 : 488);
  }
}
#endif

// --- Which palette rows count as used ------------------------------------------------------------

struct RowCase {
  std::string name;
  std::size_t row;                              // palette row changed in both sources
  std::function<void(std::uint8_t* row)> fill;  // its 64 bytes
  std::string output;                           // the file that row stands for
  bool written;
};

// Test names and failures show the case by its name, not as raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// Black and white entries in turn, reserved bytes 0.
void blackAndWhite(std::uint8_t* row) {
  for (std::size_t e = 0; e < 16; ++e) {
    std::fill_n(row + 4 * e, 3, e % 2 ? 255 : 0);
    row[4 * e + 3] = 0;
  }
}

class DemoRowUse : public ::testing::TestWithParam<RowCase> {
 protected:
  StartDirectory dir_;
};

TEST_P(DemoRowUse, OnlyRowsWithAByteOtherThan0And255GetAFile) {
  const RowCase& c = GetParam();
  Bytes sprites = makeSheet(1);
  Bytes portraits = makeSheet(2);
  c.fill(&sprites[kPaletteOffset + c.row * kRowSize]);
  c.fill(&portraits[kPaletteOffset + c.row * kRowSize]);
  dir_.addSource("knight.bmp", sprites, portraits);
  dir_.runStandard();

  Names expected = allOutputNames("knight");
  if (!c.written) expected.erase(c.output);
  EXPECT_EQ(dir_.releaseNames(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DemoRowUse,
    ::testing::Values(
        RowCase{"SpriteRowAllZero", 3, [](std::uint8_t* r) { std::fill_n(r, 64, 0); },
                "knight_S4.bmp", false},
        RowCase{"FirstSpriteRowAll255", 0, [](std::uint8_t* r) { std::fill_n(r, 64, 255); },
                "knight_S1.bmp", false},
        RowCase{"PortraitRowBlackAndWhite", 10, blackAndWhite, "knight_P3.bmp", false},
        RowCase{"LastPortraitRowAll255", 15, [](std::uint8_t* r) { std::fill_n(r, 64, 255); },
                "knight_P8.bmp", false},
        RowCase{"BlackAndWhiteWithOneReservedByteSet", 15,
                [](std::uint8_t* r) {
                  blackAndWhite(r);
                  r[63] = 1;
                },
                "knight_P8.bmp", true},
        RowCase{"AllZeroButOneByte254", 7,
                [](std::uint8_t* r) {
                  std::fill_n(r, 64, 0);
                  r[0] = 254;
                },
                "knight_S8.bmp", true}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; });

// --- Which entries are sources, and the names of their outputs -----------------------------------

struct NameCase {
  std::string name;
  std::string source;
  std::string base;
  std::string ext;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DemoNames : public ::testing::TestWithParam<NameCase> {
 protected:
  StartDirectory dir_;
};

TEST_P(DemoNames, OutputsKeepTheBaseAndTheExtensionAsListed) {
  const NameCase& c = GetParam();
  dir_.addSource(c.source, makeSheet(1), makeSheet(2));
  dir_.runStandard();
  EXPECT_EQ(dir_.releaseNames(), allOutputNames(c.base, c.ext));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DemoNames,
    ::testing::Values(NameCase{"Lower", "knight.bmp", "knight", ".bmp"},
                      NameCase{"Upper", "KNIGHT.BMP", "KNIGHT", ".BMP"},
                      NameCase{"Mixed", "Knight.Bmp", "Knight", ".Bmp"},
                      NameCase{"DotsInTheBase", "knight.v2.bmp", "knight.v2", ".bmp"},
                      NameCase{"SpaceInTheBase", "old knight.bmp", "old knight", ".bmp"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

struct SkipCase {
  std::string name;
  std::function<void(const StartDirectory&)> setUp;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class DemoNothingToDo : public ::testing::TestWithParam<SkipCase> {
 protected:
  StartDirectory dir_;
};

TEST_P(DemoNothingToDo, WritesNothingAndRaisesNothing) {
  GetParam().setUp(dir_);
  EXPECT_NO_THROW(dir_.runStandard());
  EXPECT_TRUE(fs::is_directory(dir_.release()));
  EXPECT_EQ(dir_.releaseNames(), Names{});
}

INSTANTIATE_TEST_SUITE_P(
    Skips, DemoNothingToDo,
    ::testing::Values(
        SkipCase{"EmptySourceFolder", [](const StartDirectory&) {}},
        SkipCase{"MissingSourceFolder",
                 [](const StartDirectory& d) { fs::remove(d.spriteSources()); }},
        SkipCase{"SourceFolderIsAFile",
                 [](const StartDirectory& d) {
                   fs::remove(d.spriteSources());
                   writeBytes(d.spriteSources(), makeSheet(1));
                 }},
        // Not matched by "*.bmp", although they are sheets with twins.
        SkipCase{"OtherEndings",
                 [](const StartDirectory& d) {
                   for (const char* name : {"knight.png", "knight.bmp.bak", "knightbmp", "bmp"})
                     d.addSource(name, makeSheet(1), makeSheet(2));
                 }},
        SkipCase{"DirectoryNamedLikeASheet",
                 [](const StartDirectory& d) {
                   fs::create_directory(d.spriteSources() / "folder.bmp");
                   fs::create_directory(d.portraitSources() / "folder.bmp");
                 }}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

// --- Failures: the tool stops at the failing file and keeps what it wrote before ----------------

enum class Error { File, NotASheet };

struct FailureCase {
  std::string name;
  std::function<void(const StartDirectory&)> setUp;
  Error error;
  std::string failingPath;  // relative to the start directory
  Names kept;               // exactly what "release" holds afterwards
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

Names withVariants(Names names, const std::string& base, int count) {
  for (int k = 1; k <= count; ++k) names.insert(variantName(base, ".bmp", k));
  return names;
}

// A 24-bit picture of the same size: a bitmap, but not a sheet.
Bytes trueColourPicture() {
  Bytes b = makeSheet(1);
  sheet::writeLe16(&b[sheet::kBitsPerPixelOffset], 24);
  return b;
}

class DemoFailure : public ::testing::TestWithParam<FailureCase> {
 protected:
  StartDirectory dir_;
};

TEST_P(DemoFailure, StopsWithAnErrorNamingTheFile) {
  const FailureCase& c = GetParam();
  // "a" is listed before "b", so its outputs are complete when "b" fails.
  dir_.addSource("a.bmp", makeSheet(1), makeSheet(2));
  c.setUp(dir_);
  const std::string failing = (dir_.root() / c.failingPath).string();

  try {
    dir_.runStandard();
    ADD_FAILURE() << "no error";
  } catch (const sheet::NotASheetError& e) {
    EXPECT_EQ(c.error, Error::NotASheet) << e.what();
    EXPECT_EQ(e.path(), failing);
    EXPECT_NE(std::string(e.what()).find(failing), std::string::npos) << e.what();
  } catch (const sheet::FileError& e) {
    EXPECT_EQ(c.error, Error::File) << e.what();
    EXPECT_EQ(e.path(), failing);
    EXPECT_NE(std::string(e.what()).find(failing), std::string::npos) << e.what();
  }

  if (!fs::is_directory(dir_.release())) {
    EXPECT_EQ(c.kept, Names{}) << "no release folder";
    EXPECT_FALSE(fs::exists(dir_.release())) << "the release folder is not made";
    return;
  }
  EXPECT_EQ(dir_.releaseNames(), c.kept);
  for (const std::string& name : c.kept) {
    const fs::path path = dir_.release() / name;
    if (!fs::is_regular_file(path)) continue;
    const bool portrait = name.find("_P") != std::string::npos;
    EXPECT_EQ(fs::file_size(path), portrait ? kPortraitFileSize : kSheetSize) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DemoFailure,
    ::testing::Values(
        FailureCase{
            "MissingTwin",
            [](const StartDirectory& d) { writeBytes(d.spriteSources() / "b.bmp", makeSheet(3)); },
            Error::File, "raw/b.bmp", withVariants(allOutputNames("a"), "b", 8)},
        FailureCase{"MissingReleaseFolder",
                    [](const StartDirectory& d) { fs::remove(d.release()); },
                    Error::File,
                    "release/a_S1.bmp",
                    {}},
        // An output that cannot be replaced, here because a folder has its name.
        FailureCase{"LockedOutput",
                    [](const StartDirectory& d) { fs::create_directory(d.release() / "a_S3.bmp"); },
                    Error::File, "release/a_S3.bmp", withVariants({"a_S3.bmp"}, "a", 2)},
        FailureCase{"ShortSource",
                    [](const StartDirectory& d) {
                      Bytes shortSheet = makeSheet(3);
                      shortSheet.resize(2000);
                      d.addSource("b.bmp", shortSheet, makeSheet(4));
                    },
                    Error::NotASheet, "raw demo/b.bmp", allOutputNames("a")},
        FailureCase{"TrueColourSource",
                    [](const StartDirectory& d) {
                      d.addSource("b.bmp", trueColourPicture(), makeSheet(4));
                    },
                    Error::NotASheet, "raw demo/b.bmp", allOutputNames("a")},
        FailureCase{"TwinOfAnotherWidth",
                    [](const StartDirectory& d) {
                      Bytes narrow = makeSheet(4);
                      sheet::writeLe32(&narrow[sheet::kWidthOffset], 255);
                      d.addSource("b.bmp", makeSheet(3), narrow);
                    },
                    Error::NotASheet, "raw/b.bmp", withVariants(allOutputNames("a"), "b", 8)}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A disk that fails while an output is written: the output of an earlier run keeps every byte,
// and no part-written file is left beside it. Both tools write through the same replacement.
class DemoDiskFault : public ::testing::TestWithParam<write_fault::DiskFault> {
 protected:
  void TearDown() override { write_fault::disarm(); }
  StartDirectory dir_;
};

TEST_P(DemoDiskFault, KeepsTheEarlierOutputByteForByte) {
  dir_.addSource("a.bmp", makeSheet(1), makeSheet(2));
  const fs::path variant = dir_.release() / "a_S1.bmp";
  const fs::path blank = dir_.root() / "demosprite.bmp";
  const Bytes earlier(kSheetSize, 0x77);
  writeBytes(variant, earlier);
  writeBytes(blank, earlier);
  const struct {
    const char* tool;
    fs::path output;
    std::function<void()> run;
  } writers[] = {
      {"standard", variant, [&] { dir_.runStandard(); }},
      {"custom", blank, [&] { dir_.tools().CustomClick(dir_.root().string()); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.tool);
    GetParam().arm(w.output.parent_path());
    try {
      w.run();
      ADD_FAILURE() << "no error";
    } catch (const sheet::FileError& e) {
      EXPECT_EQ(e.path(), w.output.string());
      EXPECT_EQ(e.operation(), GetParam().operation);
      EXPECT_NE(std::string(e.what()).find("the old file is left as it was"), std::string::npos)
          << e.what();
    }
    write_fault::disarm();
    EXPECT_TRUE(sameBytes(earlier, readBytes(w.output), 0, kSheetSize));
    EXPECT_EQ(readBytes(w.output).size(), kSheetSize);
  }
  EXPECT_EQ(dir_.releaseNames(), Names{"a_S1.bmp"});
  Names rootNames;
  for (const auto& entry : fs::directory_iterator(dir_.root()))
    rootNames.insert(entry.path().filename().string());
  EXPECT_EQ(rootNames, (Names{"demosprite.bmp", "raw", "raw demo", "release"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, DemoDiskFault, ::testing::ValuesIn(write_fault::diskFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Outputs that would overwrite something else -------------------------------------------------

struct GuardCase {
  std::string name;
  // Makes release/a_S2.bmp name an existing file and returns that file, relative to the root.
  std::function<std::string(StartDirectory&)> setUp;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class DemoOutputGuard : public ::testing::TestWithParam<GuardCase> {
 protected:
  StartDirectory dir_;
};

// An output that is a link, or a hard link to the open sheet or a source, stops the tool with an
// error naming it, and the file it names keeps every byte.
TEST_P(DemoOutputGuard, StopsAndLeavesTheNamedFileAlone) {
  dir_.addSource("a.bmp", makeSheet(1), makeSheet(2));
  writeBytes(dir_.root() / "notes.txt", Bytes{'n', 'o', 't', 'e', 's'});
  writeBytes(dir_.root() / "open.bmp", makeSheet(5));
  dir_.tools().setOpenSheet((dir_.root() / "open.bmp").string());
  const fs::path named = dir_.root() / GetParam().setUp(dir_);
  const Bytes before = readBytes(named);
  const std::string output = (dir_.release() / "a_S2.bmp").string();

  try {
    dir_.runStandard();
    ADD_FAILURE() << "no error";
  } catch (const sheet::FileError& e) {
    EXPECT_EQ(e.path(), output) << e.what();
  }
  EXPECT_TRUE(sameBytes(before, readBytes(named), 0, before.size()));
  EXPECT_EQ(readBytes(named).size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, DemoOutputGuard,
    ::testing::Values(GuardCase{"LinkToNotes",
                                [](StartDirectory& d) {
                                  fs::create_symlink("../notes.txt", d.release() / "a_S2.bmp");
                                  return std::string("notes.txt");
                                }},
                      GuardCase{"LinkToTheOpenSheet",
                                [](StartDirectory& d) {
                                  fs::create_symlink(d.root() / "open.bmp",
                                                     d.release() / "a_S2.bmp");
                                  return std::string("open.bmp");
                                }},
                      GuardCase{"LinkToASource",
                                [](StartDirectory& d) {
                                  fs::create_symlink("../raw demo/a.bmp", d.release() / "a_S2.bmp");
                                  return std::string("raw demo/a.bmp");
                                }},
                      GuardCase{"HardLinkToTheOpenSheet",
                                [](StartDirectory& d) {
                                  fs::create_hard_link(d.root() / "open.bmp",
                                                       d.release() / "a_S2.bmp");
                                  return std::string("open.bmp");
                                }},
                      GuardCase{"HardLinkToATwin",
                                [](StartDirectory& d) {
                                  fs::create_hard_link(d.portraitSources() / "a.bmp",
                                                       d.release() / "a_S2.bmp");
                                  return std::string("raw/a.bmp");
                                }}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// A release folder that is itself a link is where the user keeps the outputs: it is followed.
TEST_F(DemoStandard, AReleaseFolderThatIsALinkIsFollowed) {
  fs::remove(dir_.release());
  fs::create_directory(dir_.root() / "elsewhere");
  fs::create_directory_symlink("elsewhere", dir_.release());
  dir_.addSource("a.bmp", makeSheet(1), makeSheet(2));
  dir_.runStandard();
  EXPECT_EQ(dir_.releaseNames(), allOutputNames("a"));
}

// --- "Custom demo sprite" ------------------------------------------------------------------------

class DemoCustom : public ::testing::Test {
 protected:
  // Whatever an earlier run left in the new-sheet buffer must not reach the file.
  void SetUp() override {
    std::fill(dir_.newSheetBuffer().bytes.begin(), dir_.newSheetBuffer().bytes.end(), 0xAB);
  }

  Bytes written() const { return readBytes(dir_.root() / "demosprite.bmp"); }

  StartDirectory dir_;
};

TEST_F(DemoCustom, AfterOpeningASheetWritesABlankSheetWithItsPalette) {
  const Bytes sheetBytes = makeSheet(6);
  writeBytes(dir_.root() / "open.bmp", sheetBytes);
  // Opening a sheet reads its header and palette.
  sheet::SheetFile(dir_.sheetBuffer()).readHeader((dir_.root() / "open.bmp").string());

  dir_.tools().CustomClick(dir_.root().string());

  const Bytes out = written();
  ASSERT_EQ(out.size(), kSheetSize);
  EXPECT_TRUE(sameBytes(sheetBytes, out, 0, kPixelOffset)) << "header and palette";
  EXPECT_EQ(std::count(out.begin() + kPixelOffset, out.end(), 0),
            static_cast<std::ptrdiff_t>(sheet::kPixelBytes))
      << "pixels not all 0";
  EXPECT_EQ(dir_.tools().newWidth(), 256);
  EXPECT_EQ(dir_.tools().newHeight(), 488);
  EXPECT_TRUE(sameBytes(readBytes(dir_.root() / "open.bmp"), sheetBytes, 0, kSheetSize))
      << "the open sheet is not touched";
}

// Right after the batch tool the buffer holds the last portrait's header: the blank sheet gets its
// size back, and the palette with that source's last portrait row in row 0.
TEST_F(DemoCustom, AfterTheBatchToolCarriesTheLastPortraitPalette) {
  const Bytes portraits = makeSheet(2);
  dir_.addSource("knight.bmp", makeSheet(1), portraits);
  dir_.runStandard();
  const Bytes lastPortrait = readBytes(dir_.release() / "knight_P8.bmp");

  dir_.tools().CustomClick(dir_.root().string());

  const Bytes out = written();
  ASSERT_EQ(out.size(), kSheetSize);
  EXPECT_EQ(sheet::readLe32(&out[sheet::kWidthOffset]), 256u);
  EXPECT_EQ(sheet::readLe32(&out[sheet::kHeightOffset]), 488u);
  Bytes expected = lastPortrait;
  sheet::writeLe32(&expected[sheet::kWidthOffset], 256);
  sheet::writeLe32(&expected[sheet::kHeightOffset], 488);
  EXPECT_TRUE(sameBytes(expected, out, 0, kPixelOffset));
  EXPECT_EQ(Bytes(out.begin() + kPaletteOffset, out.begin() + kPaletteOffset + kRowSize),
            paletteRow(portraits, 15));
  EXPECT_EQ(std::count(out.begin() + kPixelOffset, out.end(), 0),
            static_cast<std::ptrdiff_t>(sheet::kPixelBytes));
}

TEST_F(DemoCustom, UnwritableTargetRaisesAFileError) {
  fs::create_directory(dir_.root() / "demosprite.bmp");
  EXPECT_THROW(dir_.tools().CustomClick(dir_.root().string()), sheet::FileError);
}

}  // namespace
}  // namespace demo
