// Palette files on disk: detection by content whatever the name, and the file kinds and failures
// that reading and writing refuse.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "PaletteTestSupport.h"
#include "WriteFault.h"
#include "palettefile/PaletteFile.h"

namespace palettefile {
namespace {

namespace fs = std::filesystem;
namespace write_fault = test_support::write_fault;
using test::Bytes;

const std::vector<Rgb> kColours = test::ramp(16);

using PaletteFiles = test::TempDirTest;

// Writes a valid JASC palette of the single colour 1 2 3 and returns its path. The symbolic link
// test expects just that colour when it reads through the link.
std::string makeTarget(const fs::path& dir) {
  test::writeFileBytes(dir / "target.pal", test::text("JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n"));
  return (dir / "target.pal").string();
}

// Each format under a name that suggests another one, and both kinds of .pal.
TEST_F(PaletteFiles, FormatComesFromTheBytesNotTheName) {
  // Several names carry the ending of a different format, such as a GIMP palette in team.txt or a
  // hex list in d.act, so a reader that went by the ending would report the wrong format.
  const struct {
    Format format;
    const char* name;
  } cases[] = {
      {Format::Jasc, "a.pal"}, {Format::Riff, "b.pal"},     {Format::Gpl, "team.txt"},
      {Format::Act, "c.gpl"},  {Format::Hex, "d.act"},      {Format::PaintNet, "e.hex"},
      {Format::Jasc, "f.png"}, {Format::Riff, "no-ending"},
  };
  for (const auto& c : cases) {
    const auto path = file(c.name).string();
    writePaletteFile(path, c.format, kColours, "x");
    const Palette palette = readPaletteFile(path);
    EXPECT_EQ(palette.format, c.format) << c.name;
    EXPECT_EQ(palette.colours, kColours) << c.name;
  }
}

// The export is a new file that takes the old one's name: a longer old file leaves no tail, and
// its other names keep its bytes.
TEST_F(PaletteFiles, ExportReplacesALongerFileWhole) {
  const auto path = file("team.pal");
  // Far longer than the export of 16 colours, so writing over the start of the old file would
  // leave x bytes behind.
  test::writeFileBytes(path, Bytes(5000, 'x'));
  // A hard link is a second name for the same file. Writing into the old file in place would
  // change link.pal as well; giving the name to a new file leaves it alone.
  fs::create_hard_link(path, file("link.pal"));
  writePaletteFile(path.string(), Format::Hex, kColours, "x");
  EXPECT_EQ(test::readFileBytes(path), writePalette(Format::Hex, kColours, "x"));
  EXPECT_EQ(test::readFileBytes(file("link.pal")), Bytes(5000, 'x'));
}

// Joins the temporary folder of TempDirTest with one disk fault as the parameter, so each fault
// gets its own test.
class ExportFault : public test::TempDirTest,
                    public ::testing::WithParamInterface<write_fault::DiskFault> {
 protected:
  // Runs even when a failed assertion leaves the test body early, so an armed fault can't reach
  // the base class's clean-up or a later test.
  void TearDown() override {
    write_fault::disarm();
    test::TempDirTest::TearDown();
  }
};

// An export that fails before its bytes are whole on the disk keeps the palette that was there,
// and the message says which step failed and that the file is kept.
TEST_P(ExportFault, KeepsTheOldPaletteByteForByte) {
  // The old palette is written and read back before the fault is armed, so that the fault meets
  // only the export.
  const std::string path = makeTarget(dir_);
  const Bytes before = test::readFileBytes(path);
  GetParam().arm(dir_);
  try {
    // 256 colours against the old file's one: if any part of the export got into the old file, the
    // comparison of bytes below would show it.
    writePaletteFile(path, Format::Jasc, test::ramp(256), "x");
    FAIL() << "written";
  } catch (const PaletteFileError& e) {
    // The whole sentence is compared, with the failed step and the error code taken from the
    // fault, so a new fault needs an operation that reads well after "could not".
    EXPECT_EQ(std::string(e.what()),
              "Cannot export " + path + ": could not " + GetParam().operation + ": " +
                  std::strerror(GetParam().code) + "; the old file is left as it was");
    EXPECT_EQ(e.code(), GetParam().code);
  }
  // The checks below read the folder, so they must run with the fault gone.
  write_fault::disarm();
  EXPECT_EQ(test::readFileBytes(path), before);
  // Counts the folder's entries: only target.pal may remain, so a failed export must also clear
  // away any temporary file it made there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The fault's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, ExportFault, ::testing::ValuesIn(write_fault::diskFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaletteFiles, ExportOfWhatTheFormatCannotHoldLeavesNoFile) {
  const auto path = file("big.act").string();
  try {
    // 300 colours are more than the 256 the format can hold. The refusal must come as a
    // PaletteFileError with the path in its message, and before a file appears under that name.
    writePaletteFile(path, Format::Act, test::ramp(300), "x");
    FAIL() << "written";
  } catch (const PaletteFileError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Cannot export " + path + ": an Adobe colour table holds at most 256 colours, not 300");
    EXPECT_EQ(e.operation(), PaletteFileError::Operation::Export);
  }
  EXPECT_FALSE(fs::exists(path));
}

// A path that is not a regular file, made by `make` inside the folder, and the message's end.
struct KindCase {
  std::string name;
  // A function and not a finished path, because the parameters are created before any test has its
  // temporary folder. Each test calls it with its own folder.
  std::function<std::string(const fs::path& dir)> make;
  // The same ending serves import and export; only the start of the message differs between the
  // two.
  std::string why;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name, not the raw
  // bytes of the struct.
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class NotARegularFile : public test::TempDirTest, public ::testing::WithParamInterface<KindCase> {};

// The import message gives the file's name alone, "folder.pal", while the export message below
// gives the whole path.
TEST_P(NotARegularFile, ImportRefusesIt) {
  const std::string path = GetParam().make(dir_);
  try {
    readPaletteFile(path);
    FAIL() << "read";
  } catch (const PaletteFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot import " + fs::path(path).filename().string() + ": " + GetParam().why);
  }
}

TEST_P(NotARegularFile, ExportRefusesIt) {
  const std::string path = GetParam().make(dir_);
  try {
    writePaletteFile(path, Format::Jasc, kColours, "x");
    FAIL() << "written";
  } catch (const PaletteFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot export " + path + ": " + GetParam().why);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotARegularFile,
    ::testing::Values(KindCase{"Directory",
                               [](const fs::path& dir) {
                                 fs::create_directory(dir / "folder.pal");
                                 return (dir / "folder.pal").string();
                               },
                               "it is a directory"},
                      KindCase{"Fifo",
                               [](const fs::path& dir) {
                                 // A plain open of a FIFO waits until the other end is opened too.
                                 // Nothing opens the other end here, so a reader or writer that
                                 // waited for it would hang the test.
                                 const auto path = (dir / "pipe.pal").string();
                                 EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                 return path;
                               },
                               "it is a FIFO"},
                      // Opened by nobody: the system refuses the open itself.
                      KindCase{"Socket",
                               [](const fs::path& dir) {
                                 EXPECT_TRUE(test_support::makeSocket(dir / "socket.pal"));
                                 return (dir / "socket.pal").string();
                               },
                               "it is a socket"},
                      // Nothing is written: the device is refused before any change.
                      KindCase{"Device", [](const fs::path&) { return std::string("/dev/null"); },
                               "it is a device"}),
    [](const auto& info) { return info.param.name; });

// Reading follows a symbolic link to its file; writing through one is refused.
TEST_F(PaletteFiles, ExportRefusesASymbolicLinkAndLeavesItsTarget) {
  const std::string target = makeTarget(dir_);
  const Bytes before = test::readFileBytes(target);
  fs::create_symlink(target, file("link.pal"));
  // Reading first proves that the link works, so the refusal that follows is about writing through
  // it and not about a broken link.
  EXPECT_EQ(readPaletteFile(file("link.pal").string()).colours, (std::vector<Rgb>{{1, 2, 3}}));
  try {
    writePaletteFile(file("link.pal").string(), Format::Jasc, kColours, "x");
    FAIL() << "written";
  } catch (const PaletteFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot export " + file("link.pal").string() + ": it is a symbolic link");
    // ELOOP is also what open gives for a symbolic link under O_NOFOLLOW. The message puts the
    // reason in words, not in the system's text for that code.
    EXPECT_EQ(e.code(), ELOOP);
  }
  EXPECT_EQ(test::readFileBytes(target), before);
}

TEST_F(PaletteFiles, ImportOfAMissingFileNamesTheSystemError) {
  try {
    readPaletteFile(file("missing.pal").string());
    FAIL() << "read";
  } catch (const PaletteFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string("Cannot import missing.pal: ") + std::strerror(ENOENT));
    EXPECT_EQ(e.code(), ENOENT);
  }
}

// The missing folder isn't created. Unlike the disk faults, the message names no step and doesn't
// speak of an old file, as there is none.
TEST_F(PaletteFiles, ExportIntoAMissingFolderNamesTheSystemError) {
  const auto path = file("nowhere/team.gpl").string();
  try {
    writePaletteFile(path, Format::Gpl, kColours, "x");
    FAIL() << "written";
  } catch (const PaletteFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot export " + path + ": " + std::strerror(ENOENT));
    EXPECT_EQ(e.code(), ENOENT);
  }
}

TEST(FormatNames, NamesAndExtensions) {
  for (const Format f : {Format::Jasc, Format::Riff, Format::Gpl, Format::Act, Format::Hex,
                         Format::PaintNet, Format::Bmp, Format::Png}) {
    // The name and the lookup must be inverses for all eight formats, the read-only BMP and PNG
    // included.
    EXPECT_EQ(formatFromName(formatName(f)), f) << formatName(f);
    EXPECT_EQ(writable(f), f != Format::Bmp && f != Format::Png) << formatName(f);
  }
  EXPECT_EQ(formatFromName("PaintNet"), Format::PaintNet);
  // An ending isn't a format name: pal could mean JASC or RIFF.
  EXPECT_EQ(formatFromName("pal"), std::nullopt);
  // Only the last part of the path counts, so the folder's .gpl is passed over, and case is
  // ignored. A bare .pal gives JASC, though RIFF files use that ending as well.
  EXPECT_EQ(formatFromExtension("dir.gpl/Team.PAL"), Format::Jasc);
  EXPECT_EQ(formatFromExtension("x.txt"), Format::PaintNet);
  EXPECT_EQ(formatFromExtension("x.Png"), Format::Png);
  // Only the last ending counts, here the unknown .bak. The next line has no dot, so its gpl is a
  // file name and not an ending.
  EXPECT_EQ(formatFromExtension("x.gpl.bak"), std::nullopt);
  EXPECT_EQ(formatFromExtension("gpl"), std::nullopt);
}

}  // namespace
}  // namespace palettefile
