// Start-up, File Open, the window shown and Exit: which sheet is open afterwards, and what the
// editor asks of the window on the way.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "sheet/SheetLayout.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

DisplayColor displayOf(Entry e) {
  return static_cast<DisplayColor>(e.blue) << 16 | static_cast<DisplayColor>(e.green) << 8 | e.red;
}

Bytes withBitsPerPixel(std::uint16_t bits) {
  Bytes file = makeSheet();
  sheet::writeLe16(file.data() + sheet::kBitsPerPixelOffset, bits);
  return file;
}

using OpeningTest = EditorTest;

TEST_F(OpeningTest, StartUpOpenShowsTheSheetAndLoadsEntryZeroWithoutWriting) {
  const std::string sheet = writeSheet("a.bmp", makeSheet());
  markUnwritten(sheet);
  const std::string cwd = fs::current_path().string();

  editor_.windowCreated();
  EXPECT_EQ(editor_.startDirectory(), cwd);
  host_.clearLog();
  host_.dialogAnswers.push_back(sheet);
  editor_.windowActivated();

  const Lines expected = {"askOpenFile(" + cwd + ")",
                          "loadSheetPicture(" + sheet + ")",
                          "drawGrid",
                          "loadSheetPicture(" + sheet + ")",
                          "drawSwatch(0x000000)",
                          "showSliderLevel(red,0)",
                          "showLevelText(red,0)",
                          "showSliderLevel(green,0)",
                          "showLevelText(green,0)",
                          "showSliderLevel(blue,0)",
                          "showLevelText(blue,0)",
                          "drawHighlight(0,0)"};
  EXPECT_EQ(host_.log, expected);
  EXPECT_EQ(editor_.currentPath(), sheet);
  EXPECT_FALSE(editor_.startupMode());
  EXPECT_FALSE(written(sheet));
  for (int i = 0; i < 256; ++i) {
    const DisplayColor want = displayOf(defaultEntry(i));
    EXPECT_EQ(editor_.colorTable()[i], want) << "colour table entry " << i;
    EXPECT_EQ(host_.grid[i], want) << "grid cell " << i;
  }
}

enum class Answer { Sheet, Cancel, UnloadablePicture, NotASheet };

struct StartUpCase {
  const char* name;
  friend void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }
  Answer answer;
  bool opened;
  bool closes;
  int picturesLoaded;
  const char* errorPart;  // nullptr: no error; else a part of the one error shown
};

class StartUpTest : public EditorTest, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(StartUpTest, EndsStartUpModeHoweverTheRequestEnds) {
  const StartUpCase& c = GetParam();
  std::string chosen = writeSheet("a.bmp", makeSheet());
  if (c.answer == Answer::NotASheet) chosen = writeSheet("deep.bmp", withBitsPerPixel(24));
  if (c.answer == Answer::UnloadablePicture) host_.unloadablePictures.insert(chosen);
  if (c.answer != Answer::Cancel) host_.dialogAnswers.push_back(chosen);
  markUnwritten(chosen);
  std::vector<bool> startupDuringDialog;
  host_.onCall = [&](const std::string& call) {
    if (call.starts_with("askOpenFile")) startupDuringDialog.push_back(editor_.startupMode());
  };

  editor_.windowCreated();
  editor_.windowActivated();

  EXPECT_FALSE(editor_.startupMode());
  EXPECT_EQ(editor_.currentPath(), c.opened ? chosen : "");
  EXPECT_EQ(host_.count("closeWindow"), c.closes ? 1 : 0);
  EXPECT_EQ(host_.count("loadSheetPicture"), c.picturesLoaded);
  EXPECT_FALSE(written(chosen));
  if (c.errorPart == nullptr) {
    EXPECT_EQ(host_.errors, Lines{});
  } else {
    ASSERT_EQ(host_.errors.size(), 1u);
    EXPECT_TRUE(mentions(host_.errors[0], c.errorPart));
  }

  // A later cancel never closes the window, whatever the start-up request did.
  host_.clearLog();
  editor_.openSheet();
  EXPECT_EQ(host_.count("closeWindow"), 0);
  EXPECT_EQ(startupDuringDialog, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StartUpTest,
    ::testing::Values(StartUpCase{"ChoosesASheet", Answer::Sheet, true, false, 2, nullptr},
                      StartUpCase{"Cancels", Answer::Cancel, false, true, 0, nullptr},
                      StartUpCase{"PictureFails", Answer::UnloadablePicture, false, false, 1,
                                  "cannot load picture"},
                      StartUpCase{"NotASheet", Answer::NotASheet, false, false, 0,
                                  "not a sheet: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpeningTest, LaterCancelKeepsSheetSelectionAndMode) {
  const std::string sheet = writeSheet("a.bmp", makeSheet());
  startWith(sheet);
  pressCell(37);
  editor_.chooseMode(EditMode::Row);
  const SliderLevels levels = editor_.sliders();
  markUnwritten(sheet);
  host_.clearLog();

  openLater(std::nullopt);

  EXPECT_EQ(host_.log, Lines{"askOpenFile(" + fs::current_path().string() + ")"});
  EXPECT_EQ(editor_.currentPath(), sheet);
  EXPECT_EQ(editor_.selectedIndex(), 37);
  EXPECT_EQ(editor_.highlightedIndex(), 37);
  EXPECT_EQ(editor_.mode(), EditMode::Row);
  EXPECT_EQ(editor_.sliders(), levels);
  EXPECT_FALSE(written(sheet));
}

// Opening shows entry 0 as it is, off the sliders' levels here, and writes nothing to either sheet.
TEST_F(OpeningTest, SecondOpenSelectsEntryZeroOfTheNewSheetAndWritesNothing) {
  const std::string first = writeSheet("a.bmp", makeSheet());
  Bytes secondBytes = makeSheet();
  // Every level differs from entry 37 of the first sheet and from its own bytes.
  const Entry second0{207, 103, 55, 0x42};
  setEntry(secondBytes, 0, second0);
  setEntry(secondBytes, 37, {203, 51, 99, 0x37});
  const std::string second = writeSheet("b.bmp", secondBytes);
  startWith(first);
  pressCell(37);
  markUnwritten(first);
  host_.clearLog();

  openLater(second);

  EXPECT_EQ(host_.errors, Lines{});
  EXPECT_EQ(editor_.currentPath(), second);
  EXPECT_EQ(editor_.selectedIndex(), 0);
  EXPECT_EQ(editor_.highlightedIndex(), 0);
  EXPECT_EQ(host_.calls("drawHighlight"), Lines{"drawHighlight(37,0)"});
  EXPECT_EQ(host_.calls("drawSwatch").front(), "drawSwatch(" + hexColor(0xc86030) + ")");
  EXPECT_EQ(editor_.sliders(), (SliderLevels{6, 12, 25}));
  EXPECT_TRUE(sameBytes(secondBytes, readBytes(second)));
  EXPECT_EQ(editor_.historyView().rows, Lines{"Opened b.bmp"});
  EXPECT_FALSE(written(first));
}

struct RefusedCase {
  const char* name;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
  Bytes (*make)();
  bool pictureFails;
  const char* errorPart;
};

class RefusedOpenTest : public EditorTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedOpenTest, KeepsThePreviousSheetAndWritesNothing) {
  const RefusedCase& c = GetParam();
  const std::string sheet = writeSheet("a.bmp", makeSheet());
  const Bytes refusedBytes = c.make();
  const std::string refused = writeSheet("refused.bmp", refusedBytes);
  if (c.pictureFails) host_.unloadablePictures.insert(refused);
  startWith(sheet);
  pressCell(37);
  editor_.chooseMode(EditMode::Single);
  const SliderLevels levels = editor_.sliders();
  markUnwritten(sheet);
  markUnwritten(refused);
  host_.clearLog();

  openLater(refused);

  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_TRUE(mentions(host_.errors[0], c.errorPart));
  EXPECT_EQ(editor_.currentPath(), sheet);
  EXPECT_EQ(editor_.selectedIndex(), 37);
  EXPECT_EQ(editor_.highlightedIndex(), 37);
  EXPECT_EQ(editor_.mode(), EditMode::Single);
  EXPECT_EQ(editor_.sliders(), levels);
  EXPECT_EQ(host_.count("drawGrid"), 0);
  EXPECT_EQ(host_.count("drawHighlight"), 0);
  EXPECT_FALSE(written(sheet));
  EXPECT_FALSE(written(refused));
  EXPECT_TRUE(sameBytes(refusedBytes, readBytes(refused)));
  if (!c.pictureFails) {
    EXPECT_EQ(host_.count("loadSheetPicture"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedOpenTest,
    ::testing::Values(RefusedCase{"TwentyFourBitsPerPixel", [] { return withBitsPerPixel(24); },
                                  false, "not a sheet: "},
                      RefusedCase{"OtherWidth",
                                  [] {
                                    Bytes file = makeSheet();
                                    sheet::writeLe32(file.data() + sheet::kWidthOffset, 300);
                                    return file;
                                  },
                                  false, "not a sheet: "},
                      RefusedCase{"Compressed",
                                  [] {
                                    Bytes file = makeSheet();
                                    sheet::writeLe32(file.data() + sheet::kCompressionOffset, 1);
                                    return file;
                                  },
                                  false, "not a sheet: "},
                      RefusedCase{"PlainText", [] { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; },
                                  false, "not a sheet: "},
                      RefusedCase{"UnloadablePicture", [] { return makeSheet(); }, true,
                                  "cannot load picture"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpeningTest, OpenDialogStartsInTheWorkingDirectoryOfTheMoment) {
  fs::create_directory(dir_ / "later");
  WorkingDirectory atStart(dir_);
  const std::string startDir = fs::current_path().string();
  editor_.windowCreated();
  fs::current_path(dir_ / "later");
  host_.clearLog();

  openLater(std::nullopt);

  EXPECT_EQ(host_.log, Lines{"askOpenFile(" + fs::current_path().string() + ")"});
  EXPECT_EQ(editor_.startDirectory(), startDir);
}

TEST_F(OpeningTest, WindowShownWithoutSheetDoesNothing) {
  editor_.windowCreated();
  host_.clearLog();
  editor_.windowShown();
  EXPECT_EQ(host_.log, Lines{});
}

TEST_F(OpeningTest, WindowShownRereadsTheFileAsItNowIs) {
  const std::string sheet = writeSheet("a.bmp", makeSheet());
  startWith(sheet);
  Bytes changed = readBytes(sheet);
  setEntry(changed, 5, {1, 2, 3, 4});
  writeBytes(sheet, changed);
  markUnwritten(sheet);

  editor_.windowShown();

  EXPECT_EQ(host_.log, (Lines{"drawGrid", "loadSheetPicture(" + sheet + ")"}));
  EXPECT_EQ(editor_.colorTable()[5], 0x010203u);
  EXPECT_EQ(host_.grid[5], 0x010203u);
  EXPECT_FALSE(written(sheet));
}

TEST_F(OpeningTest, ExitClosesTheWindow) {
  editor_.windowCreated();
  host_.clearLog();
  editor_.exit();
  EXPECT_EQ(host_.log, Lines{"closeWindow"});
}

}  // namespace
}  // namespace editor::test
