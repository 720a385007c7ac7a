// The history as the editor keeps it: every gesture is one step that Undo takes back and Redo
// brings again byte for byte, steps are named so the user knows them, a change made by another
// program is shown and never written over, a slider change refused while another program holds
// the sheet's lock is made once it lets go, and the history outlives the editor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "EditorTestSupport.h"
#include "document/HistoryJournal.h"
#include "document/SheetLock.h"
#include "sheet/SheetLayout.h"

namespace editor::test {
namespace {

// The fixture's entries off the sliders' levels would make every press a quantising write too;
// these are on the levels, so each gesture below writes exactly what its name says.
Entry onLevels(int index) {
  return {static_cast<std::uint8_t>((index * 8) & 0xF8),
          static_cast<std::uint8_t>(248 - (index & 31) * 8),
          static_cast<std::uint8_t>((index * 24) & 0xF8), static_cast<std::uint8_t>(index)};
}

// The levels of an entry on them.
SliderLevels levelsOf(Entry e) { return {e.red >> 3, e.green >> 3, e.blue >> 3}; }

class HistoryTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    sheetPath_ = writeSheet("sheet.bmp", makeSheet(onLevels));
    startWith(sheetPath_);
  }

  Bytes file() const { return readBytes(sheetPath_); }
  const HistoryView& history() const { return host_.history; }

  std::string sheetPath_;
};

struct GestureCase {
  const char* name;
  std::function<void(PaletteEditor&, FakeWindowHost&)> run;
  const char* stepName;
};

class EveryGesture : public HistoryTest, public ::testing::WithParamInterface<GestureCase> {};

void pressAndRelease(PaletteEditor& editor, int from, int to) {
  editor.pressEntry(from);
  editor.releaseOnEntry(to);
}

TEST_P(EveryGesture, IsOneStepThatUndoAndRedoTakeBackAndBringAgain) {
  const Bytes before = file();
  GetParam().run(editor_, host_);
  ASSERT_EQ(host_.errors, std::vector<std::string>{});
  const Bytes after = file();
  ASSERT_FALSE(sameBytes(before, after)) << "the gesture changed nothing";
  ASSERT_EQ(history().rows.size(), 2u);
  EXPECT_EQ(history().rows[0], "Opened sheet.bmp");
  EXPECT_EQ(history().rows[1], GetParam().stepName);
  EXPECT_EQ(history().undoText, std::string("Undo ") + GetParam().stepName);

  editor_.undo();
  ASSERT_EQ(host_.errors, std::vector<std::string>{});
  EXPECT_TRUE(sameBytes(before, file())) << "after undo";
  EXPECT_EQ(history().current, 0u);
  EXPECT_TRUE(history().canRedo);

  editor_.redo();
  ASSERT_EQ(host_.errors, std::vector<std::string>{});
  EXPECT_TRUE(sameBytes(after, file())) << "after redo";
  EXPECT_EQ(history().current, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EveryGesture,
    ::testing::Values(
        GestureCase{"ColorEditRelease",
                    [](PaletteEditor& e, FakeWindowHost&) { pressAndRelease(e, 37, 37); },
                    "Preview rows 2 and 10"},
        GestureCase{"CopySingle",
                    [](PaletteEditor& e, FakeWindowHost&) {
                      e.chooseMode(EditMode::Single);
                      pressAndRelease(e, 3, 200);
                    },
                    "Copy entry 3 to 200"},
        GestureCase{"CopyRow",
                    [](PaletteEditor& e, FakeWindowHost&) {
                      e.chooseMode(EditMode::Row);
                      pressAndRelease(e, 3, 85);
                    },
                    "Copy row 0 to row 5"},
        GestureCase{"NullPalette", [](PaletteEditor& e, FakeWindowHost&) { e.nullPalette(); },
                    "Null palette"},
        GestureCase{"ConvertToNew",
                    [](PaletteEditor& e, FakeWindowHost&) { e.convertToNewLayout(); },
                    "Convert to new lurvan"},
        GestureCase{"RevertToOld", [](PaletteEditor& e, FakeWindowHost&) { e.revertToOldLayout(); },
                    "Revert to old lurvan"},
        GestureCase{"SliderDrag",
                    [](PaletteEditor& e, FakeWindowHost&) {
                      // Entry 0's green is at level 31; a drag down to 28 through 30 and 29.
                      e.beginSliderDrag();
                      for (int level : {30, 29, 28}) e.setChannel(Channel::Green, level);
                      e.endSliderDrag();
                    },
                    "Green 31 \u2192 28 on entry 0"},
        GestureCase{"PickerDrag",
                    [](PaletteEditor& e, FakeWindowHost& host) {
                      host.picker = [](int x, int y) -> DisplayColor {
                        return static_cast<DisplayColor>(x * 0x010101 + y * 0x000100);
                      };
                      e.pickerPress(40, 10);
                      e.pickerDrag(80, 20);
                      e.pickerRelease(120, 30);
                    },
                    "Colour of entry 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryTest, AGestureThatChangesNothingAddsNoStep) {
  editor_.beginSliderDrag();
  editor_.setChannel(Channel::Green, 30);
  editor_.setChannel(Channel::Green, 31);
  editor_.endSliderDrag();
  editor_.pressEntry(5);
  editor_.releaseOffTheGrid();
  EXPECT_EQ(history().rows.size(), 1u);
  EXPECT_FALSE(history().canUndo);
}

TEST_F(HistoryTest, UndoShowsTheEntryAgainWithoutWritingThroughTheSliders) {
  editor_.beginSliderDrag();
  editor_.setChannel(Channel::Red, 5);
  editor_.endSliderDrag();
  const Bytes before = file();
  host_.clearLog();
  editor_.undo();
  EXPECT_EQ(host_.count("showSliderLevel(red,0)"), 1);
  EXPECT_EQ(entryAt(file(), 0), onLevels(0));
  EXPECT_FALSE(sameBytes(before, file()));
  EXPECT_EQ(history().current, 0u) << "the undo wrote a new step through the sliders";
  EXPECT_EQ(history().rows.size(), 2u);
}

TEST_F(HistoryTest, ANewStepAfterUndoDropsTheStepsPastIt) {
  pressAndRelease(editor_, 37, 37);
  pressAndRelease(editor_, 100, 100);
  editor_.undo();
  editor_.nullPalette();
  ASSERT_EQ(history().rows.size(), 3u);
  EXPECT_EQ(history().rows[2], "Null palette");
  EXPECT_FALSE(history().canRedo);
}

TEST_F(HistoryTest, ClickingARowMovesTheSheetToThatState) {
  const Bytes opened = file();
  pressAndRelease(editor_, 37, 37);
  const Bytes first = file();
  editor_.nullPalette();
  editor_.convertToNewLayout();
  editor_.moveToHistoryRow(1);
  EXPECT_TRUE(sameBytes(first, file()));
  EXPECT_EQ(history().current, 1u);
  editor_.moveToHistoryRow(0);
  EXPECT_TRUE(sameBytes(opened, file()));
  editor_.moveToHistoryRow(3);
  EXPECT_EQ(history().current, 3u);
}

// Another program changes entry 37 while the sheet is open: a press on its cell loads the new
// colour, and the change shows as a row that cannot be undone.
TEST_F(HistoryTest, APressLoadsTheColourTheFileHoldsNow) {
  Bytes changed = file();
  const Entry theirs{16, 32, 64, 37};
  setEntry(changed, 37, theirs);
  writeBytes(sheetPath_, changed);

  editor_.pressEntry(37);
  EXPECT_EQ(entryAt(file(), 37), theirs) << "the press wrote the old colour back";
  EXPECT_EQ(editor_.sliders(), (SliderLevels{8, 4, 2}));
  ASSERT_EQ(history().rows.size(), 2u);
  EXPECT_EQ(history().rows[1], "Changed outside the editor");
  EXPECT_TRUE(history().outside[1]);
  EXPECT_FALSE(history().canUndo);
}

TEST_F(HistoryTest, UndoNeverOverwritesAnotherProgramsBytes) {
  editor_.chooseMode(EditMode::Single);
  pressAndRelease(editor_, 3, 200);
  // Another program changes entry 200 (inside the step) and entry 9 (outside it).
  Bytes changed = file();
  setEntry(changed, 200, {1, 2, 3, 4});
  setEntry(changed, 9, {5, 6, 7, 8});
  writeBytes(sheetPath_, changed);

  editor_.undo();
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_TRUE(mentions(host_.errors[0],
                       "Cannot undo Copy entry 3 to 200: the sheet was changed "
                       "outside the editor at 4 of its bytes"));
  EXPECT_TRUE(sameBytes(changed, file()));
  EXPECT_EQ(history().current, history().rows.size() - 1);

  // Put entry 200 back as the step left it: the undo goes through and keeps entry 9.
  setEntry(changed, 200, onLevels(3));
  writeBytes(sheetPath_, changed);
  host_.clearLog();
  editor_.undo();
  EXPECT_EQ(host_.errors, std::vector<std::string>{});
  EXPECT_EQ(entryAt(file(), 200), onLevels(200));
  EXPECT_EQ(entryAt(file(), 9), (Entry{5, 6, 7, 8}));
}

TEST_F(HistoryTest, ANewEditorFindsTheHistoryAndUndoesIt) {
  const Bytes opened = file();
  editor_.chooseMode(EditMode::Single);
  pressAndRelease(editor_, 3, 200);

  FakeWindowHost host;
  PaletteEditor next(host);
  host.dialogAnswers.push_back(sheetPath_);
  next.windowCreated();
  next.windowActivated();
  ASSERT_EQ(host.errors, std::vector<std::string>{});
  ASSERT_EQ(host.history.rows.size(), 2u);
  EXPECT_EQ(host.history.rows[1], "Copy entry 3 to 200");
  next.undo();
  EXPECT_EQ(host.errors, std::vector<std::string>{});
  EXPECT_TRUE(sameBytes(opened, file()));
}

// One failing drag says so once, however many notifications it takes.
TEST_F(HistoryTest, AFailingGestureShowsOneError) {
  writeBytes(sheetPath_, Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'e', 'e', 't'});
  editor_.beginSliderDrag();
  for (int level : {1, 2, 3, 4}) editor_.setChannel(Channel::Red, level);
  editor_.endSliderDrag();
  EXPECT_EQ(host_.errors.size(), 1u);
  editor_.pickerPress(10, 10);
  editor_.pickerDrag(20, 20);
  editor_.pickerRelease(30, 30);
  EXPECT_EQ(host_.errors.size(), 2u);
}

// Another program of ours changing the sheet: the test holds the sheet's lock as palette-tool
// does, for longer than the window waits.
class LockHeldTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    other_.attach(
        document::HistoryJournal::lockPath(document::HistoryJournal::defaultFolder(),
                                           std::filesystem::canonical(sheetPath_).string()));
    ASSERT_TRUE(other_.attached());
    other_.acquire(sheetPath_, std::chrono::milliseconds(0));
    host_.statuses.clear();
  }

  static std::string busy() {
    return "sheet.bmp: being changed by another program (pid " + std::to_string(::getpid()) +
           "); try again";
  }

  // Lets go of the lock and polls as the window's timer does; the poll is to finish the wait.
  void letGoAndPoll() {
    host_.clearLog();
    host_.statuses.clear();
    other_.release();
    editor_.sheetLockPoll();
    EXPECT_EQ(host_.errors, std::vector<std::string>{});
    EXPECT_FALSE(editor_.waitingForLock());
    EXPECT_EQ(host_.calls("watchSheetLock"), std::vector<std::string>{"watchSheetLock(off)"});
    EXPECT_EQ(host_.statuses, std::vector<std::string>{"sheet.bmp is free again"});
  }

  document::SheetLock other_;
};

// Entry 0 is at levels red 0, green 31, blue 0.
struct RefusedCase {
  const char* name;
  std::vector<std::pair<Channel, int>> changes;
  Entry made;
  const char* stepName;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedSliderChange : public LockHeldTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSliderChange, WritesNothingWhileHeldAndTheLatestOnceFree) {
  const RefusedCase& c = GetParam();
  const Bytes before = file();
  for (const auto& [channel, level] : c.changes) editor_.setChannel(channel, level);

  EXPECT_TRUE(sameBytes(before, file()));
  EXPECT_EQ(host_.errors, std::vector<std::string>{});
  EXPECT_EQ(host_.statuses, std::vector<std::string>(c.changes.size(), busy()));
  EXPECT_TRUE(editor_.waitingForLock());
  EXPECT_EQ(host_.calls("watchSheetLock"), std::vector<std::string>{"watchSheetLock(on)"});
  EXPECT_EQ(history().rows.size(), 1u);

  host_.clearLog();
  editor_.sheetLockPoll();
  EXPECT_TRUE(sameBytes(before, file())) << "polled while the lock is held";
  EXPECT_EQ(host_.log, std::vector<std::string>{});
  EXPECT_TRUE(editor_.waitingForLock());

  letGoAndPoll();
  Bytes made = before;
  setEntry(made, 0, c.made);
  EXPECT_TRUE(sameBytes(made, file()));
  EXPECT_EQ(history().rows, (std::vector<std::string>{"Opened sheet.bmp", c.stepName}));
  EXPECT_EQ(editor_.sliders(), levelsOf(c.made));

  // Nothing is left waiting: another poll makes no second step.
  editor_.sheetLockPoll();
  EXPECT_EQ(history().rows.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedSliderChange,
                         ::testing::Values(RefusedCase{"One",
                                                       {{Channel::Green, 5}},
                                                       {0, 40, 0, 0},
                                                       "Green 31 \u2192 5 on entry 0"},
                                           RefusedCase{"TwiceOnOneSlider",
                                                       {{Channel::Green, 5}, {Channel::Green, 9}},
                                                       {0, 72, 0, 0},
                                                       "Green 31 \u2192 9 on entry 0"},
                                           RefusedCase{"OnTwoSliders",
                                                       {{Channel::Green, 5}, {Channel::Red, 3}},
                                                       {0, 248, 24, 0},
                                                       "Red 0 \u2192 3 on entry 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The holder changed entry 0 itself: the change refused is made over its colour, never over the
// colour the sliders showed before.
TEST_F(LockHeldTest, WhatTheHolderDidComesFirst) {
  editor_.setChannel(Channel::Green, 5);
  Bytes theirs = file();
  setEntry(theirs, 0, {16, 128, 64, 0});
  writeBytes(sheetPath_, theirs);

  letGoAndPoll();
  EXPECT_EQ(entryAt(file(), 0), (Entry{16, 40, 64, 0}));
  EXPECT_EQ(history().rows,
            (std::vector<std::string>{"Opened sheet.bmp", "Changed outside the editor",
                                      "Green 16 \u2192 5 on entry 0"}));
  EXPECT_EQ(editor_.sliders(), (SliderLevels{8, 5, 2}));
}

// Another entry picked while waiting: the change refused was for the entry the sliders showed
// then, and it is not made on the one they show now.
TEST_F(LockHeldTest, AChangeForAnEntryNoLongerSelectedIsDropped) {
  const Bytes before = file();
  editor_.setChannel(Channel::Green, 5);
  editor_.pickEntryFromSheet(33);

  letGoAndPoll();
  EXPECT_TRUE(sameBytes(before, file()));
  EXPECT_EQ(history().rows.size(), 1u);
  EXPECT_EQ(editor_.selectedIndex(), 33);
  EXPECT_EQ(editor_.sliders(), levelsOf(onLevels(33)));
}

}  // namespace
}  // namespace editor::test
