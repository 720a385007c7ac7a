// What the window shows to guide the hand: the selected entries' pixels on the sheet, the frame
// that stands out on every colour, the tools' amounts, the keys that reach their commands from
// anywhere, and what a release wrote.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "FormFixture.h"
#include "WindowTestSupport.h"
#include "editor/PaletteExchange.h"
#include "sheet/Palette.h"
#include "sheet/SheetLayout.h"
#include "window/PictureView.h"
#include "window/SheetForm.h"

namespace window_test {
namespace {

using editor::RangeSlider;

QPoint cellCentre(int index) { return {12 * (index & 15) + 6, 12 * (index >> 4) + 6}; }

std::uint8_t pixelIndex(const std::vector<std::uint8_t>& sheet, int x, int y) {
  return sheet[sheet::storedRowOffset(sheet::storedRowOfImageRow(static_cast<std::size_t>(y)),
                                      static_cast<std::size_t>(x))];
}

class GuidanceTest : public OpenFormTest {
 protected:
  // Selects `index` alone, without the release that would preview its row.
  void select(std::uint8_t index) {
    form->editor().pressEntry(index);
    form->editor().releaseOffTheGrid();
  }
  std::vector<std::uint8_t> rowColours(const std::vector<std::uint8_t>& bytes, int row) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(sheet::entryOffset(16 * row));
    return {from, from + 64};
  }
};

// A shared entry shows before it is changed: the highlight marks exactly the pixels that use
// the selected entries, and follows the selection.
TEST_F(GuidanceTest, HighlightMarksThePixelsOfTheSelectedEntries) {
  const std::vector<std::uint8_t> bytes = sheet();
  const auto marked = [&](const std::vector<std::uint8_t>& entries) -> ::testing::AssertionResult {
    const QImage& mask = form->form()->highlightMask();
    if (mask.isNull()) return ::testing::AssertionFailure() << "no highlight";
    for (int y = 0; y < sheet::kSheetHeight; ++y)
      for (int x = 0; x < sheet::kSheetWidth; ++x) {
        const std::uint8_t index = pixelIndex(bytes, x, y);
        const bool uses = std::find(entries.begin(), entries.end(), index) != entries.end();
        if ((qGray(mask.pixel(x, y)) != 0) != uses)
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") of entry " << int(index);
      }
    return ::testing::AssertionSuccess();
  };
  select(0x25);
  EXPECT_TRUE(marked({0x25}));
  form->editor().pressEntry(0x27, {true, false, false});
  form->editor().releaseOffTheGrid();
  EXPECT_TRUE(marked({0x25, 0x26, 0x27}));

  control<QAction>("Highlightsheet1")->trigger();
  EXPECT_TRUE(form->form()->highlightMask().isNull()) << "View > Highlight turns it off";
  EXPECT_TRUE(control<window::PictureView>("Image1")->cover().isNull());
}

// Yellow outside, and inside it black on a light entry, white on a dark one; the line between
// the sprite and portrait rows.
TEST_F(GuidanceTest, SelectedFrameStandsOutOnEveryColour) {
  auto* grid = control("Image2");
  for (const std::uint8_t index : {std::uint8_t{0x00}, std::uint8_t{0x5A}, std::uint8_t{0xF3}}) {
    select(index);
    const QImage shown = grid->grab().toImage();
    const int left = 12 * (index & 15);
    const int top = 12 * (index >> 4);
    const editor::DisplayColor colour = form->editor().colorTable()[index];
    const sheet::Channels c = sheet::splitChannels(colour);
    const bool light = (c.red * 299 + c.green * 587 + c.blue * 114) / 1000 >= 128;
    EXPECT_EQ(QColor(shown.pixel(left, top + 6)), QColor(Qt::yellow)) << int(index);
    EXPECT_EQ(QColor(shown.pixel(left + 1, top + 6)), light ? QColor(Qt::black) : QColor(Qt::white))
        << int(index);
  }
  const QImage shown = grid->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(100, 96)), QColor(64, 64, 64)) << "the sprite/portrait line";
}

// A typed amount is the slider's gesture in one go: the same bytes, the same step, its amount
// in the name; Repeat runs it again on another selection.
TEST_F(GuidanceTest, AmountFieldsDriveTheSameBytesAsTheSlidersAndRepeat) {
  struct Case {
    const char* field;
    RangeSlider slider;
    int amount;
    const char* name;
  };
  const Case cases[] = {
      {"HueEdit", RangeSlider::Hue, 30, "Hue +30\u00B0 on entries 32\u201347"},
      {"SaturationEdit", RangeSlider::Saturation, -40, "Saturation \u221240 on entries 32\u201347"},
      {"LightnessEdit", RangeSlider::Lightness, 25, "Lightness +25 on entries 32\u201347"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    writeBytes(sheetPath(), fixtureSheet());
    control<QAction>("Open1")->trigger();
    select(32);
    control<QAction>("Selectrow1")->trigger();
    auto* field = control<QSpinBox>(c.field);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::number(c.amount));
    QTest::keyClick(field, Qt::Key_Return);
    const std::vector<std::uint8_t> typed = sheet();
    ASSERT_NE(typed, fixtureSheet());
    const auto& history = form->editor().document().history();
    EXPECT_EQ(history.name(history.size() - 1), c.name);

    control<QAction>("Undo1")->trigger();
    ASSERT_EQ(sheet(), fixtureSheet());
    form->editor().beginRangeDrag(c.slider);
    form->editor().setRangeLevel(c.slider, c.amount);
    form->editor().endRangeDrag(c.slider);
    EXPECT_EQ(sheet(), typed) << "the slider at the same amount";

    // Row 3 the same way, by Ctrl+Shift+T.
    select(48);
    control<QAction>("Selectrow1")->trigger();
    const std::vector<std::uint8_t> before = sheet();
    control("Image2")->setFocus();
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    const std::vector<std::uint8_t> repeated = sheet();
    EXPECT_EQ(rowColours(repeated, 2), rowColours(typed, 2));
    EXPECT_NE(rowColours(repeated, 3), rowColours(before, 3)) << "Repeat changed nothing";
    EXPECT_TRUE(
        control<QAction>("Repeatlasttool1")->text().contains(QString::number(std::abs(c.amount))));
  }
}

// The clipboard keys work wherever the focus is, except in a text field, where they are the
// field's own.
TEST_F(GuidanceTest, ClipboardKeysWorkAnywhereButInTextFields) {
  select(0x25);
  QApplication::clipboard()->clear();
  auto* slider = control<QSlider>("TrackBar1");
  slider->setFocus();
  ASSERT_TRUE(waitFor([&] { return slider->hasFocus(); }));
  QTest::keySequence(form.get(), QKeySequence::Copy);
  const QString entry = QApplication::clipboard()->text();
  EXPECT_TRUE(entry.startsWith('#')) << entry.toStdString();

  auto* field = control<QLineEdit>("HexEdit");
  field->setFocus();
  field->setText(QStringLiteral("#12"));
  field->selectAll();
  QTest::keySequence(field, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), "#12");
  const std::vector<std::uint8_t> before = sheet();
  QApplication::clipboard()->setText(entry);
  field->clear();
  QTest::keySequence(field, QKeySequence::Paste);
  EXPECT_EQ(field->text(), entry);
  EXPECT_EQ(sheet(), before) << "a paste in the field wrote the sheet";
}

// A Color Edit release rewrites every pixel; the status bar says so and how to take it back.
// The toolbar's buttons keep their short names while the menu items are renamed after their
// step, and follow their items' state and tips: a drag renames Undo at every notification.
TEST_F(GuidanceTest, ToolbarButtonsKeepShortNamesAndFollowTheirItems) {
  auto* bar = control<QToolBar>("MainToolBar");
  auto* undoItem = control<QAction>("Undo1");
  auto* undo = qobject_cast<QToolButton*>(bar->widgetForAction(control<QAction>("Undo1Tool")));
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  editor::PaletteEditor& editor = form->editor();
  editor.beginSliderDrag();
  for (int level = 1; level <= 3; ++level) {
    editor.setChannel(editor::Channel::Green, level);
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(), undoItem->toolTip());
    EXPECT_NE(undoItem->text(), "&Undo") << "the menu item does not name its step";
  }
  editor.endSliderDrag();
  ASSERT_NE(sheet(), fixtureSheet());
  QTest::mouseClick(undo, Qt::LeftButton);
  EXPECT_EQ(sheet(), fixtureSheet());
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->toolTip(), undoItem->toolTip());
}

TEST_F(GuidanceTest, StatusBarSaysWhatAReleaseWrote) {
  auto* grid = control("Image2");
  QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(0x25));
  const QString said = form->statusBar()->currentMessage();
  EXPECT_TRUE(said.startsWith("Preview rows 2 and 10 written to all 124,928 pixels"))
      << said.toStdString();
  EXPECT_TRUE(said.contains("Ctrl+Z")) << said.toStdString();
}

}  // namespace
}  // namespace window_test
