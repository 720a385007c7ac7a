// Palette rows applied to many sheets as one group: every sheet's bytes as a model says, each
// sheet one step of the group in its own history; a cancel leaves each sheet untouched or whole;
// the group undone byte for byte where the sheets still hold its steps, the others named with
// why; files that are no sheets listed with their reasons while the work goes on.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "PictureWriters.h"
#include "document/RowsBatch.h"
#include "sheet/SheetLayout.h"

namespace document {
namespace {

namespace fs = std::filesystem;

using sheet::test::readFileBytes;
using sheet::test::sameFileBytes;
using sheet::test::writeFileBytes;
using test::Bytes;
using test::DocumentTest;
using test::Editor;

constexpr int kSheets = 30;
constexpr GroupId kGroup = 0x00c0ffee12345678ull;

// A sheet of its own for each seed: palette and pixels differ from every other's.
Bytes seededSheet(int seed) {
  return test_support::buildSheet(
      [seed](std::uint8_t i, std::uint8_t entry[4]) {
        entry[0] = static_cast<std::uint8_t>(i * 7 + seed);
        entry[1] = static_cast<std::uint8_t>(i * 13 + seed * 5);
        entry[2] = static_cast<std::uint8_t>(i * 29 + seed * 11);
        entry[3] = static_cast<std::uint8_t>(seed);
      },
      [seed](std::size_t row, std::size_t column) {
        return static_cast<std::uint8_t>(row * 3 + column * 5 + static_cast<std::size_t>(seed));
      });
}

// The model of the change: the rows' entries take the source's blue, green and red; nothing
// else moves.
Bytes withRows(Bytes sheet, const Bytes& source, int first, int last) {
  for (std::size_t entry = static_cast<std::size_t>(first) * 16;
       entry < static_cast<std::size_t>(last + 1) * 16; ++entry) {
    const std::size_t at = sheet::kPaletteOffset + entry * sheet::kEntrySize;
    std::memcpy(sheet.data() + at, source.data() + at, 3);
  }
  return sheet;
}

sheet::SheetBuffer bufferOf(const Bytes& bytes) {
  sheet::SheetBuffer buffer;
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  buffer.bytesRead = static_cast<int>(bytes.size());
  return buffer;
}

class RowsBatchTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    source_ = seededSheet(1000);
    for (int i = 0; i < kSheets; ++i) {
      originals_.push_back(seededSheet(i));
      paths_.push_back(
          writeSheet("sheet" + std::to_string(i) + ".bmp", originals_.back()).string());
    }
  }

  BatchResult apply(int first, int last, const BatchControl& control = {}) {
    return applyToSheets(paths_, applyRows(bufferOf(source_), first, last, "knight.bmp"), kGroup,
                         options(), control);
  }

  // The sheet's history as a new session finds it.
  std::unique_ptr<Editor> reopen(const std::string& path) const {
    auto editor = std::make_unique<Editor>(options());
    editor->document.open(path);
    return editor;
  }

  Bytes source_;
  std::vector<Bytes> originals_;
  std::vector<std::string> paths_;
};

struct RowsCase {
  const char* label;
  int first;
  int last;
  unsigned jobs;
  const char* stepName;
  friend void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.label; }
};

class AppliedRowsTest : public RowsBatchTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(AppliedRowsTest, EverySheetTakesTheRowsAsOneStepOfTheGroup) {
  const RowsCase& c = GetParam();
  // One sheet holds the rows already: it takes no step.
  constexpr int kAlready = 11;
  originals_[kAlready] = withRows(originals_[kAlready], source_, c.first, c.last);
  writeFileBytes(paths_[kAlready], originals_[kAlready]);
  std::vector<std::size_t> counts;
  BatchControl control;
  control.jobs = c.jobs;
  control.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, static_cast<std::size_t>(kSheets));
    counts.push_back(done);
  };

  const BatchResult result = apply(c.first, c.last, control);

  EXPECT_FALSE(result.cancelled);
  ASSERT_EQ(counts.size(), static_cast<std::size_t>(kSheets));
  for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], i + 1);
  for (int i = 0; i < kSheets; ++i) {
    const std::string what = "sheet " + std::to_string(i);
    const SheetResult& sheet = result.sheets[static_cast<std::size_t>(i)];
    EXPECT_EQ(sheet.reason, "") << what;
    EXPECT_TRUE(
        sameFileBytes(withRows(originals_[i], source_, c.first, c.last), readFileBytes(paths_[i])))
        << what;
    const auto editor = reopen(paths_[i]);
    const History& history = editor->document.history();
    if (i == kAlready) {
      EXPECT_EQ(sheet.outcome, SheetOutcome::Unchanged);
      EXPECT_EQ(history.size(), 0u);
      continue;
    }
    EXPECT_EQ(sheet.outcome, SheetOutcome::Done) << what;
    ASSERT_EQ(history.size(), 1u) << what;
    EXPECT_EQ(history.name(0), c.stepName) << what;
    EXPECT_EQ(history.group(0), kGroup) << what;
    EXPECT_EQ(sheet.changedBytes, history.changedBytes(0)) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppliedRowsTest,
    ::testing::Values(RowsCase{"OneRow", 3, 3, 1, "Row 3 from knight.bmp"},
                      RowsCase{"ARange", 2, 5, 4, "Rows 2\u20135 from knight.bmp"},
                      RowsCase{"AllSpriteRows", 0, 7, 4, "Rows 0\u20137 from knight.bmp"}),
    [](const auto& info) { return info.param.label; });

class CancelledRowsTest : public RowsBatchTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(CancelledRowsTest, EachSheetIsUntouchedOrFullyApplied) {
  constexpr std::size_t kCancelAfter = 10;
  std::atomic<bool> cancel{false};
  BatchControl control;
  control.jobs = GetParam();
  control.cancel = &cancel;
  control.progress = [&](std::size_t done, std::size_t) {
    if (done == kCancelAfter) cancel = true;
  };

  const BatchResult result = apply(0, 7, control);

  EXPECT_TRUE(result.cancelled);
  const std::size_t done = result.count(SheetOutcome::Done);
  EXPECT_GE(done, kCancelAfter);
  // Each worker begins at most the sheet it was reaching for when the cancel came.
  EXPECT_LE(done, kCancelAfter + GetParam() - 1);
  EXPECT_EQ(done + result.count(SheetOutcome::NotReached), static_cast<std::size_t>(kSheets));
  for (int i = 0; i < kSheets; ++i) {
    const std::string what = "sheet " + std::to_string(i);
    const bool applied = result.sheets[static_cast<std::size_t>(i)].outcome == SheetOutcome::Done;
    EXPECT_TRUE(sameFileBytes(applied ? withRows(originals_[i], source_, 0, 7) : originals_[i],
                              readFileBytes(paths_[i])))
        << what;
    EXPECT_EQ(reopen(paths_[i])->document.history().size(), applied ? 1u : 0u) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, CancelledRowsTest, ::testing::Values(1u, 4u),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

// Another program writes one sheet in place; an editor of ours makes a step on another after the
// group's; a third had the group's step undone alone already. The group's undo takes every other
// sheet back byte for byte and names those three with why.
TEST_F(RowsBatchTest, TheGroupIsUndoneWhereTheSheetsStillHoldItsSteps) {
  constexpr int kWrittenElsewhere = 4;
  constexpr int kEditedSince = 7;
  constexpr int kUndoneAlone = 9;
  ASSERT_EQ(apply(0, 7).count(SheetOutcome::Done), static_cast<std::size_t>(kSheets));
  Bytes elsewhere = readFileBytes(paths_[kWrittenElsewhere]);
  elsewhere[sheet::kPixelOffset + 100] ^= 0xFF;
  writeFileBytes(paths_[kWrittenElsewhere], elsewhere);
  const Bytes edited = [&] {
    const auto editor = reopen(paths_[kEditedSince]);
    test::setColour(editor->document, 200, sheet::sliderColor({1, 2, 3}));
    return readFileBytes(paths_[kEditedSince]);
  }();
  reopen(paths_[kUndoneAlone])->document.undo();

  BatchControl control;
  control.jobs = 4;
  const BatchResult result = undoGroupInSheets(paths_, kGroup, options(), control);

  for (int i = 0; i < kSheets; ++i) {
    const std::string what = "sheet " + std::to_string(i);
    const SheetResult& sheet = result.sheets[static_cast<std::size_t>(i)];
    const Bytes bytes = readFileBytes(paths_[i]);
    switch (i) {
      case kWrittenElsewhere:
        EXPECT_EQ(sheet.outcome, SheetOutcome::Skipped);
        EXPECT_EQ(sheet.reason, "changed since by another program");
        EXPECT_TRUE(sameFileBytes(elsewhere, bytes));
        break;
      case kEditedSince:
        EXPECT_EQ(sheet.outcome, SheetOutcome::Skipped);
        EXPECT_EQ(sheet.reason, "its history has moved on");
        EXPECT_TRUE(sameFileBytes(edited, bytes));
        break;
      case kUndoneAlone:
        EXPECT_EQ(sheet.outcome, SheetOutcome::Skipped);
        EXPECT_EQ(sheet.reason, "its step of the group is undone already");
        EXPECT_TRUE(sameFileBytes(originals_[i], bytes));
        break;
      default:
        EXPECT_EQ(sheet.outcome, SheetOutcome::Done) << what;
        EXPECT_TRUE(sameFileBytes(originals_[i], bytes)) << what;
        // Undone as an undo is: the step is still there to redo.
        EXPECT_EQ(reopen(paths_[i])->document.history().position(), 0u) << what;
    }
  }
}

// Files that are no sheets among the sheets, each failing alone with its reason, for the work on
// the rows and for the undo of the group alike.
enum class Work { Apply, Undo };

class BadFilesTest : public RowsBatchTest, public ::testing::WithParamInterface<Work> {};

TEST_P(BadFilesTest, EachIsListedWithItsReasonAndTheWorkGoesOn) {
  const fs::path text = file("notes.bmp");
  writeFileBytes(text, Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  test_support::ColourPicture picture;
  picture.colours.assign(picture.width * picture.height, 0x336699);
  test_support::BmpOptions truecolour;
  truecolour.bits = 24;
  const fs::path photo = file("photo.bmp");
  writeFileBytes(photo, test_support::bmpOf(picture, truecolour));
  const fs::path loop = file("loop.bmp");
  fs::create_symlink(loop.filename(), loop);
  struct Bad {
    std::string path;
    std::string reason;
  };
  std::vector<Bad> bad = {
      {text.string(),
       "not a sheet: it is not a BMP at all (it begins with \"he\", a BMP with \"BM\")"},
      {photo.string(),
       "not a sheet: it is a 24-bit truecolour BMP, a sheet is 8-bit with a palette; `palette-tool "
       "make-sheet` or File > Make a sheet from picture makes one when it has at most 256 "
       "colours"},
      {loop.string(), "cannot open for reading: Too many levels of symbolic links"}};
  // Root reads whatever the permission bits say.
  const fs::path locked = file("locked.bmp");
  if (::geteuid() != 0) {
    writeFileBytes(locked, originals_[0]);
    ::chmod(locked.c_str(), 0);
    bad.push_back({locked.string(), "cannot open for reading: Permission denied"});
  }
  if (GetParam() == Work::Undo) apply(0, 7);
  std::vector<std::string> paths = {paths_[0]};
  for (const Bad& b : bad) paths.push_back(b.path);
  paths.push_back(paths_[1]);

  BatchControl control;
  control.jobs = 2;
  const BatchResult result =
      GetParam() == Work::Apply
          ? applyToSheets(paths, applyRows(bufferOf(source_), 0, 7, "knight.bmp"), kGroup,
                          options(), control)
          : undoGroupInSheets(paths, kGroup, options(), control);
  ::chmod(locked.c_str(), 0600);

  ASSERT_EQ(result.sheets.size(), bad.size() + 2);
  for (std::size_t i = 0; i < bad.size(); ++i) {
    const SheetResult& sheet = result.sheets[i + 1];
    EXPECT_EQ(sheet.outcome, SheetOutcome::Failed) << bad[i].path;
    EXPECT_EQ(sheet.reason, bad[i].reason);
  }
  for (const std::size_t good : {std::size_t{0}, bad.size() + 1}) {
    EXPECT_EQ(result.sheets[good].outcome, SheetOutcome::Done);
    const std::size_t sheet = good == 0 ? 0 : 1;
    EXPECT_TRUE(sameFileBytes(
        GetParam() == Work::Apply ? withRows(originals_[sheet], source_, 0, 7) : originals_[sheet],
        readFileBytes(paths_[sheet])));
  }
}

INSTANTIATE_TEST_SUITE_P(Works, BadFilesTest, ::testing::Values(Work::Apply, Work::Undo),
                         [](const auto& info) {
                           return info.param == Work::Apply ? "ApplyRows" : "UndoGroup";
                         });

TEST(GroupTextTest, SixteenHexDigitsBothWays) {
  EXPECT_EQ(groupText(0x0123456789abcdefull), "0123456789abcdef");
  EXPECT_EQ(parseGroupText("0123456789ABCDEF"), 0x0123456789abcdefull);
  for (const char* wrong : {"", "123456789abcdef", "0123456789abcdef0", "0123456789abcdeg",
                            "+123456789abcdef", "0000000000000000"})
    EXPECT_EQ(parseGroupText(wrong), std::nullopt) << wrong;
  const GroupId fresh = newGroupId();
  EXPECT_NE(fresh, 0u);
  EXPECT_NE(fresh, newGroupId());
  EXPECT_EQ(parseGroupText(groupText(fresh)), fresh);
}

}  // namespace
}  // namespace document
