// Sheets made from the pictures other tools write: File > Make a sheet from picture, and the
// offer when an open refuses such a picture.

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>

#include "FormFixture.h"
#include "PeerPictures.h"
#include "PictureWriters.h"
#include "WindowTestSupport.h"
#include "sheet/SheetLayout.h"

namespace window_test {
namespace {

using test_support::BmpOptions;
using test_support::patternPicture;

class MakeSheetWindowTest : public OpenFormTest {
 protected:
  void SetUp() override {
    OpenFormTest::SetUp();
    if (HasFatalFailure()) return;
    form->setPictureChooser([this](bool save, const std::string& suggested) {
      (save ? offered : startedIn).push_back(suggested);
      return save ? target : picture;
    });
  }

  // What the sheet made from `indices` holds in its palette: the picture's, black after it.
  void expectMadeFrom(const test_support::IndexedPicture& made, const std::string& sheetPath) {
    const std::vector<std::uint8_t> bytes = readBytes(sheetPath);
    ASSERT_EQ(bytes.size(), sheet::kSheetSize);
    for (std::size_t i = 0; i < made.palette.size(); ++i) {
      const std::size_t at = sheet::entryOffset(static_cast<std::uint8_t>(i));
      EXPECT_EQ(bytes[at + 2], made.palette[i][0]) << "entry " << i;
      EXPECT_EQ(bytes[at + 1], made.palette[i][1]) << "entry " << i;
      EXPECT_EQ(bytes[at], made.palette[i][2]) << "entry " << i;
    }
    EXPECT_EQ(form->editor().currentPath(), sheetPath);
    auto* history = control<QListWidget>("ListBox1");
    ASSERT_GT(history->count(), 0);
    EXPECT_TRUE(history->item(0)->text().startsWith("Made from"))
        << history->item(0)->text().toStdString();
  }

  std::optional<std::string> picture;
  std::optional<std::string> target;
  std::vector<std::string> startedIn;
  std::vector<std::string> offered;
};

TEST_F(MakeSheetWindowTest, FileMenuMakesASheetOfAPictureAndOpensIt) {
  const test_support::IndexedPicture made = patternPicture(16);
  BmpOptions sixteen;
  sixteen.coloursUsed = 16;
  picture = path("gimp.bmp");
  writeBytes(*picture, test_support::bmpOf(made, sixteen));
  target = path("made.bmp");

  control<QAction>("Makesheet1")->trigger();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], path("gimp sheet.bmp")) << "a BMP picture's own name is never offered";
  expectMadeFrom(made, *target);
  EXPECT_EQ(readBytes(*picture), test_support::bmpOf(made, sixteen)) << "the picture changed";
  EXPECT_TRUE(modals.closed().empty());
}

// ImageMagick's BMP (RLE8, a version 5 header) and Pillow's PNG, each as its writer made it, into
// sheets one after the other: each the picture as Pillow reads it, its notes in the status bar.
TEST_F(MakeSheetWindowTest, FileMenuMakesSheetsOfImageMagickAndPillowFiles) {
  writeBytes(path("source.png"), test_support::pngOf(patternPicture(16)));
  const std::filesystem::path folder = std::filesystem::path(path("source.png")).parent_path();
  cli_test::imageMagick({"source.png", "-compress", "RLE", "BMP:magick.bmp"}, folder);
  cli_test::pillowSave(path("source.png"), path("pillow.png"), "PNG", {0, 255});

  for (const char* name : {"magick.bmp", "pillow.png"}) {
    SCOPED_TRACE(name);
    picture = path(name);
    target = *picture + " sheet.bmp";
    control<QAction>("Makesheet1")->trigger();
    const test_support::IndexedPicture read = cli_test::pillowDecode(*picture);
    expectMadeFrom(read, *target);
    const std::vector<std::uint8_t> sheet = readBytes(*target);
    std::size_t differ = 0;
    for (std::size_t y = 0; y < sheet::kStoredRows; ++y)
      for (std::size_t x = 0; x < sheet::kRowStride; ++x)
        differ += sheet.at(sheet::storedRowOffset(sheet::storedRowOfImageRow(y)) + x) !=
                  read.indices.at(y * sheet::kRowStride + x);
    EXPECT_EQ(differ, 0u) << "pixels unlike Pillow's reading";
  }
  const QString status = form->statusBar()->currentMessage();
  EXPECT_TRUE(status.contains("its transparency (tRNS) was dropped")) << status.toStdString();
  EXPECT_TRUE(modals.closed().empty());
}

// GIMP's default export has a 124-byte header: the open refuses it, says why, and offers to
// make a sheet of it; declined, nothing else happens.
TEST_F(MakeSheetWindowTest, RefusedOpenOffersToMakeASheet) {
  const test_support::IndexedPicture made = patternPicture(256);
  BmpOptions gimp;
  gimp.headerSize = 124;
  const std::string exported = path("exported.bmp");
  writeBytes(exported, test_support::bmpOf(made, gimp));
  target = path("exported sheet.bmp");
  answer = exported;

  QString said;
  modals.expect([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    said = box->text();
    box->findChild<QPushButton*>("MakeSheetButton")->click();
  });
  control<QAction>("Open1")->trigger();
  EXPECT_FALSE(modals.pending());
  EXPECT_TRUE(said.contains("its BMP header is 124 bytes (GIMP's default export)"))
      << said.toStdString();
  expectMadeFrom(made, *target);

  // Declined: the sheet open so far stays, and no second box repeats the refusal.
  modals.expect([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->reject(); });
  target.reset();
  control<QAction>("Open1")->trigger();
  EXPECT_FALSE(modals.pending());
  EXPECT_EQ(form->editor().currentPath(), path("exported sheet.bmp"));
  EXPECT_TRUE(modals.closed().empty()) << "a box nobody expected came up";
}

}  // namespace
}  // namespace window_test
