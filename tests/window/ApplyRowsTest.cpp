// Edit > Apply rows to sheets: the open sheet's rows into the Sheets dock's sheets, off the
// window's thread with a progress dialog; a cancel; the whole operation one row of the open
// sheet's History, whose Revert undoes it in every sheet that still holds its step and names the
// one another program changed.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <filesystem>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "WindowTestSupport.h"
#include "sheet/SheetLayout.h"
#include "window/ApplyRowsDialog.h"
#include "window/SheetsDock.h"

namespace window_test {
namespace {

constexpr int kSheets = 6;

class ApplyRowsTest : public OpenFormTest {
 protected:
  void SetUp() override {
    OpenFormTest::SetUp();
    if (HasFatalFailure()) return;
    folder_ = path("mod");
    std::filesystem::create_directories(folder_);
    for (int i = 0; i < kSheets; ++i) {
      std::vector<std::uint8_t> bytes = fixtureSheet();
      // Every entry's colour of its own, unlike the open sheet's.
      for (std::size_t e = 0; e < sheet::kPaletteEntries; ++e)
        bytes[sheet::entryOffset(static_cast<std::uint8_t>(e))] ^= static_cast<std::uint8_t>(8 + i);
      targets_.push_back(folder_ + "/s" + std::to_string(i) + ".bmp");
      originals_.push_back(bytes);
      writeBytes(targets_.back(), bytes);
    }
    form->setFolderChooser([this] { return std::optional(folder_); });
    control<QAction>("Openfolder1")->trigger();
    ASSERT_TRUE(waitFor([&] {
      return !form->sheetsDock()->busy() && form->sheetsDock()->entries().size() == kSheets;
    }));
  }

  // The dock's thumbnails of these sheets go with them: the cache is the test program's, shared
  // with the dock's own tests, which count what is in it.
  void TearDown() override {
    QDir(window::SheetsDock::cacheFolder()).removeRecursively();
    OpenFormTest::TearDown();
  }

  // What applying rows 0-7 of the open sheet leaves in `bytes`.
  std::vector<std::uint8_t> withSpriteRows(std::vector<std::uint8_t> bytes) const {
    const std::vector<std::uint8_t> source = sheet();
    for (std::size_t e = 0; e < 128; ++e) {
      const std::size_t at = sheet::entryOffset(static_cast<std::uint8_t>(e));
      std::copy(source.begin() + static_cast<std::ptrdiff_t>(at),
                source.begin() + static_cast<std::ptrdiff_t>(at + 3),
                bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return bytes;
  }

  // Edit > Apply rows to sheets with all sprite rows and all the dock's sheets; `onProgress`
  // answers the progress dialog, which closes itself when the work ends.
  void applyToAll(const std::function<void(QProgressDialog*)>& onProgress) {
    modals.expect([](QWidget* modal) {
      auto* dialog = qobject_cast<window::ApplyRowsDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QRadioButton*>("AllSpriteRows")->setChecked(true);
      dialog->findChild<QRadioButton*>("AllSheets")->setChecked(true);
      dialog->accept();
    });
    modals.expect([onProgress](QWidget* modal) {
      auto* progress = qobject_cast<QProgressDialog*>(modal);
      ASSERT_NE(progress, nullptr);
      onProgress(progress);
      EXPECT_TRUE(waitFor([&] { return !progress->isVisible(); }));
    });
    control<QAction>("Applyrowstosheets1")->trigger();
    ASSERT_TRUE(waitFor([&] {
      return status().startsWith("Applied") || status().startsWith("Cancelled");
    })) << status().toStdString();
  }

  QString status() const { return form->statusBar()->currentMessage(); }
  std::vector<std::string> historyRows() const { return form->editor().historyView().rows; }

  std::string folder_;
  std::vector<std::string> targets_;
  std::vector<std::vector<std::uint8_t>> originals_;
};

TEST_F(ApplyRowsTest, EverySheetOfTheFolderTakesTheRowsAndTheHistoryOneRow) {
  const std::vector<std::uint8_t> open = sheet();
  applyToAll([](QProgressDialog*) {});

  EXPECT_EQ(status(), QStringLiteral("Applied rows 0\u20137 to 6 of 6 sheets"));
  for (int i = 0; i < kSheets; ++i)
    EXPECT_EQ(readBytes(targets_[i]), withSpriteRows(originals_[i])) << targets_[i];
  EXPECT_EQ(sheet(), open);
  EXPECT_EQ(historyRows(),
            (std::vector<std::string>{"Opened sheet.bmp", "Apply rows 0\u20137 to 6 sheets"}));
  EXPECT_TRUE(control<QAction>("Undo1")->isEnabled());
}

TEST_F(ApplyRowsTest, ACancelSaysHowManyWereDoneAndLeavesTheOthersUntouched) {
  applyToAll([](QProgressDialog* progress) { progress->cancel(); });

  int applied = 0;
  for (int i = 0; i < kSheets; ++i) {
    const std::vector<std::uint8_t> bytes = readBytes(targets_[i]);
    const bool whole = bytes == withSpriteRows(originals_[i]);
    EXPECT_TRUE(whole || bytes == originals_[i]) << targets_[i] << " is half applied";
    applied += whole;
  }
  // The cancel may come after the last sheet: then every sheet is done, and the status says so.
  const QString said = status().startsWith("Cancelled")
                           ? QStringLiteral("Cancelled: rows 0\u20137 applied to %1 of 6 sheets")
                           : QStringLiteral("Applied rows 0\u20137 to %1 of 6 sheets");
  EXPECT_EQ(status(), said.arg(applied));
  EXPECT_EQ(historyRows().size(), applied > 0 ? 2u : 1u);
}

TEST_F(ApplyRowsTest, RevertUndoesTheGroupWhereItsStepsStandAndNamesTheSheetChangedElsewhere) {
  applyToAll([](QProgressDialog*) {});
  ASSERT_EQ(historyRows().size(), 2u);
  std::vector<std::uint8_t> elsewhere = readBytes(targets_[2]);
  elsewhere[sheet::kPixelOffset + 40] ^= 0x11;
  writeBytes(targets_[2], elsewhere);

  control<QPushButton>("Button3")->click();

  EXPECT_EQ(status(), QStringLiteral("Undid Apply rows 0\u20137 to 6 sheets in 5 of 6 sheets; "
                                     "skipped: s2.bmp (changed since by another program)"));
  for (int i = 0; i < kSheets; ++i)
    EXPECT_EQ(readBytes(targets_[i]), i == 2 ? elsewhere : originals_[i]) << targets_[i];
  EXPECT_EQ(form->editor().historyView().current, 0u);
}

}  // namespace
}  // namespace window_test
