// Selecting an entry, the slider notifications and the colour picker: which colours reach the
// selected entry of the file, in which order, and how many edit cycles that takes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/GridGeometry.h"

namespace editor::test {
namespace {

using Lines = std::vector<std::string>;
using Entries = std::vector<Entry>;

DisplayColor displayOf(Entry e) {
  return static_cast<DisplayColor>(e.blue) << 16 | static_cast<DisplayColor>(e.green) << 8 | e.red;
}

std::string swatch(DisplayColor c) { return "drawSwatch(" + hexColor(c) + ")"; }

// A sheet whose entry 1 is `previous` and entry 2 `selected`; entry 0 stays black.
Bytes sheetWith(Entry previous, Entry selected) {
  return makeSheet([=](int i) {
    if (i == 1) return previous;
    if (i == 2) return selected;
    return defaultEntry(i);
  });
}

// Selecting entry 2 after entry 1.
struct SelectionCase {
  const char* name;
  friend void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }
  Entry previous;
  Entry selected;
  Lines swatches;
  Entries writes;  // entry 2 in the file after each commit
  SliderLevels levels;
};

class SelectionTest : public EditorTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, WritesOncePerChangedLevelInRedGreenBlueOrder) {
  const SelectionCase& c = GetParam();
  const std::string sheet = writeSheet("a.bmp", sheetWith(c.previous, c.selected));
  startWith(sheet);
  pressCell(1);
  const Bytes before = readBytes(sheet);
  markUnwritten(sheet);
  host_.clearLog();
  snapshotAtEachGrid(sheet);

  pressCell(2);

  EXPECT_EQ(host_.errors, Lines{});
  EXPECT_EQ(host_.calls("drawSwatch"), c.swatches);
  Entries writes;
  for (const Bytes& snapshot : snapshots_) writes.push_back(entryAt(snapshot, 2));
  EXPECT_EQ(writes, c.writes);
  Bytes expected = before;
  if (!c.writes.empty()) setEntry(expected, 2, c.writes.back());
  EXPECT_TRUE(sameBytes(expected, readBytes(sheet)));
  EXPECT_EQ(written(sheet), !c.writes.empty());
  EXPECT_EQ(editor_.sliders(), c.levels);
  EXPECT_EQ(editor_.selectedIndex(), 2);
  EXPECT_EQ(editor_.highlightedIndex(), 2);
  ASSERT_FALSE(host_.log.empty());
  EXPECT_EQ(host_.log.back(), "drawHighlight(1,2)");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SelectionTest,
    ::testing::Values(
        SelectionCase{"AllChangeFromBlack",
                      {0, 0, 0, 0x21},
                      {18, 52, 86, 0x77},
                      {swatch(0x103050), swatch(0x000050), swatch(0x003050), swatch(0x103050)},
                      {{0, 0, 80, 0x77}, {0, 48, 80, 0x77}, {16, 48, 80, 0x77}},
                      {10, 6, 2}},
        // The first write combines the new red level with the old green and blue levels.
        SelectionCase{"FirstWriteMixesNewRedWithOldLevels",
                      {255, 255, 255, 0x21},
                      {18, 52, 86, 0x77},
                      {swatch(0x103050), swatch(0xf8f850), swatch(0xf83050), swatch(0x103050)},
                      {{248, 248, 80, 0x77}, {248, 48, 80, 0x77}, {16, 48, 80, 0x77}},
                      {10, 6, 2}},
        // One write, and it clears the low bits of the unchanged channels too.
        SelectionCase{"OnlyGreenChanges",
                      {16, 40, 80, 0x21},
                      {23, 52, 87, 0x77},
                      {swatch(0x103050), swatch(0x103050)},
                      {{16, 48, 80, 0x77}},
                      {10, 6, 2}},
        SelectionCase{"OnlyBlueChanges",
                      {16, 48, 80, 0x21},
                      {31, 55, 87, 0x77},
                      {swatch(0x183050), swatch(0x183050)},
                      {{24, 48, 80, 0x77}},
                      {10, 6, 3}},
        // Nothing is written and the entry keeps its low bits.
        SelectionCase{"AllEqual",
                      {16, 48, 80, 0x21},
                      {23, 55, 87, 0x77},
                      {swatch(0x103050)},
                      {},
                      {10, 6, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionTest, SelectionDrivesTheWindowInThisOrder) {
  const std::string sheet = writeSheet("a.bmp", sheetWith({0, 0, 0, 0}, {18, 52, 86, 0x77}));
  startWith(sheet);
  const std::string reload = "loadSheetPicture(" + sheet + ")";

  pressCell(2);

  const Lines expected = {centreRead(2),
                          swatch(0x103050),
                          "showSliderLevel(red,10)",
                          "showLevelText(red,10)",
                          swatch(0x000050),
                          "drawGrid",
                          reload,
                          "showSliderLevel(green,6)",
                          "showLevelText(green,6)",
                          swatch(0x003050),
                          "drawGrid",
                          reload,
                          "showSliderLevel(blue,2)",
                          "showLevelText(blue,2)",
                          swatch(0x103050),
                          "drawGrid",
                          reload,
                          "showLevelText(red,10)",
                          "showLevelText(green,6)",
                          "showLevelText(blue,2)",
                          "drawHighlight(0,2)"};
  EXPECT_EQ(host_.log, expected);
  EXPECT_EQ(editor_.colorTable()[2], 0x103050u);
  EXPECT_EQ(host_.grid[2], 0x103050u);
}

struct PressCase {
  const char* name;
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
  int x;
  int y;
  int index;
};

class PressPositionTest : public EditorTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressPositionTest, SelectsTheEntryUnderThePress) {
  const PressCase& c = GetParam();
  startWith(writeSheet("a.bmp", makeSheet()));

  // The window turns the pixel into the entry as cellAt does.
  editor_.pressEntry(cellAt(c.x, c.y));

  EXPECT_EQ(editor_.selectedIndex(), c.index);
  EXPECT_EQ(host_.calls("readGridPixel"), Lines{centreRead(c.index)});
  EXPECT_EQ(editor_.highlightedIndex(), c.index);
}

INSTANTIATE_TEST_SUITE_P(Points, PressPositionTest,
                         ::testing::Values(PressCase{"Origin", 0, 0, 0},
                                           PressCase{"LastPixelOfCell0", 11, 11, 0},
                                           PressCase{"NextColumn", 12, 11, 1},
                                           PressCase{"NextRow", 11, 12, 16},
                                           PressCase{"LastCell", 191, 191, 255},
                                           // Past the right edge runs into the next row.
                                           PressCase{"RightEdgeLine", 192, 12, 32},
                                           // Past the bottom edge wraps to row 0.
                                           PressCase{"BottomEdgeLine", 5, 192, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// With entry 2 selected at levels red 10, green 6, blue 2 while the file still holds its low
// bits.
struct SliderCase {
  const char* name;
  friend void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }
  Channel channel;
  int level;
  Entry stored;
};

class SliderTest : public EditorTest, public ::testing::WithParamInterface<SliderCase> {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    sheet_ = writeSheet("a.bmp", sheetWith({16, 48, 80, 0x21}, {23, 55, 87, 0x77}));
    startWith(sheet_);
    pressCell(1);
    pressCell(2);
    ASSERT_EQ(entryAt(readBytes(sheet_), 2), (Entry{23, 55, 87, 0x77}));
    before_ = readBytes(sheet_);
    markUnwritten(sheet_);
    host_.clearLog();
    snapshotAtEachGrid(sheet_);
  }

  std::string sheet_;
  Bytes before_;
};

TEST_P(SliderTest, EveryNotificationWritesTheSliderColour) {
  const SliderCase& c = GetParam();

  editor_.setChannel(c.channel, c.level);

  const Lines expected = {
      std::string("showLevelText(") + channelText(c.channel) + "," + std::to_string(c.level) + ")",
      swatch(displayOf(c.stored)), "drawGrid", "loadSheetPicture(" + sheet_ + ")"};
  EXPECT_EQ(host_.log, expected);
  Bytes want = before_;
  setEntry(want, 2, c.stored);
  EXPECT_TRUE(sameBytes(want, readBytes(sheet_)));
  EXPECT_TRUE(written(sheet_));
  EXPECT_EQ(editor_.colorTable()[2], displayOf(c.stored));
  EXPECT_EQ(editor_.sliders(),
            (SliderLevels{c.stored.red >> 3, c.stored.green >> 3, c.stored.blue >> 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, SliderTest,
    ::testing::Values(
        // An unchanged level still writes, clearing the low bits the entry kept.
        SliderCase{"RedUnchanged", Channel::Red, 10, {16, 48, 80, 0x77}},
        SliderCase{"GreenUnchanged", Channel::Green, 6, {16, 48, 80, 0x77}},
        SliderCase{"BlueUnchanged", Channel::Blue, 2, {16, 48, 80, 0x77}},
        SliderCase{"RedToTop", Channel::Red, 31, {16, 48, 248, 0x77}},
        SliderCase{"GreenToZero", Channel::Green, 0, {16, 0, 80, 0x77}},
        SliderCase{"BlueUp", Channel::Blue, 17, {136, 48, 80, 0x77}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SliderTest, EachNotificationOfADragIsItsOwnEditCycle) {
  editor_.setChannel(Channel::Green, 7);
  editor_.setChannel(Channel::Green, 8);
  editor_.setChannel(Channel::Green, 8);

  Entries writes;
  for (const Bytes& snapshot : snapshots_) writes.push_back(entryAt(snapshot, 2));
  EXPECT_EQ(writes, (Entries{{16, 56, 80, 0x77}, {16, 64, 80, 0x77}, {16, 64, 80, 0x77}}));
  EXPECT_EQ(host_.calls("showSliderLevel"), Lines{});
}

enum class Pointer { Down, Move, Up };

struct PickerEvent {
  Pointer kind;
  int x;
  int y;
};

// Entry 0 (black) selected, sliders at 0, 0, 0; the picker shows red x, green y, blue 100.
struct PickerCase {
  const char* name;
  friend void PrintTo(const PickerCase& c, std::ostream* os) { *os << c.name; }
  std::vector<PickerEvent> events;
  Lines reads;
  int writes;
  SliderLevels levels;
  bool dragging;
  Entry entry0;
};

class PickerTest : public EditorTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(PickerTest, PicksOnlyWhileAPressIsInProgress) {
  const PickerCase& c = GetParam();
  const std::string sheet = writeSheet("a.bmp", makeSheet());
  startWith(sheet);
  host_.picker = [](int x, int y) -> DisplayColor {
    return 100u << 16 | static_cast<DisplayColor>(y) << 8 | static_cast<DisplayColor>(x);
  };

  for (const PickerEvent& e : c.events) {
    switch (e.kind) {
      case Pointer::Down:
        editor_.pickerPress(e.x, e.y);
        break;
      case Pointer::Move:
        editor_.pickerDrag(e.x, e.y);
        break;
      case Pointer::Up:
        editor_.pickerRelease(e.x, e.y);
        break;
    }
  }

  EXPECT_EQ(host_.errors, Lines{});
  EXPECT_EQ(host_.calls("readPickerPixel"), c.reads);
  EXPECT_EQ(host_.count("drawGrid"), c.writes);
  EXPECT_EQ(editor_.sliders(), c.levels);
  EXPECT_EQ(editor_.pickerDragging(), c.dragging);
  EXPECT_EQ(entryAt(readBytes(sheet), 0), c.entry0);
  EXPECT_EQ(host_.count("drawHighlight"), 0);
  if (c.reads.empty()) {
    EXPECT_EQ(host_.log, Lines{});
  } else {
    // Every pick ends by showing the three levels the sliders now stand at.
    ASSERT_GE(host_.log.size(), 3u);
    const Lines tail(host_.log.end() - 3, host_.log.end());
    EXPECT_EQ(tail, (Lines{"showLevelText(red," + std::to_string(c.levels.red) + ")",
                           "showLevelText(green," + std::to_string(c.levels.green) + ")",
                           "showLevelText(blue," + std::to_string(c.levels.blue) + ")"}));
  }
}

const Entry kBlack0{0, 0, 0, 0x11};
const Entry kPicked80x40{96, 40, 80, 0x11};  // red 80, green 40, blue 100 quantised

INSTANTIATE_TEST_SUITE_P(
    Gestures, PickerTest,
    ::testing::Values(
        PickerCase{"MoveWithoutPress", {{Pointer::Move, 80, 40}}, {}, 0, {0, 0, 0}, false, kBlack0},
        PickerCase{
            "ReleaseWithoutPress", {{Pointer::Up, 80, 40}}, {}, 0, {0, 0, 0}, false, kBlack0},
        PickerCase{"Press",
                   {{Pointer::Down, 80, 40}},
                   {"readPickerPixel(80,40)"},
                   3,
                   {10, 5, 12},
                   true,
                   kPicked80x40},
        PickerCase{"PressMoveRelease",
                   {{Pointer::Down, 80, 40}, {Pointer::Move, 120, 40}, {Pointer::Up, 120, 64}},
                   {"readPickerPixel(80,40)", "readPickerPixel(120,40)", "readPickerPixel(120,64)"},
                   5,
                   {15, 8, 12},
                   false,
                   {96, 64, 120, 0x11}},
        PickerCase{"MoveAtUnchangedLevelsWritesNothing",
                   {{Pointer::Down, 80, 40}, {Pointer::Move, 87, 47}},
                   {"readPickerPixel(80,40)", "readPickerPixel(87,47)"},
                   3,
                   {10, 5, 12},
                   true,
                   kPicked80x40},
        PickerCase{"MoveAfterReleaseIgnored",
                   {{Pointer::Down, 80, 40}, {Pointer::Up, 80, 40}, {Pointer::Move, 8, 8}},
                   {"readPickerPixel(80,40)", "readPickerPixel(80,40)"},
                   3,
                   {10, 5, 12},
                   false,
                   kPicked80x40},
        PickerCase{"DragPastRightEdgeReadsBlack",
                   {{Pointer::Down, 80, 40}, {Pointer::Move, 192, 40}},
                   {"readPickerPixel(80,40)", "readPickerPixel(192,40)"},
                   6,
                   {0, 0, 0},
                   true,
                   kBlack0},
        PickerCase{"DragPastBottomEdgeReadsBlack",
                   {{Pointer::Down, 80, 40}, {Pointer::Move, 40, 192}},
                   {"readPickerPixel(80,40)", "readPickerPixel(40,192)"},
                   6,
                   {0, 0, 0},
                   true,
                   kBlack0},
        PickerCase{"DragPastTopLeftReadsBlack",
                   {{Pointer::Down, 80, 40}, {Pointer::Move, -1, -1}},
                   {"readPickerPixel(80,40)", "readPickerPixel(-1,-1)"},
                   6,
                   {0, 0, 0},
                   true,
                   kBlack0},
        PickerCase{"ReleaseOutsideEndsTheDragInBlack",
                   {{Pointer::Down, 80, 40}, {Pointer::Up, 300, 300}},
                   {"readPickerPixel(80,40)", "readPickerPixel(300,300)"},
                   6,
                   {0, 0, 0},
                   false,
                   kBlack0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editor::test
