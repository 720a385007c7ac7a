// The file cycles on real files: what each reads, what an edit writes back, and that a failure at
// any step leaves the sheet intact.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "sheet/SheetError.h"
#include "sheet/SheetFile.h"

namespace sheet {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::makeSheetImage;
using test::sameFileBytes;

constexpr std::uint8_t kSentinel = 0xA5;

// Every byte from the palette on is inverted; the header stays, so the result is still a sheet.
void invertPaletteAndPixels(SheetBuffer& buffer) {
  for (std::int32_t p = kPaletteOffset; p < buffer.bytesRead; ++p) buffer[p] ^= 0xFF;
}

Bytes inverted(Bytes image, std::size_t end) {
  for (std::size_t p = kPaletteOffset; p < end; ++p) image[p] ^= 0xFF;
  return image;
}

using FileCycles = test::TempDirTest;

TEST_F(FileCycles, HeaderReadStopsAtThePalette) {
  const Bytes image = makeSheetImage();
  const auto path = writeSheet("a.bmp", image);
  SheetBuffer buffer;
  std::fill(buffer.bytes.begin(), buffer.bytes.end(), kSentinel);
  SheetFile sheet(buffer);
  sheet.readHeader(path);
  EXPECT_EQ(buffer.bytesRead, 1078);
  EXPECT_TRUE(test::sameBytes(image.data(), buffer.data(), 0, kHeaderReadSize));
  EXPECT_EQ(buffer[kHeaderReadSize], kSentinel) << "read past the palette";
}

TEST_F(FileCycles, WholeReadStopsAtTheSheetSize) {
  Bytes image = makeSheetImage(kSheetSize + 3000);
  const auto path = writeSheet("a.bmp", image);
  SheetBuffer buffer;
  std::fill(buffer.bytes.begin(), buffer.bytes.end(), kSentinel);
  SheetFile sheet(buffer);
  sheet.readWhole(path);
  EXPECT_EQ(buffer.bytesRead, 126006);
  EXPECT_TRUE(test::sameBytes(image.data(), buffer.data(), 0, kSheetSize));
  EXPECT_EQ(buffer[kSheetSize], kSentinel) << "read past the sheet";
}

// A read lands in memory that begins on a page, as the file's cached pages do: a buffer a few bytes
// past one makes every whole read several times slower on some processors. Buffers made one after
// another, while the others live, each begin on their own page.
TEST(SheetBufferMemory, EveryBufferBeginsOnAPage) {
  std::vector<std::unique_ptr<SheetBuffer>> buffers;
  for (int i = 0; i < 4; ++i) {
    buffers.push_back(std::make_unique<SheetBuffer>());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffers.back()->data()) % 4096, 0u)
        << "buffer " << i;
  }
  SheetBuffer copied = *buffers.front();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copied.data()) % 4096, 0u) << "a copy";
}

struct LengthCase {
  std::string name;
  std::size_t length;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class EditCycle : public test::TempDirTest, public ::testing::WithParamInterface<LengthCase> {};

// The edit writes the sheet's bytes back over the same file: its length, anything stored after
// the sheet, and the file itself (inode, hard links) all stay.
TEST_P(EditCycle, WritesBackInPlaceKeepingLengthAndTail) {
  const Bytes image = makeSheetImage(GetParam().length);
  const auto path = writeSheet("a.bmp", image);
  const auto link = file("link.bmp");
  fs::create_hard_link(path, link);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  SheetBuffer buffer;
  SheetFile sheet(buffer);
  sheet.beginEdit(path);
  EXPECT_TRUE(sheet.editing());
  EXPECT_EQ(buffer.bytesRead, 126006);
  invertPaletteAndPixels(buffer);
  sheet.commitEdit();
  EXPECT_FALSE(sheet.editing());

  const Bytes expected = inverted(image, kSheetSize);
  EXPECT_TRUE(sameFileBytes(expected, test::readFileBytes(path)));
  EXPECT_TRUE(sameFileBytes(expected, test::readFileBytes(link))) << "through the hard link";
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  sheet.edit(path, invertPaletteAndPixels);
  EXPECT_TRUE(sameFileBytes(image, test::readFileBytes(path))) << "after inverting back";
}

INSTANTIATE_TEST_SUITE_P(Lengths, EditCycle,
                         ::testing::Values(LengthCase{"ExactSheet", kSheetSize},
                                           LengthCase{"OneByteLonger", kSheetSize + 1},
                                           LengthCase{"LongerThanTheBuffer",
                                                      kBufferCapacity + 4096}),
                         [](const auto& info) { return info.param.name; });

TEST_F(FileCycles, AThrowingChangeLeavesTheFileUntouched) {
  const Bytes image = makeSheetImage();
  const auto path = writeSheet("a.bmp", image);
  SheetBuffer buffer;
  SheetFile sheet(buffer);
  EXPECT_THROW(sheet.edit(path,
                          [](SheetBuffer& b) {
                            invertPaletteAndPixels(b);
                            throw std::runtime_error("change failed");
                          }),
               std::runtime_error);
  EXPECT_FALSE(sheet.editing());
  EXPECT_TRUE(sameFileBytes(image, test::readFileBytes(path)));

  sheet.edit(path, invertPaletteAndPixels);  // the abandoned edit left nothing behind
  EXPECT_TRUE(sameFileBytes(inverted(image, kSheetSize), test::readFileBytes(path)));
}

TEST_F(FileCycles, WriteNewCreatesOrTruncates) {
  const Bytes image = makeSheetImage();
  const auto created = file("new.bmp");
  SheetFile::writeNew(created, image.data(), image.size());
  EXPECT_TRUE(sameFileBytes(image, test::readFileBytes(created)));

  const auto existing = writeSheet("old.bmp", Bytes(kBufferCapacity + 100, 0x11));
  SheetFile::writeNew(existing, image.data(), 5000);
  EXPECT_TRUE(
      sameFileBytes(Bytes(image.begin(), image.begin() + 5000), test::readFileBytes(existing)));

  try {
    SheetFile::writeNew(file("no-such-folder") / "x.bmp", image.data(), image.size());
    ADD_FAILURE() << "writeNew into a missing folder succeeded";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), ENOENT) << e.what();
  }
}

// The four ways a path is opened, so every one is held to the same rules.
struct Operation {
  std::string name;
  std::function<void(SheetFile&, const std::string&)> run;
};

const std::vector<Operation>& openingOperations() {
  static const std::vector<Operation> operations = {
      {"readHeader", [](SheetFile& f, const std::string& p) { f.readHeader(p); }},
      {"readWhole", [](SheetFile& f, const std::string& p) { f.readWhole(p); }},
      {"beginEdit", [](SheetFile& f, const std::string& p) { f.beginEdit(p); }},
      {"edit", [](SheetFile& f, const std::string& p) { f.edit(p, invertPaletteAndPixels); }},
      {"checkSheetFile", [](SheetFile&, const std::string& p) { SheetFile::checkSheetFile(p); }},
  };
  return operations;
}

TEST_F(FileCycles, AMissingFileIsAnErrorAndStaysMissing) {
  const auto path = file("missing.bmp");
  for (const auto& op : openingOperations()) {
    SCOPED_TRACE(op.name);
    SheetBuffer buffer;
    SheetFile sheet(buffer);
    try {
      op.run(sheet, path);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code(), ENOENT);
      EXPECT_EQ(e.path(), path.string());
      EXPECT_NE(e.operation().find("open"), std::string::npos) << e.operation();
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(sheet.editing());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << "a file was created";
  }
}

struct KindCase {
  std::string name;
  // Makes the path under test inside `dir` and returns it.
  std::function<std::string(const fs::path& dir)> make;
  // How the error names it.
  std::string kind;
  // Another program holds a lock on it while the cycles try it: /dev/null is shared with the rest
  // of the machine and is not locked here.
  bool locked;
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class NotARegularFile : public test::TempDirTest, public ::testing::WithParamInterface<KindCase> {};

// Run in a child with a watchdog: an open or read that blocks on a FIFO would otherwise hang the
// whole test run instead of failing. Whatever else stands in the way (another program's lock,
// an open the kernel refuses), the error says what the path is.
TEST_P(NotARegularFile, IsRefusedAtOnceNamingItsKind) {
  const std::string path = GetParam().make(dir_);
  ASSERT_FALSE(path.empty());
  struct stat before {};
  ASSERT_EQ(lstat(path.c_str(), &before), 0);
  const int holder = GetParam().locked ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  if (GetParam().locked) {
    ASSERT_GE(holder, 0) << std::strerror(errno);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  }
  for (const auto& op : openingOperations()) {
    SCOPED_TRACE(op.name);
    const auto start = std::chrono::steady_clock::now();
    const test::ChildReport report = test::runInChild([&]() -> std::string {
      SheetBuffer buffer;
      SheetFile sheet(buffer);
      try {
        op.run(sheet, path);
        return "no error";
      } catch (const FileError& e) {
        if (e.path() != path) return "FileError naming " + e.path();
        return e.what();
      } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
      }
    });
    EXPECT_TRUE(report.exitedNormally) << "the call blocked or crashed: " << report.text;
    EXPECT_EQ(report.text,
              "Cannot open " + path + " for " +
                  (op.name == "beginEdit" || op.name == "edit" ? "writing" : "reading") +
                  ": it is " + GetParam().kind);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLockWait) << "waited for the lock";
  }
  if (holder >= 0) ::close(holder);
  struct stat after {};
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotARegularFile,
    ::testing::Values(KindCase{"Directory",
                               [](const fs::path& dir) {
                                 fs::create_directory(dir / "folder.bmp");
                                 return (dir / "folder.bmp").string();
                               },
                               "a directory", true},
                      KindCase{"Fifo",
                               [](const fs::path& dir) {
                                 const auto p = dir / "pipe.bmp";
                                 return mkfifo(p.c_str(), 0666) == 0 ? p.string() : std::string();
                               },
                               "a FIFO", true},
                      // The kernel refuses to open a socket at all (ENXIO).
                      KindCase{"Socket",
                               [](const fs::path& dir) {
                                 const auto p = dir / "socket.bmp";
                                 return test_support::makeSocket(p) ? p.string() : std::string();
                               },
                               "a socket", false},
                      KindCase{"Device", [](const fs::path&) { return std::string("/dev/null"); },
                               "a device", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(FileCycles, AFileThatCannotBeWrittenIsRefusedAtBegin) {
  const Bytes image = makeSheetImage();
  const auto path = writeSheet("a.bmp", image);
  if (const std::string why = makeUnwritable(path); !why.empty()) {
    GTEST_SKIP() << "no way to make a file unwritable here: " << why;
  }
  SheetBuffer buffer;
  SheetFile sheet(buffer);
  bool changed = false;
  try {
    sheet.edit(path, [&](SheetBuffer&) { changed = true; });
    ADD_FAILURE() << "the edit went through";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), path.string());
    EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(changed) << "the change ran although the file could not be written";
  EXPECT_FALSE(sheet.editing());
  EXPECT_TRUE(sameFileBytes(image, test::readFileBytes(path)));

  // Reading needs no write access.
  EXPECT_NO_THROW(SheetFile::checkSheetFile(path));
  EXPECT_NO_THROW(sheet.readHeader(path));
  EXPECT_NO_THROW(sheet.readWhole(path));
}

// A write cut short by the file size limit: the error is reported, and because the file was never
// truncated it keeps its full length with every byte either old or new, so it is still a sheet.
TEST_F(FileCycles, AWriteThatFailsMidwayLeavesAFullSheet) {
  const Bytes image = makeSheetImage();
  const auto path = writeSheet("a.bmp", image);
  constexpr rlim_t kLimit = 65536;
  static_assert(kLimit < kSheetSize);

  const test::ChildReport report = test::runInChild([&]() -> std::string {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return "skip: getrlimit failed";
    limit.rlim_cur = kLimit;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "skip: setrlimit failed";
    SheetBuffer buffer;
    SheetFile sheet(buffer);
    try {
      sheet.edit(path, invertPaletteAndPixels);
      return "no error";
    } catch (const FileError& e) {
      if (sheet.editing()) return "FileError but the edit is still open";
      return "FileError";
    }
  });
  if (report.text.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.text;
  ASSERT_TRUE(report.exitedNormally) << report.text;
  EXPECT_EQ(report.text, "FileError");

  const Bytes after = test::readFileBytes(path);
  ASSERT_EQ(after.size(), kSheetSize);
  const Bytes wanted = inverted(image, kSheetSize);
  std::size_t newBytes = 0;
  for (std::size_t p = 0; p < kSheetSize; ++p) {
    if (after[p] == wanted[p]) {
      ++newBytes;
    } else {
      ASSERT_EQ(after[p], image[p]) << "offset " << p << " is neither its old nor its new value";
    }
  }
  EXPECT_GT(newBytes, kPaletteOffset) << "nothing was written before the limit";
  EXPECT_LT(newBytes, kSheetSize) << "the whole sheet was written despite the limit";
  EXPECT_NO_THROW(SheetFile::checkSheetFile(path));
}

}  // namespace
}  // namespace sheet
