// A gesture as one object: committed, its writes are one step; cancelled or destroyed before its
// end, the sheet holds what it held before the gesture, byte for byte, with no step and the redo
// steps it had dropped back; a step another program made meanwhile is never written over.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DocumentTestSupport.h"
#include "document/Gesture.h"
#include "sheet/Palette.h"

namespace document {
namespace {

using sheet::test::sameFileBytes;
using test::Bytes;
using test::DocumentTest;

void setIn(Gesture& gesture, std::uint8_t index, sheet::DisplayColor colour) {
  gesture.apply("Colour of entry " + std::to_string(index), {entryBytes(index)},
                [&](sheet::SheetBuffer& b) { sheet::storeEntryColor(b, index, colour); });
}

struct EndCase {
  const char* label;
  std::function<void(std::optional<Gesture>&)> end;
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }
};

class GestureEndTest : public DocumentTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GestureEndTest, AnUncommittedGestureLeavesNothing) {
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  test::setColour(document, 5, sheet::sliderColor({1, 2, 3}));
  test::setColour(document, 6, sheet::sliderColor({4, 5, 6}));
  document.undo();
  const Bytes before = sheetBytes();
  const std::vector<std::string> rows = document.rows();

  std::optional<Gesture> gesture(std::in_place, document);
  setIn(*gesture, 40, sheet::sliderColor({7, 8, 9}));
  setIn(*gesture, 41, sheet::sliderColor({10, 11, 12}));
  setIn(*gesture, 40, sheet::sliderColor({13, 14, 15}));
  ASSERT_FALSE(sameFileBytes(before, sheetBytes())) << "each change is written at once";
  GetParam().end(gesture);

  EXPECT_TRUE(sameFileBytes(before, sheetBytes()));
  EXPECT_EQ(document.rows(), rows);
  EXPECT_TRUE(document.canRedo()) << "the redo the gesture had dropped is back";
  document.redo();
  EXPECT_EQ(document.history().position(), 2u);
  // And the next program to open the sheet finds the same.
  const auto next = openEditor();
  EXPECT_EQ(next->document.rows(), document.rows());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, GestureEndTest,
    ::testing::Values(EndCase{"Cancelled", [](std::optional<Gesture>& g) { g->cancel(); }},
                      EndCase{"Destroyed", [](std::optional<Gesture>& g) { g.reset(); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentTest, ACommittedGestureIsOneNamedStep) {
  const Bytes original = sheetBytes();
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  {
    Gesture gesture(document);
    setIn(gesture, 40, sheet::sliderColor({7, 8, 9}));
    setIn(gesture, 41, sheet::sliderColor({10, 11, 12}));
    gesture.name("Two entries");
    gesture.commit();
  }
  EXPECT_EQ(document.rows().back(), "Two entries");
  EXPECT_EQ(document.history().size(), 1u);
  document.undo();
  EXPECT_TRUE(sameFileBytes(original, sheetBytes()));
}

// A byte another program changed during the gesture keeps that program's value.
TEST_F(DocumentTest, ACancelKeepsWhatAnotherProgramWroteMeanwhile) {
  const Bytes original = sheetBytes();
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  Gesture gesture(document);
  setIn(gesture, 40, sheet::sliderColor({7, 8, 9}));
  const std::size_t blue = sheet::entryOffset(40);
  writeOutside(blue, {0x99});
  gesture.cancel();

  Bytes expected = original;
  expected[blue] = 0x99;
  EXPECT_TRUE(sameFileBytes(expected, sheetBytes()));
}

}  // namespace
}  // namespace document
