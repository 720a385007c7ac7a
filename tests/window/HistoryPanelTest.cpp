// Undo, Redo and the History panel on the real window.

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "FormFixture.h"

namespace window_test {
namespace {

QStringList rowsOf(QListWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
  return rows;
}

TEST_F(OpenFormTest, ShortcutsUndoAndRedoAndThePanelListsTheSteps) {
  const std::vector<std::uint8_t> opened = sheet();
  control<QPushButton>("Button10")->click();
  const std::vector<std::uint8_t> nulled = sheet();
  ASSERT_NE(nulled, opened);

  auto* list = control<QListWidget>("ListBox1");
  EXPECT_EQ(rowsOf(list), QStringList({"Opened sheet.bmp", "Null palette"}));
  auto* undo = control<QAction>("Undo1");
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "Undo Null palette");

  form->activateWindow();
  ASSERT_TRUE(waitFor([&] { return form->isActiveWindow(); }));
  QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(sheet(), opened) << "Ctrl+Z";
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(list->item(1)->foreground().color() != list->item(0)->foreground().color())
      << "the undone step is not greyed";

  QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  EXPECT_EQ(sheet(), nulled) << "Ctrl+Shift+Z";
  QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_Y));
  EXPECT_EQ(sheet(), nulled) << "Ctrl+Y";

  // A click on the first row brings the sheet back to how it was opened.
  control<QAction>("History1")->trigger();
  ASSERT_TRUE(control("Panel3")->isVisible());
  const QRect first = list->visualItemRect(list->item(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(sheet(), opened) << "clicking the first row";
}

// The panel starts hidden and, shown, covers neither of the other two panels.
TEST_F(OpenFormTest, HistoryPanelStartsHiddenBesideTheOthers) {
  QWidget* history = control("Panel3");
  EXPECT_FALSE(history->isVisible());
  for (const char* other : {"Panel1", "Panel2"})
    EXPECT_FALSE(history->geometry().intersects(control(other)->geometry())) << other;
}

}  // namespace
}  // namespace window_test
