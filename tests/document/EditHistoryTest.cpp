// The history of edits in one session: every command undoes and redoes byte for byte, a gesture is
// one step, undo and redo never overwrite what another program wrote, and steps cost no more than
// the bytes they changed.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "sheet/Layout.h"
#include "sheet/PaletteRows.h"
#include "sheet/RangeTools.h"

namespace document {
namespace {

using sheet::test::sameFileBytes;
using test::Bytes;
using test::colourStepName;
using test::DocumentTest;
using test::setColour;

constexpr std::uint8_t kDragEntry = 84;  // in palette row 5, which CopyRow writes
constexpr sheet::DisplayColor kColour = 0x00F8A010;
constexpr const char* kOutsideRow = "Changed outside the editor";

std::size_t differingBytes(const Bytes& a, const Bytes& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

sheet::Selection entriesFrom(int first, int last) {
  sheet::Selection selection;
  for (int i = first; i <= last; ++i) selection.push_back(static_cast<std::uint8_t>(i));
  return selection;
}

sheet::SheetBuffer& scratch() {
  static sheet::SheetBuffer buffer;
  return buffer;
}

// Every kind of command the editor sends through the document, with the ranges it declares.
struct Command {
  std::string label;
  std::string name;
  std::function<ByteRanges(const sheet::SheetBuffer&)> writes;
  SheetDocument::Change change;
  friend void PrintTo(const Command& c, std::ostream* os) { *os << c.label; }
};

const ByteRanges kLayoutBytes = {{sheet::kPixelOffset, sheet::LayoutBand::kRegionEnd}};

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"Colour", colourStepName(kDragEntry),
       [](const sheet::SheetBuffer&) { return ByteRanges{entryBytes(kDragEntry)}; },
       [](sheet::SheetBuffer& b) { sheet::storeEntryColor(b, kDragEntry, kColour); }},
      {"CopyEntry", "Copy entry 3 to entry 200",
       [](const sheet::SheetBuffer&) { return ByteRanges{entryBytes(200)}; },
       [](sheet::SheetBuffer& b) { sheet::copyEntry(b, 3, 200); }},
      {"CopyRow", "Copy row 2 to row 5",
       [](const sheet::SheetBuffer&) { return ByteRanges{rowBytes(5)}; },
       [](sheet::SheetBuffer& b) { sheet::copyRow(b, 2, 5); }},
      {"Preview", "Preview row 3",
       [](const sheet::SheetBuffer&) { return ByteRanges{pixelBytes()}; },
       [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 3, 11, false); }},
      {"NullPalette", "Null palette",
       [](const sheet::SheetBuffer&) { return ByteRanges{pixelBytes()}; },
       [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 1, 1, false); }},
      {"ConvertToNew", "Convert to new lurvan",
       [](const sheet::SheetBuffer&) { return kLayoutBytes; },
       [](sheet::SheetBuffer& b) { sheet::toNewLayout(b, scratch()); }},
      {"RevertToOld", "Revert to old lurvan",
       [](const sheet::SheetBuffer&) { return kLayoutBytes; },
       [](sheet::SheetBuffer& b) { sheet::toOldLayout(b, scratch()); }},
      {"HueAcrossTwoRows", "Hue",
       [](const sheet::SheetBuffer&) { return sheet::colourToolBytes(entriesFrom(10, 21)); },
       [](sheet::SheetBuffer& b) {
         const sheet::Selection selection = entriesFrom(10, 21);
         sheet::shiftHue(b, selection, sheet::selectedColours(b, selection), 90);
       }},
      {"CopyRange", "Copy entries 10-21 to 80",
       [](const sheet::SheetBuffer&) { return sheet::copyRangeBytes(entriesFrom(10, 21), 80); },
       [](sheet::SheetBuffer& b) { sheet::copyRange(b, entriesFrom(10, 21), 80); }},
      {"SwapAndRemap", "Swap entries 17 and 200",
       [](const sheet::SheetBuffer& b) { return sheet::swapEntriesBytes(b, 17, 200); },
       [](sheet::SheetBuffer& b) { sheet::swapEntriesAndRemap(b, 17, 200); }},
  };
  return all;
}

class CommandHistoryTest : public DocumentTest, public ::testing::WithParamInterface<Command> {};

TEST_P(CommandHistoryTest, UndoAndRedoGiveTheExactBytes) {
  const Command& command = GetParam();
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  const Bytes before = sheetBytes();
  document.apply(command.name, command.writes(editor->buffer), command.change);
  const Bytes after = sheetBytes();
  ASSERT_FALSE(sameFileBytes(before, after)) << "the command changes nothing on the fixture";

  ASSERT_EQ(document.history().size(), 1u);
  EXPECT_EQ(document.undoText(), "Undo " + command.name);
  // Only the bytes that differ are kept.
  EXPECT_EQ(document.history().changedBytes(0), differingBytes(before, after));

  document.undo();
  EXPECT_TRUE(sameFileBytes(before, sheetBytes()));
  EXPECT_FALSE(document.canUndo());
  EXPECT_EQ(document.redoText(), "Redo " + command.name);
  document.redo();
  EXPECT_TRUE(sameFileBytes(after, sheetBytes()));
  EXPECT_EQ(document.history().size(), 1u);
  EXPECT_FALSE(document.canRedo());
}

// The command, then a slider drag over an entry (one CopyRow and Colour also write), in one
// gesture: one step, whose undo goes back to before the command.
TEST_P(CommandHistoryTest, GestureWithADragIsOneStep) {
  const Command& command = GetParam();
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  const Bytes before = sheetBytes();
  document.beginGesture();
  document.apply(command.name, command.writes(editor->buffer), command.change);
  for (int level = 1; level <= 5; ++level)
    setColour(document, kDragEntry, sheet::sliderColor({level, 31 - level, level * 3}));
  document.endGesture();
  const Bytes after = sheetBytes();

  ASSERT_EQ(document.history().size(), 1u);
  EXPECT_EQ(document.history().changedBytes(0), differingBytes(before, after));
  document.undo();
  EXPECT_TRUE(sameFileBytes(before, sheetBytes()));
  document.redo();
  EXPECT_TRUE(sameFileBytes(after, sheetBytes()));
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandHistoryTest, ::testing::ValuesIn(commands()),
                         [](const auto& info) { return info.param.label; });

class GestureTest : public DocumentTest {};

TEST_F(GestureTest, DragOfFiveColoursIsOneStepNamedByTheGesture) {
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  const Bytes before = sheetBytes();
  document.beginGesture();
  document.nameGesture("Red slider");
  for (int level = 1; level <= 5; ++level)
    setColour(document, kDragEntry, sheet::sliderColor({level, 0, 0}));
  document.endGesture();

  ASSERT_EQ(document.history().size(), 1u);
  EXPECT_EQ(document.undoText(), "Undo Red slider");
  document.undo();
  EXPECT_TRUE(sameFileBytes(before, sheetBytes()));
}

TEST_F(GestureTest, GestureThatChangedNothingAddsNoStepAndKeepsTheRedo) {
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  setColour(document, 5, kColour);
  document.undo();
  const Bytes start = sheetBytes();
  const sheet::DisplayColor original = sheet::entryColor(editor->buffer, kDragEntry);

  // A drag that comes back to where it began, then a write of the colour already there.
  document.beginGesture();
  setColour(document, kDragEntry, kColour);
  setColour(document, kDragEntry, original);
  document.endGesture();
  setColour(document, kDragEntry, original);

  EXPECT_EQ(document.history().size(), 1u);
  EXPECT_TRUE(document.canRedo());
  EXPECT_TRUE(sameFileBytes(start, sheetBytes()));
}

TEST_F(DocumentTest, NewStepAfterUndosDropsTheRedoTail) {
  std::vector<Bytes> states;
  {
    const auto editor = openEditor();
    SheetDocument& document = editor->document;
    states.push_back(sheetBytes());
    for (std::uint8_t entry : {84, 85, 86}) setColour(document, entry, kColour);
    document.undo();
    document.undo();
    states.push_back(sheetBytes());
    setColour(document, 87, kColour);
    states.push_back(sheetBytes());

    EXPECT_EQ(document.rows(), (std::vector<std::string>{"Opened sheet.bmp", colourStepName(84),
                                                         colourStepName(87)}));
    EXPECT_FALSE(document.canRedo());
    EXPECT_EQ(document.redoText(), "Redo");
  }
  // The journal holds the same history.
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  EXPECT_EQ(document.rows(),
            (std::vector<std::string>{"Opened sheet.bmp", colourStepName(84), colourStepName(87)}));
  document.undo();
  EXPECT_TRUE(sameFileBytes(states[1], sheetBytes()));
  document.undo();
  EXPECT_TRUE(sameFileBytes(states[0], sheetBytes()));
  document.moveTo(2);
  EXPECT_TRUE(sameFileBytes(states[2], sheetBytes()));
}

// A step's note stays with it while it is renamed, while steps after it come and go, and while
// a gesture's step that came back to where it began goes; the journal keeps none.
TEST_F(DocumentTest, AStepsNoteStaysWithItInMemoryOnly) {
  {
    const auto editor = openEditor();
    SheetDocument& document = editor->document;
    setColour(document, 84, kColour);
    setColour(document, 85, kColour);
    document.noteStep(0, "4 colours were dropped");
    document.beginGesture();
    setColour(document, 86, kColour);
    document.nameGesture("Drag entry 86");
    document.endGesture();
    document.undo();
    setColour(document, 87, kColour);
    document.beginGesture();
    setColour(document, 88, kColour);
    setColour(document, 88, kColour + 8);
    document.cancelGesture();
    document.noteStep(2, "rounded");
    EXPECT_EQ(document.rows(), (std::vector<std::string>{"Opened sheet.bmp", colourStepName(84),
                                                         colourStepName(85), colourStepName(87)}));
    EXPECT_EQ(document.rowNotes(),
              (std::vector<std::string>{"", "4 colours were dropped", "", "rounded"}));
  }
  const auto editor = openEditor();
  EXPECT_EQ(editor->document.rowNotes(), (std::vector<std::string>{"", "", "", ""}));
}

// Undo and redo against another program writing the sheet between the editor's cycles.
enum class Direction { Undo, Redo };
void PrintTo(Direction d, std::ostream* os) { *os << (d == Direction::Undo ? "Undo" : "Redo"); }

class ConflictTest : public DocumentTest, public ::testing::WithParamInterface<Direction> {
 protected:
  // Makes one colour step and, for a redo, undoes it, so the step stands ready in the direction
  // under test; `target_` is what the move should leave.
  void prepare(SheetDocument& document) {
    const Bytes before = sheetBytes();
    setColour(document, kDragEntry, kColour);
    target_ = before;
    if (GetParam() == Direction::Redo) {
      target_ = sheetBytes();
      document.undo();
    }
  }
  void move(SheetDocument& document) {
    GetParam() == Direction::Undo ? document.undo() : document.redo();
  }
  std::string verb() const { return GetParam() == Direction::Undo ? "undo" : "redo"; }

  Bytes target_;
};

TEST_P(ConflictTest, ChangeInsideTheStepIsRefusedAndNothingMoves) {
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  prepare(document);
  // Blue and green of the entry: both bytes are in the step's run.
  writeOutside(sheet::entryOffset(kDragEntry), {0x11, 0x22});
  const Bytes changed = sheetBytes();
  const std::size_t position = document.history().position();

  try {
    move(document);
    FAIL() << "the " << verb() << " went through";
  } catch (const HistoryConflict& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot " + verb() + " " + colourStepName(kDragEntry) +
                                         ": the sheet was changed outside the editor at 2 of "
                                         "its bytes");
  }
  EXPECT_TRUE(sameFileBytes(changed, sheetBytes()));
  EXPECT_EQ(document.history().position(), position);
  EXPECT_EQ(document.history().size(), 1u);
}

TEST_P(ConflictTest, ChangeElsewhereIsKept) {
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  prepare(document);
  // A pixel, and the reserved byte of the very entry: inside the range the colour change
  // declared, but not a byte it changed.
  constexpr std::size_t kPixel = sheet::kPixelOffset + 1000;
  constexpr std::size_t kReserved = sheet::entryOffset(kDragEntry) + 3;
  writeOutside(kPixel, {0x77});
  writeOutside(kReserved, {0x99});

  move(document);
  Bytes expected = target_;
  expected[kPixel] = 0x77;
  expected[kReserved] = 0x99;
  EXPECT_TRUE(sameFileBytes(expected, sheetBytes()));
}

INSTANTIATE_TEST_SUITE_P(Directions, ConflictTest,
                         ::testing::Values(Direction::Undo, Direction::Redo), [](const auto& info) {
                           return info.param == Direction::Undo ? "Undo" : "Redo";
                         });

// A move over several steps stops at the one another program changed; the steps undone before
// it stay undone, and the journal knows where the history stands.
TEST_F(DocumentTest, MoveToStopsAtTheConflictingStep) {
  std::vector<Bytes> states{sheetBytes()};
  {
    const auto editor = openEditor();
    SheetDocument& document = editor->document;
    for (std::uint8_t entry : {84, 85, 86}) {
      setColour(document, entry, kColour);
      states.push_back(sheetBytes());
    }
    writeOutside(sheet::entryOffset(85), {0x01});
    EXPECT_THROW(document.moveTo(0), HistoryConflict);
    EXPECT_EQ(document.history().position(), 2u);
  }
  Bytes expected = states[2];
  expected[sheet::entryOffset(85)] = 0x01;
  EXPECT_TRUE(sameFileBytes(expected, sheetBytes()));

  const auto editor = openEditor();
  EXPECT_EQ(editor->document.rows()[0], "Opened sheet.bmp");
  EXPECT_EQ(editor->document.history().position(), 2u);
  editor->document.redo();
  for (std::size_t i = 0; i < sheet::kEntrySize; ++i)
    expected[sheet::entryOffset(86) + i] = states[3][sheet::entryOffset(86) + i];
  EXPECT_TRUE(sameFileBytes(expected, sheetBytes()));
}

TEST_F(DocumentTest, OutsideChangeIsARowThatUndoAndRedoPassOver) {
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  const Bytes start = sheetBytes();
  setColour(document, kDragEntry, kColour);
  const Bytes after = sheetBytes();
  EXPECT_FALSE(document.noticeOutsideChange());

  constexpr std::size_t kPixel = sheet::kPixelOffset + 5;
  writeOutside(kPixel, {0x42});
  EXPECT_TRUE(document.noticeOutsideChange());
  EXPECT_FALSE(document.noticeOutsideChange());
  EXPECT_EQ(document.rows(), (std::vector<std::string>{"Opened sheet.bmp",
                                                       colourStepName(kDragEntry), kOutsideRow}));
  EXPECT_EQ(document.undoText(), "Undo " + colourStepName(kDragEntry));
  EXPECT_FALSE(document.canRedo());

  document.undo();
  Bytes expected = start;
  expected[kPixel] = 0x42;
  EXPECT_TRUE(sameFileBytes(expected, sheetBytes()));
  EXPECT_FALSE(document.canUndo());
  document.redo();
  expected = after;
  expected[kPixel] = 0x42;
  EXPECT_TRUE(sameFileBytes(expected, sheetBytes()));
}

// A preview rewrites every pixel; its step keeps each changed byte twice (before and after) and
// next to nothing else.
TEST_F(DocumentTest, PreviewStepCostsTwiceTheChangedBytes) {
  Bytes image = sheet::test::makeSheetImage();
  // Sprites in palette row 0 and the portrait in row 8, as a sheet usually is.
  for (std::size_t p = sheet::kPixelOffset; p < sheet::kSheetSize; ++p) image[p] &= 0x0F;
  for (std::size_t row = 0; row < sheet::PortraitRegion::kRows; ++row)
    for (std::size_t c = 0; c < sheet::PortraitRegion::kColumns; ++c)
      image[sheet::PortraitRegion::kNewLayoutBase + row * sheet::kRowStride + c] |= 0x80;
  writeSheetBytes(image);

  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  document.apply("Preview row 3", {pixelBytes()},
                 [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 3, 11, false); });
  const History& history = document.history();
  ASSERT_EQ(history.size(), 1u);
  const std::size_t changed = history.changedBytes(0);
  EXPECT_EQ(changed, sheet::kPixelBytes);
  constexpr std::size_t kSmallHeader = 4 * History::kRunHeaderSize;
  EXPECT_LE(history.encodedRuns(0).size(), 2 * changed + kSmallHeader);
  EXPECT_LE(history.memoryBytes(), 2 * changed + kSmallHeader + 256);
}

}  // namespace
}  // namespace document
