// Names and folders that come from outside the program: file names that look like markup, and
// the folder of the last chosen file deleted behind the window's back.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FormFixture.h"
#include "WindowTestSupport.h"

namespace window_test {
namespace {

using FileNamesTest = OpenFormTest;

TEST_F(FileNamesTest, ErrorBoxShowsAMarkupLikeFileNameAsItIs) {
  const std::string marked = path("<i>x<br>y.bmp");
  writeBytes(marked, fixtureSheet());
  answer = marked;
  control<QAction>("Open1")->trigger();
  ASSERT_EQ(form->editor().currentPath(), marked);
  // The sheet turns into some other file while open, so the next edit refuses it.
  writeBytes(marked, {'n', 'o', 't', 'e', 's', '\n'});

  control<QPushButton>("Button10")->click();

  ASSERT_EQ(modals.closed().size(), 1u);
  const ModalWatcher::Closed& box = modals.closed().front();
  EXPECT_EQ(box.objectName, "ErrorBox");
  EXPECT_EQ(box.textFormat, Qt::PlainText);
  EXPECT_TRUE(box.text.contains(QString::fromStdString(marked))) << box.text.toStdString();
}

// The real dialog, answered by typing the name into its file-name field.
TEST_F(FileNamesTest, OpenDialogStartsInTheNearestFolderLeftAfterTheLastOneIsDeleted) {
  form->setOpenFileChooser(nullptr);
  const QString kept = QString::fromStdString(path("kept"));
  const QString gone = kept + "/gone";
  ASSERT_TRUE(QDir().mkpath(gone));
  const std::string inside = (gone + "/inside.bmp").toStdString();
  writeBytes(inside, fixtureSheet());
  modals.expect([&](QWidget* modal) {
    auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(inside));
    QTest::keyClick(name, Qt::Key_Return);
  });
  control<QAction>("Open1")->trigger();
  ASSERT_EQ(QDir::current().canonicalPath(), QDir(gone).canonicalPath());
  ASSERT_TRUE(QDir(gone).removeRecursively());

  std::vector<QString> startedIn;
  for (int request = 0; request < 2; ++request) {
    modals.expect([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      startedIn.push_back(dialog->directory().canonicalPath());
      dialog->reject();
    });
    control<QAction>("Open1")->trigger();
  }

  EXPECT_EQ(startedIn, (std::vector<QString>(2, QDir(kept).canonicalPath())));
  EXPECT_TRUE(modals.closed().empty()) << modals.closed().front().text.toStdString();
  EXPECT_FALSE(modals.pending());
}

}  // namespace
}  // namespace window_test
