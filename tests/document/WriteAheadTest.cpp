// A sheet write that fails in the middle: the bytes it reached go back at once when the disk lets
// them, and the change's record is taken back; when it does not, the record stays and the next
// look at the journal (this document's or the next one's) puts the sheet back from it. Either
// way the history never holds half a change. And a sheet whose lock another program holds is
// never half opened.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string>

#include "DocumentTestSupport.h"
#include "WriteFault.h"
#include "document/SheetLock.h"
#include "sheet/Palette.h"
#include "sheet/SheetError.h"

namespace document {
namespace {

namespace fs = std::filesystem;
namespace write_fault = test_support::write_fault;

using sheet::test::sameFileBytes;
using test::Bytes;
using test::DocumentTest;
using test::setColour;

constexpr std::uint8_t kEarly = 37;
// Far enough into the palette that a write stopped at kStop has not reached it yet.
constexpr std::uint8_t kLate = 200;
constexpr std::size_t kStop = 700;
static_assert(sheet::entryOffset(kEarly) < kStop && kStop < sheet::entryOffset(kLate));

struct FailedWrite {
  const char* label;
  // Whether the failing change is the third write of a gesture (else a step of its own after a
  // step of entry 5).
  bool inGesture;
  // Failed writes before the disk has room again: 1 lets the old bytes be written back at once.
  int failures;
  friend void PrintTo(const FailedWrite& c, std::ostream* os) { *os << c.label; }
};

class WriteAheadTest : public DocumentTest, public ::testing::WithParamInterface<FailedWrite> {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The sheet in a folder of its own, so that the fault reaches it and not the journal.
    fs::create_directories(file("sheets"));
    sheet_ = writeSheet("sheets/sheet.bmp", sheetBytes()).string();
  }
  void TearDown() override {
    write_fault::reset();
    DocumentTest::TearDown();
  }
};

TEST_P(WriteAheadTest, AHalfWrittenChangeNeverBecomesAStep) {
  const FailedWrite& c = GetParam();
  const Bytes original = sheetBytes();
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  if (c.inGesture) {
    document.beginGesture();
    setColour(document, kEarly, sheet::sliderColor({3, 4, 5}));
    setColour(document, kEarly, sheet::sliderColor({6, 7, 8}));
  } else {
    setColour(document, 5, sheet::sliderColor({9, 9, 9}));
  }
  const Bytes before = sheetBytes();
  const std::vector<std::string> rows = document.rows();

  write_fault::failWritesUnder(file("sheets"), kStop, ENOSPC, c.failures);
  const sheet::DisplayColor colour = sheet::sliderColor({20, 21, 22});
  EXPECT_THROW(document.apply("Two entries", {entryBytes(kEarly), entryBytes(kLate)},
                              [&](sheet::SheetBuffer& b) {
                                sheet::storeEntryColor(b, kEarly, colour);
                                sheet::storeEntryColor(b, kLate, colour);
                              }),
               sheet::FileError);
  write_fault::reset();
  if (c.failures == 1) {
    EXPECT_TRUE(sameFileBytes(before, sheetBytes())) << "written back at once";
  }

  // The next program to open the sheet finds it as it was before the failed change.
  {
    const auto next = openEditor();
    EXPECT_TRUE(sameFileBytes(before, sheetBytes()));
    const std::vector<std::string> reopened = next->document.rows();
    EXPECT_EQ(std::vector<std::string>(reopened.begin() + 1, reopened.end()),
              std::vector<std::string>(rows.begin() + 1, rows.end()));
    if (c.failures != 1) {
      EXPECT_EQ(reopened[0], "Recovered from an interrupted change: Two entries");
    }
  }
  // The document that failed goes on from there: its step undoes back to the first bytes.
  document.endGesture();
  EXPECT_EQ(document.history().size(), 1u);
  document.undo();
  EXPECT_TRUE(sameFileBytes(original, sheetBytes()));
}

INSTANTIATE_TEST_SUITE_P(Failures, WriteAheadTest,
                         ::testing::Values(FailedWrite{"OwnStepWrittenBack", false, 1},
                                           FailedWrite{"OwnStepLeftTorn", false, INT_MAX},
                                           FailedWrite{"GestureWrittenBack", true, 1},
                                           FailedWrite{"GestureLeftTorn", true, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.label); });

// Another sheet whose lock another program holds: refused, and the sheet open so far stays open,
// its history and its lock with it.
TEST_F(DocumentTest, ASheetBeingChangedElsewhereIsNotOpenedAndTheOpenOneStays) {
  SheetDocument::Options options = this->options();
  options.lockWait = std::chrono::milliseconds(50);
  const auto editor = openEditor(options);
  SheetDocument& document = editor->document;
  setColour(document, 5, sheet::sliderColor({9, 9, 9}));
  const std::string other = writeSheet("other.bmp", sheetBytes()).string();

  SheetLock holder;
  holder.attach(HistoryJournal::lockPath(journals_.string(), fs::canonical(other).string()));
  holder.acquire(other, std::chrono::milliseconds(0));
  EXPECT_THROW(document.open(other), SheetBusy);
  holder.release();

  EXPECT_EQ(document.path(), sheet_);
  EXPECT_EQ(document.history().size(), 1u);
  setColour(document, 6, sheet::sliderColor({1, 2, 3}));
  document.undo();
  document.undo();
  EXPECT_TRUE(sameFileBytes(sheet::test::makeSheetImage(), sheetBytes()));
}

}  // namespace
}  // namespace document
