// The Sheets dock: a folder of sheets, and the files in it that are not sheets.

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "FormFixture.h"
#include "PictureWriters.h"
#include "WindowTestSupport.h"
#include "document/ContentHash.h"
#include "sheet/SheetLayout.h"
#include "window/SheetsDock.h"

namespace window_test {
namespace {

class SheetsDockTest : public OpenFormTest {
 protected:
  void SetUp() override {
    OpenFormTest::SetUp();
    if (HasFatalFailure()) return;
    // The cache is the test binary's, shared by its tests: each starts with none.
    QDir(window::SheetsDock::cacheFolder()).removeRecursively();
    folder_ = path("mod");
    std::filesystem::create_directories(folder_ + "/units/knight");
    other_ = fixtureSheet();
    // An entry the half-size thumbnail shows: the fixture's top image row is palette row 7, and
    // every other column is shown.
    other_[sheet::entryOffset(7 * 16 + 4)] ^= 0xF8;
    writeBytes(folder_ + "/a.bmp", fixtureSheet());
    writeBytes(folder_ + "/units/knight/walk.bmp", other_);
    writeBytes(folder_ + "/readme.txt", {'h', 'i'});
    test_support::BmpOptions gimp;
    gimp.headerSize = 124;
    writeBytes(folder_ + "/units/gimp.bmp",
               test_support::bmpOf(test_support::patternPicture(256), gimp));
    // A link back up the tree: no loop, and no sheet seen twice.
    std::filesystem::create_directory_symlink("..", folder_ + "/units/up");
    form->setFolderChooser([this] { return std::optional(folder_); });
  }

  window::SheetsDock* dock() { return form->sheetsDock(); }
  QString name(const char* relative) const {
    return QString::fromStdString(folder_ + "/" + relative);
  }
  const window::SheetEntry& entry(const char* relative) {
    return dock()->entries().at(name(relative));
  }
  static QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  void openTheFolder() {
    control<QAction>("Openfolder1")->trigger();
    ASSERT_TRUE(waitFor([&] { return !dock()->busy() && dock()->entries().size() == 4; }))
        << dock()->entries().size() << " entries";
  }

  // The file the cache keeps the thumbnail of a sheet holding `bytes` in.
  static QString keptFile(const std::vector<std::uint8_t>& bytes) {
    return QDir(window::SheetsDock::cacheFolder())
        .filePath(QStringLiteral("%1.png").arg(document::contentHash(bytes.data(), bytes.size()),
                                               16, 16, QLatin1Char('0')));
  }
  static QByteArray kept(const std::vector<std::uint8_t>& bytes) {
    QFile file(keptFile(bytes));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The fixture on its own palette with a pixel the half-size thumbnail shows changed: the top
  // row's first.
  static std::vector<std::uint8_t> repaintedSheet() {
    std::vector<std::uint8_t> bytes = fixtureSheet();
    bytes[sheet::storedRowOffset(sheet::storedRowOfImageRow(0))] ^= 0x0F;
    return bytes;
  }

  std::string folder_;
  std::vector<std::uint8_t> other_;
};

TEST_F(SheetsDockTest, ShowsEverySheetAndSaysWhyTheOthersAreNot) {
  openTheFolder();
  EXPECT_TRUE(dock()->isVisible());
  EXPECT_EQ(entry("a.bmp").thumbnail, window::SheetsDock::thumbnailOf(bytesOf(fixtureSheet())));
  EXPECT_EQ(entry("units/knight/walk.bmp").thumbnail,
            window::SheetsDock::thumbnailOf(bytesOf(other_)));
  EXPECT_TRUE(entry("a.bmp").refusal.isEmpty());
  EXPECT_TRUE(entry("readme.txt").refusal.contains("not a sheet"))
      << entry("readme.txt").refusal.toStdString();
  EXPECT_FALSE(entry("readme.txt").convertible);
  EXPECT_TRUE(entry("units/gimp.bmp").refusal.contains("124 bytes"));
  EXPECT_TRUE(entry("units/gimp.bmp").convertible);
  // The thumbnails are kept by content: two sheets, two pictures.
  EXPECT_EQ(QDir(window::SheetsDock::cacheFolder()).entryList(QDir::Files).size(), 2);
}

TEST_F(SheetsDockTest, ThumbnailFollowsAChangeByAnotherProgramAndADoubleClickOpens) {
  openTheFolder();
  writeBytes(folder_ + "/a.bmp", other_);
  EXPECT_TRUE(waitFor([&] {
    return entry("a.bmp").thumbnail == window::SheetsDock::thumbnailOf(bytesOf(other_));
  })) << "the thumbnail was not drawn again";

  auto* list = control<QListWidget>("SheetsList");
  QListWidgetItem* walk = nullptr;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toString() == name("units/knight/walk.bmp"))
      walk = list->item(i);
  ASSERT_NE(walk, nullptr);
  emit list->itemDoubleClicked(walk);
  EXPECT_EQ(form->editor().currentPath(), folder_ + "/units/knight/walk.bmp");
  EXPECT_TRUE(walk->font().bold()) << "the open sheet is not marked";
}

TEST_F(SheetsDockTest, KeptThumbnailsAreReusedAndOnlyAChangedSheetIsDrawnAgain) {
  openTheFolder();
  EXPECT_EQ(dock()->decodedCount(), 2) << "the two sheets, not the other files";
  openTheFolder();
  EXPECT_EQ(dock()->decodedCount(), 2) << "a folder seen before was drawn again";
  EXPECT_EQ(entry("a.bmp").thumbnail, window::SheetsDock::thumbnailOf(bytesOf(fixtureSheet())));

  const std::vector<std::uint8_t> third = repaintedSheet();
  writeBytes(folder_ + "/a.bmp", third);
  ASSERT_TRUE(waitFor([&] {
    return !dock()->busy() &&
           entry("a.bmp").thumbnail == window::SheetsDock::thumbnailOf(bytesOf(third));
  })) << "the changed sheet was not drawn again";
  EXPECT_EQ(dock()->decodedCount(), 3);
  openTheFolder();
  EXPECT_EQ(dock()->decodedCount(), 3);
  EXPECT_EQ(entry("units/knight/walk.bmp").thumbnail,
            window::SheetsDock::thumbnailOf(bytesOf(other_)));
}

// A kept thumbnail is trusted only when it is the one drawn from that sheet: anything else in its
// place is drawn again and kept anew, never shown.
TEST_F(SheetsDockTest, AKeptThumbnailThatIsNotTheSheetsIsDrawnAgain) {
  // Another sheet on the same palette, as a mod's sheets mostly are, seen in another folder.
  const std::string elsewhere = path("elsewhere");
  std::filesystem::create_directory(elsewhere);
  writeBytes(elsewhere + "/b.bmp", repaintedSheet());
  form->setFolderChooser([elsewhere] { return std::optional(elsewhere); });
  control<QAction>("Openfolder1")->trigger();
  ASSERT_TRUE(waitFor([&] { return !dock()->busy() && dock()->entries().size() == 1; }));
  form->setFolderChooser([this] { return std::optional(folder_); });
  openTheFolder();
  const QByteArray whole = kept(fixtureSheet());
  ASSERT_FALSE(whole.isEmpty() || kept(other_).isEmpty() || kept(repaintedSheet()).isEmpty());
  // The sheet's own thumbnail, as kept, with one colour or one pixel changed after.
  QImage recoloured = QImage::fromData(whole);
  recoloured.setColor(recoloured.pixelIndex(0, 0), qRgb(1, 2, 3));
  QImage repainted = QImage::fromData(whole);
  repainted.setPixel(0, 0, (repainted.pixelIndex(0, 0) + 1) % 256);
  const auto png = [](const QImage& picture) {
    QByteArray bytes;
    QBuffer into(&bytes);
    into.open(QIODevice::WriteOnly);
    picture.save(&into, "PNG");
    return bytes;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"garbage", QByteArray(whole.size(), 'x')},
      {"cut short", whole.left(whole.size() / 2)},
      {"empty", QByteArray()},
      {"another sheet's, on another palette", kept(other_)},
      {"another sheet's, on the same palette", kept(repaintedSheet())},
      {"its own, one colour changed", png(recoloured)},
      {"its own, one pixel changed", png(repainted)},
  };
  int decoded = dock()->decodedCount();
  for (const auto& stale : cases) {
    SCOPED_TRACE(stale.what);
    QFile file(keptFile(fixtureSheet()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(stale.bytes);
    file.close();
    openTheFolder();
    EXPECT_EQ(entry("a.bmp").thumbnail, window::SheetsDock::thumbnailOf(bytesOf(fixtureSheet())));
    EXPECT_EQ(dock()->decodedCount(), ++decoded) << "not drawn again, or walk.bmp drawn too";
    EXPECT_EQ(kept(fixtureSheet()), whole) << "not kept anew";
  }
}

TEST_F(SheetsDockTest, LooksFourFoldersDownAndNoFurther) {
  const std::string deep = path("deep");
  std::filesystem::create_directories(deep + "/1/2/3/4/5");
  writeBytes(deep + "/1/2/3/4/four.bmp", fixtureSheet());
  writeBytes(deep + "/1/2/3/4/5/five.bmp", fixtureSheet());
  // A link to its own folder: followed, it would never end.
  std::filesystem::create_directory_symlink(".", deep + "/1/2/loop");
  form->setFolderChooser([deep] { return std::optional(deep); });
  control<QAction>("Openfolder1")->trigger();
  ASSERT_TRUE(waitFor([&] { return !dock()->busy() && !dock()->entries().empty(); }));
  ASSERT_EQ(dock()->entries().size(), 1u);
  EXPECT_EQ(dock()->entries().begin()->first, QString::fromStdString(deep + "/1/2/3/4/four.bmp"));
}

}  // namespace
}  // namespace window_test
