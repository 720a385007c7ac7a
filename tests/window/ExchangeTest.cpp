// The palette exchange in the real window: the grid's clipboard keys, the exact-value field, and
// import and export through the File menu and the real palette-file dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "FormFixture.h"
#include "WindowTestSupport.h"
#include "palettefile/FormatTable.h"
#include "palettefile/PaletteFile.h"
#include "sheet/SheetLayout.h"
#include "window/PaletteFileDialog.h"

namespace window_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The grid is 16 cells wide with 12-pixel cells. The low four bits of the index give the column
// and the rest the row; adding 6 lands in the middle of the cell. Entry 37 is column 5, row 2, so
// the click goes to (66, 30).
QPoint cellCentre(int index) { return {12 * (index & 15) + 6, 12 * (index >> 4) + 6}; }

// Takes the bytes in the order the sheet stores them, blue first, so an expected value can be
// compared directly with what entryBytes returns. A "#RRGGBB" text reads the other way round.
Bytes entry(std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t reserved) {
  return {blue, green, red, reserved};
}

// Starts each test with entry 37 selected and the sheet's bytes kept in selected_. Tests compare
// against that copy to show that an action changed nothing, or that an undo restored every byte.
class ExchangeWindowTest : public OpenFormTest {
 protected:
  void SetUp() override {
    OpenFormTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be checked
    // here before the form is used.
    ASSERT_FALSE(HasFatalFailure());
    // Entry 37 of the fixture: blue 40, green 32, red 200, on the levels already. The click
    // previews its row, which writes the pixels.
    select(37);
    // Taken after the click, not before: selecting already writes the preview's pixels, and a copy
    // from before would differ from the sheet in every later comparison.
    selected_ = sheet();
  }

  void select(int index) {
    QTest::mouseClick(control("Image2"), Qt::LeftButton, {}, cellCentre(index));
  }

  // A key on the grid, which the click gave the focus.
  void gridKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Keys are sent only once the grid really holds the focus. The ASSERT leaves just this helper,
    // so on a failure the test body still goes on to its own checks.
    QWidget* grid = control("Image2");
    ASSERT_TRUE(waitFor([&] { return grid->hasFocus(); })) << "the grid has no focus";
    QTest::keyClick(grid, key, modifiers);
  }

  // Selecting everything first makes the typed keys replace the old value instead of adding to it.
  // Return is what enters the value; tests that need unentered text send the keys themselves.
  void typeValue(const QString& text) {
    auto* field = control<QLineEdit>("HexEdit");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  QString clipboard() const { return QGuiApplication::clipboard()->text(); }
  // As the menu shows it, without the mnemonic's mark.
  QString undoText() { return control<QAction>("Undo1")->text().remove(QLatin1Char('&')); }
  QString status() { return form->statusBar()->currentMessage(); }
  // The sheet as the selection left it.
  Bytes selected_;

  // The field marks refused text by its text colour alone, so the palette is the place to see it.
  bool shownRed() {
    return control<QLineEdit>("HexEdit")->palette().color(QPalette::Text) == QColor(Qt::red);
  }
};

// ---- Clipboard ------------------------------------------------------------------------------

TEST_F(ExchangeWindowTest, CopyKeysPutTheEntryAndItsRowOnTheClipboard) {
  // Entry 37 has red 200, green 32 and blue 40, which is C8, 20 and 28 in hex.
  gridKey(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard(), "#C82028");

  gridKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  // Each of the row's 16 colours ends in a newline, so the split yields a seventeenth, empty
  // piece. Row 2 holds entries 32 to 47, whose blue climbs by 8 a column: 0 in the first and 15 *
  // 8 = 120, or 78 in hex, in the last.
  const QStringList lines = clipboard().split('\n');
  ASSERT_EQ(lines.size(), 17) << clipboard().toStdString();
  EXPECT_EQ(lines[0], "#C82000");
  EXPECT_EQ(lines[15], "#C82078");
  EXPECT_EQ(lines[16], "");
  EXPECT_EQ(sheet(), selected_);
}

TEST_F(ExchangeWindowTest, PasteSetsTheEntryRoundedAsOneStep) {
  QGuiApplication::clipboard()->setText("#123456");

  gridKey(Qt::Key_V, Qt::ControlModifier);

  // Each channel drops to a multiple of 8: red 0x12 to 0x10, green 0x34 to 0x30, blue 0x56 to
  // 0x50. These are losses of 2, 4 and 6, and the status bar reports the largest. The reserved
  // byte stays 37.
  EXPECT_EQ(entryBytes(sheet(), 37), entry(0x50, 0x30, 0x10, 37));
  EXPECT_EQ(undoText(), "Undo Paste into entry 37");
  EXPECT_EQ(control<QLineEdit>("HexEdit")->text(), "#103050");
  EXPECT_TRUE(status().contains("colours rounded to the sliders' 32 levels: 1 entry changed by 6"))
      << status().toStdString();
  // Rounding is reported in the status bar only; no box may interrupt the paste.
  EXPECT_TRUE(modals.closed().empty());

  // A single undo has to bring back the whole sheet, pixels included, so the colour and its
  // preview belong to one step.
  control<QAction>("Undo1")->trigger();
  EXPECT_EQ(sheet(), selected_);
}

TEST_F(ExchangeWindowTest, CopiedRowPastesIntoAnotherRowWithItsReservedBytes) {
  gridKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  // Entry 200 sits in column 8 of row 12. The paste below must still fill the row from its first
  // entry, 192, and not from the clicked cell.
  select(200);

  gridKey(Qt::Key_V, Qt::ControlModifier);

  const Bytes after = sheet();
  for (int column = 0; column < 16; ++column) {
    // Colours come from row 2, but the fourth byte is the target entry's own. Only the 16 entries
    // are compared, because selecting another row has also changed the preview's pixels.
    Bytes expected = entryBytes(fixtureSheet(), static_cast<std::uint8_t>(32 + column));
    expected[3] = static_cast<std::uint8_t>(192 + column);
    EXPECT_EQ(entryBytes(after, static_cast<std::uint8_t>(192 + column)), expected) << column;
  }
  EXPECT_EQ(undoText(), "Undo Paste into row 12");
}

TEST_F(ExchangeWindowTest, TextWithoutAColourIsRefusedInABox) {
  QGuiApplication::clipboard()->setText("no colour here");

  gridKey(Qt::Key_V, Qt::ControlModifier);

  // Fatal, because the lines below index the first closed box.
  ASSERT_EQ(modals.closed().size(), 1u);
  EXPECT_EQ(modals.closed()[0].objectName, "ErrorBox");
  EXPECT_EQ(modals.closed()[0].text, "Cannot paste: the clipboard holds no colour");
  EXPECT_EQ(sheet(), selected_);
}

TEST_F(ExchangeWindowTest, TheKeysInTheValueFieldWorkOnItsText) {
  QGuiApplication::clipboard()->setText("#123456");
  auto* field = control<QLineEdit>("HexEdit");
  field->setFocus();
  ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
  field->selectAll();

  // Without a Return the pasted text stays in the field unrounded, and the sheet keeps its bytes.
  // Had the grid's paste taken the key, entry 37 would have changed.
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);

  EXPECT_EQ(field->text(), "#123456");
  EXPECT_EQ(sheet(), selected_);
}

// ---- Exact value ----------------------------------------------------------------------------

TEST_F(ExchangeWindowTest, ValueFieldAndLabelFollowTheSelectedEntry) {
  EXPECT_EQ(control<QLineEdit>("HexEdit")->text(), "#C82028");
  // The label packs five bits a channel with blue on top: levels 5, 4 and 25 give 5 * 1024 + 4 *
  // 32 + 25 = 5273, which is 1499 in hex. Entry 0 has only red, level 25, hence 0019.
  EXPECT_EQ(control<QLabel>("Bgr555Label")->text(), "BGR555 1499");

  select(0);
  EXPECT_EQ(control<QLineEdit>("HexEdit")->text(), "#C80000");
  EXPECT_EQ(control<QLabel>("Bgr555Label")->text(), "BGR555 0019");
}

TEST_F(ExchangeWindowTest, TypedColourAndEnterSetsTheEntryRounded) {
  typeValue("#FF7F01");

  // Rounding goes down even when the next level is nearer: green 7F (127) becomes 78 (120), not 80
  // (128). Red FF becomes F8 and blue 01 becomes 00. The levels 31 and 15 are what the two sliders
  // show.
  EXPECT_EQ(entryBytes(sheet(), 37), entry(0x00, 0x78, 0xF8, 37));
  EXPECT_EQ(control<QLineEdit>("HexEdit")->text(), "#F87800");
  EXPECT_EQ(control<QLabel>("Bgr555Label")->text(), "BGR555 01FF");
  EXPECT_EQ(control<QSlider>("TrackBar1")->value(), 31);
  EXPECT_EQ(control<QSlider>("TrackBar2")->value(), 15);
  EXPECT_EQ(undoText(), "Undo Colour of entry 37");
  EXPECT_FALSE(shownRed());
  EXPECT_TRUE(modals.closed().empty());
}

TEST_F(ExchangeWindowTest, InvalidTextShowsRedUntilEditedAndChangesNothing) {
  // Five digits are one short of a colour. The refused text stays in the field so that it can be
  // corrected.
  typeValue("#12345");

  EXPECT_TRUE(shownRed());
  EXPECT_EQ(control<QLineEdit>("HexEdit")->text(), "#12345");
  EXPECT_EQ(sheet(), selected_);
  EXPECT_TRUE(modals.closed().empty());

  // The sixth digit completes a valid colour, but the mark must go on the edit itself, as no
  // Return follows.
  QTest::keyClick(control("HexEdit"), Qt::Key_6);
  EXPECT_FALSE(shownRed()) << "an edit takes the mark away";

  typeValue("zz");
  ASSERT_TRUE(shownRed());
  select(40);
  EXPECT_FALSE(shownRed()) << "another entry's value is a colour";
  EXPECT_EQ(control<QLineEdit>("HexEdit")->text(), "#C82040");
}

// Undo and Redo belong to the sheet: the field's own undo would bring back text the entry no
// longer holds, for Enter to write as a new step.
TEST_F(ExchangeWindowTest, UndoAndRedoKeysInTheValueFieldWorkOnTheSheet) {
  auto* field = control<QLineEdit>("HexEdit");
  // All three channels are multiples of 8 already, so the field shows the same text after entry
  // and the redo can be checked against what was typed.
  typeValue("#204080");
  const Bytes typed = sheet();
  ASSERT_EQ(entryBytes(typed, 37), entry(0x80, 0x40, 0x20, 37));
  ASSERT_TRUE(field->hasFocus());

  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(sheet(), selected_);
  EXPECT_EQ(field->text().toStdString(), "#C82028");
  EXPECT_TRUE(field->hasFocus());

  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(sheet(), typed);
  EXPECT_EQ(field->text().toStdString(), "#204080");

  // Text typed and not entered gives way to the entry's colour after the undo.
  field->selectAll();
  // The sheet holds the typed colour again after the redo, so this undo has a step to take back.
  // It must act on that step and not on the two characters just typed.
  QTest::keyClicks(field, "#1");
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(sheet(), selected_);
  EXPECT_EQ(field->text().toStdString(), "#C82028");

  // With nothing to undo the key leaves the text alone.
  while (control<QAction>("Undo1")->isEnabled()) control<QAction>("Undo1")->trigger();
  field->selectAll();
  QTest::keyClicks(field, "#77");
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->text().toStdString(), "#77");
  EXPECT_TRUE(modals.closed().empty());
}

// ---- Import and export through the dialog ---------------------------------------------------

TEST_F(ExchangeWindowTest, ImportIntoTheRowThroughTheDialog) {
  const std::string team = path("team.gpl");
  // Red runs 3, 19, 35 and so on up to 243, each 3 above a level, while green is 255, 7 above its
  // level. The largest change is therefore 7, the figure expected in the status bar.
  writeBytes(team, [] {
    std::string text = "GIMP Palette\nName: team\n#\n";
    for (int i = 0; i < 16; ++i) text += std::to_string(i * 16 + 3) + " 255 0\tc\n";
    return Bytes(text.begin(), text.end());
  }());
  QStringList filters;
  // Registered before the action is triggered, since the handler has to act while the dialog is
  // open. Its assertions return from the lambda only; the pending check after the trigger shows
  // whether it ran.
  modals.expect([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), window::PaletteFileDialog::kObjectName);
    EXPECT_EQ(dialog->windowTitle(), "Import palette into row 2");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    filters = dialog->nameFilters();
    // This is the object name Qt's own file dialog gives its name field. A platform's native
    // dialog has no such child widget, and the assertion below would then fail.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(team));
    QTest::keyClick(name, Qt::Key_Return);
  });

  control<QAction>("Importselectedrow1")->trigger();

  EXPECT_FALSE(modals.pending());
  EXPECT_TRUE(filters.contains("GIMP palette (*.gpl)"));
  EXPECT_TRUE(filters.contains("JASC-PAL (*.pal)"));
  EXPECT_TRUE(filters.contains("Microsoft RIFF palette (*.pal)"));
  EXPECT_TRUE(filters.first().startsWith("All palette files (")) << filters.first().toStdString();
  // Starting from the whole earlier sheet means that a change to a reserved byte, another row or
  // the pixels fails the comparison too.
  Bytes expected = selected_;
  for (int i = 0; i < 16; ++i) {
    const std::size_t at = sheet::entryOffset(static_cast<std::uint8_t>(32 + i));
    expected[at] = 0;
    expected[at + 1] = 248;
    expected[at + 2] = static_cast<std::uint8_t>(i * 16);
  }
  EXPECT_EQ(sheet(), expected);
  EXPECT_EQ(undoText(), "Undo Import team.gpl into row 2");
  EXPECT_TRUE(status().contains("16 entries changed by at most 7")) << status().toStdString();
  EXPECT_TRUE(modals.closed().empty());
}

// An import that does not fit says so in the status bar once; its step's row in the History
// panel goes on saying it on hover, after later steps, an undo and a redo.
TEST_F(ExchangeWindowTest, AnImportsNoteStaysOnItsHistoryRow) {
  const std::string team = path("team.gpl");
  writeBytes(team, [] {
    std::string text = "GIMP Palette\nName: team\n#\n";
    // Twenty colours for a row of 16, so the import cannot fit and the note has to mention the 20.
    for (int i = 0; i < 20; ++i) text += std::to_string(i * 12 + 3) + " 255 0\tc\n";
    return Bytes(text.begin(), text.end());
  }());
  modals.expect([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(team));
    QTest::keyClick(name, Qt::Key_Return);
  });
  control<QAction>("Importselectedrow1")->trigger();
  EXPECT_FALSE(modals.pending());
  const QString said = status();
  const QString lead = "Imported team.gpl into row 2: ";
  ASSERT_TRUE(said.startsWith(lead)) << said.toStdString();
  // The part after the lead is the note itself, kept to be compared with the tooltip word for
  // word.
  const QString note = said.mid(lead.size());
  EXPECT_TRUE(note.contains("20")) << note.toStdString();

  auto* history = control<QListWidget>("ListBox1");
  // Looks the row up by its text on every call, so no item pointer is held across an undo or redo.
  // Yields null when the text is missing or appears twice.
  const auto row = [&](const QString& text) -> QListWidgetItem* {
    const QList<QListWidgetItem*> found = history->findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found.front() : nullptr;
  };
  const QString import = "Import team.gpl into row 2";
  ASSERT_NE(row(import), nullptr);
  EXPECT_EQ(row(import)->toolTip(), import + "\n" + note);

  const int rows = history->count();
  // A colour already on the levels, so nothing is rounded and the step has no note. The new row
  // comes last, at the index equal to the old count.
  typeValue("#103050");
  ASSERT_EQ(history->count(), rows + 1);
  QListWidgetItem* typed = history->item(rows);
  EXPECT_EQ(typed->toolTip(), typed->text()) << "a step without a note took one";
  // The first undo takes back the typed colour and the second the import; the redo then brings
  // back just the import, whose row must still carry its note.
  control<QAction>("Undo1")->trigger();
  control<QAction>("Undo1")->trigger();
  control<QAction>("Redo1")->trigger();
  ASSERT_NE(row(import), nullptr);
  EXPECT_EQ(row(import)->toolTip(), import + "\n" + note);
  EXPECT_TRUE(modals.closed().empty());
}

// Every format of palettefile's table in the dialogs: opening offers each under its own filter
// and among all palette files, saving offers each writable one; a filter names its format back.
TEST(PaletteFileDialogFilters, OfferEveryFormatOfTheTable) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    const QStringList filters = window::PaletteFileDialog::filters(save);
    std::vector<palettefile::Format> named;
    // A filter that stands for no single format, such as the one for all palette files, yields
    // nothing here and is left out of the list.
    for (const QString& filter : filters)
      if (const auto format = window::PaletteFileDialog::formatOf(filter)) named.push_back(*format);
    std::vector<palettefile::Format> expected;
    for (const palettefile::FormatInfo& info : palettefile::formats()) {
      // A format without a writer can be opened but must not be offered for saving.
      if (save && info.write == nullptr) continue;
      expected.push_back(info.format);
      const auto own = std::find_if(filters.begin(), filters.end(), [&](const QString& filter) {
        return window::PaletteFileDialog::formatOf(filter) == info.format;
      });
      // Fatal, because the checks below dereference the iterator.
      ASSERT_NE(own, filters.end()) << info.shortName;
      EXPECT_TRUE(own->startsWith(QString::fromLatin1(info.name.data(), info.name.size())))
          << own->toStdString();
      for (const std::string_view extension : info.extensions) {
        const QString pattern = "*." + QString::fromLatin1(extension.data(), extension.size());
        EXPECT_TRUE(own->contains(pattern)) << own->toStdString();
        // Only the open dialog begins with a filter that gathers all the extensions; when saving,
        // the filter has to settle on one format.
        if (!save) {
          EXPECT_TRUE(filters.first().contains(pattern)) << filters.first().toStdString();
        }
      }
    }
    // Comparing whole lists also catches a format offered twice, an extra one, or an order that
    // differs from the table's.
    EXPECT_EQ(named, expected);
  }
}

TEST_F(ExchangeWindowTest, ExportTakesTheFormatPickedByNameAndItsEnding) {
  QStringList offered;
  modals.expect([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    offered = dialog->nameFilters();
    // The format is chosen through the filter alone: the name typed below has no ending, and the
    // file is expected to gain ".gpl" from it.
    dialog->selectNameFilter("GIMP palette (*.gpl)");
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "sheet row 2");
    name->setText(QString::fromStdString(path("team")));
    QTest::keyClick(name, Qt::Key_Return);
  });

  control<QAction>("Exportselectedrow1")->trigger();

  EXPECT_FALSE(modals.pending());
  // The exact list fixes the order as well, and shows that no filter for all palette files is
  // offered when saving.
  EXPECT_EQ(offered, QStringList({"JASC-PAL (*.pal)", "Microsoft RIFF palette (*.pal)",
                                  "GIMP palette (*.gpl)", "Adobe colour table (*.act)",
                                  "Hex list (*.hex)", "Paint.NET palette (*.txt)"}));
  const palettefile::Palette written = palettefile::readPaletteFile(path("team.gpl"));
  EXPECT_EQ(written.format, palettefile::Format::Gpl);
  ASSERT_EQ(written.colours.size(), 16u);
  // The row's sixth colour is entry 32 + 5 = 37, here in red, green, blue order and not in the
  // sheet's.
  EXPECT_EQ(written.colours[5], (palettefile::Rgb{200, 32, 40}));
  EXPECT_TRUE(status().contains("Exported row 2 to team.gpl")) << status().toStdString();
  EXPECT_EQ(sheet(), selected_);
  EXPECT_TRUE(modals.closed().empty());
}

}  // namespace
}  // namespace window_test
