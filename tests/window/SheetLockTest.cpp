// The window and another program of ours on one sheet: a change the window cannot make while the
// other holds the sheet's lock is said in the status bar, the window goes on running its event
// loop meanwhile, and the change is made once the lock is free; and the window and palette-tool
// writing at once keep every step of both in one history.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FormFixture.h"
#include "ToolRunner.h"
#include "WindowTestSupport.h"
#include "document/HistoryJournal.h"
#include "document/SheetLock.h"
#include "sheet/SheetLayout.h"

namespace window_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

class SheetLockTest : public OpenFormTest {
 protected:
  // The lock every program of ours takes on the open sheet, in the journal folder the window's
  // temporary home gives it.
  std::string lockPath() const {
    return document::HistoryJournal::lockPath(document::HistoryJournal::defaultFolder(),
                                              std::filesystem::canonical(sheetPath()).string());
  }
  QString status() { return form->statusBar()->currentMessage(); }
  editor::PaletteEditor& editor() { return form->editor(); }

  // palette-tool in the sheet's folder. It inherits the test's temporary home, so its journals are
  // the window's.
  cli_test::ToolRun tool(const std::vector<std::string>& args) const {
    return cli_test::runTool(args, std::filesystem::path(sheetPath()).parent_path());
  }
};

// The names of the steps `palette-tool history` lists, after its heading: each row is a marker,
// the row's number, two spaces and the name.
Names toolSteps(const cli_test::ToolRun& history) {
  Names names;
  std::istringstream in(history.out);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t at = line.find("  ", 2);
    names.push_back(at == std::string::npos ? line : line.substr(at + 2));
  }
  return names;
}

std::map<std::string, int> counted(const Names& names) {
  std::map<std::string, int> counts;
  for (const std::string& name : names) ++counts[name];
  return counts;
}

TEST_F(SheetLockTest, ASliderMovedWhileAnotherProgramHoldsTheLockIsMadeOnceItLetsGo) {
  document::SheetLock other;
  other.attach(lockPath());
  ASSERT_TRUE(other.attached());
  other.acquire(sheetPath(), std::chrono::milliseconds(0));
  const Bytes before = sheet();

  // Entry 0's blue goes from level 0 to 1; the window waits a moment for the lock, never longer.
  const auto start = std::chrono::steady_clock::now();
  control<QSlider>("TrackBar3")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(status().toStdString(), "sheet.bmp: being changed by another program (pid " +
                                        std::to_string(::getpid()) + "); try again");
  EXPECT_EQ(sheet(), before);
  EXPECT_TRUE(editor().waitingForLock());

  // The event loop runs while the window waits: a timer of the test fires, and the window's own
  // polls, several of them, write nothing.
  bool fired = false;
  QTimer::singleShot(700, [&] { fired = true; });
  EXPECT_TRUE(waitFor([&] { return fired; }));
  EXPECT_EQ(sheet(), before);
  EXPECT_TRUE(editor().waitingForLock());

  other.release();
  const Bytes made{8, 0, 200, 0};
  EXPECT_TRUE(waitFor([&] { return entryBytes(sheet(), 0) == made; }))
      << "the slider's change was not made once the lock was free";
  EXPECT_EQ(status(), "sheet.bmp is free again");
  EXPECT_FALSE(editor().waitingForLock());
  auto* list = control<QListWidget>("ListBox1");
  ASSERT_TRUE(waitFor([&] { return list->count() == 2; }));
  EXPECT_EQ(list->item(1)->text(), "Blue 0 \u2192 1 on entry 0");
  EXPECT_EQ(modals.closed().size(), 0u) << "a box came up";
}

// The window's writer changes entries 10-19, the tool's entries 20-29, each visit of an entry to
// a colour on the sliders' levels that it did not hold.
std::string visitColour(int writer, int step) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", 0x10 * (step / 10 + 1),
                writer == 0 ? 0x60 : 0xA0, writer == 0 ? 0x40 : 0x10 * (step % 10));
  return text;
}

// Selecting an entry loads it into the sliders channel by channel, each level that changes
// writing the entry with the levels set so far. Between two of those writes another program's
// step may come, and the load is then steps of its own. Here entries 0-19 and the window's
// colours differ in red alone, so that a load is one write of the colour the entry holds: no step.
class TwoWritersTest : public SheetLockTest {
 protected:
  TwoWritersTest() { openAtStart_ = false; }

  void SetUp() override {
    SheetLockTest::SetUp();
    sheet_ = fixtureSheet();
    for (std::uint8_t index = 0; index < 20; ++index) {
      const std::size_t at = sheet::entryOffset(index);
      sheet_[at] = 0x40;
      sheet_[at + 1] = 0x60;
    }
    writeBytes(sheetPath(), sheet_);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(waitFor([&] { return editor().currentPath() == sheetPath(); }));
  }

  Bytes sheet_;
};

TEST_F(TwoWritersTest, TheWindowAndPaletteToolWritingAtOnceKeepEveryStepOfBoth) {
  constexpr int kStepsEach = 100;
  // The tool must find the journals where the window keeps them.
  const char* state = std::getenv("XDG_STATE_HOME");
  ASSERT_TRUE(state != nullptr && document::HistoryJournal::defaultFolder().starts_with(state));

  std::atomic<bool> toolDone{false};
  std::atomic<int> toolFailures{0};
  std::string firstToolFailure;
  std::thread writer([&] {
    for (int i = 0; i < kStepsEach; ++i) {
      const cli_test::ToolRun run =
          tool({"set-entry", std::to_string(20 + i % 10), visitColour(1, i), "sheet.bmp"});
      if (run.status != 0 && toolFailures++ == 0) firstToolFailure = run.err;
    }
    toolDone = true;
  });

  // Each of the window's steps is refused when the tool holds the lock longer than the window
  // waits; the status bar then asks to try again, which is what the test does once it is free.
  auto* field = control<QLineEdit>("HexEdit");
  const auto windowStep = [&](const std::function<void()>& step) {
    for (;;) {
      step();
      QCoreApplication::processEvents();
      if (!editor().waitingForLock()) return true;
      if (!waitFor([&] { return !editor().waitingForLock(); })) return false;
    }
  };
  int windowFailures = 0;
  for (int i = 0; i < kStepsEach; ++i) {
    // The eyedropper selects the entry; the exact-value field gives it its colour.
    const auto entry = static_cast<std::uint8_t>(10 + i % 10);
    const QString colour = QString::fromStdString(visitColour(0, i));
    const bool done = windowStep([&] { editor().pickEntryFromSheet(entry); }) && windowStep([&] {
                        field->setText(colour);
                        QTest::keyClick(field, Qt::Key_Return);
                      });
    windowFailures += !done;
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return toolDone.load(); }, 120000)) << "the tool never ended";
  writer.join();
  EXPECT_TRUE(waitFor([&] { return !editor().waitingForLock(); }));
  EXPECT_EQ(windowFailures, 0) << "window steps still refused after the lock was free";
  EXPECT_EQ(toolFailures, 0) << "runs of set-entry failed; the first: " << firstToolFailure;
  EXPECT_EQ(modals.closed().size(), 0u) << "a box came up";

  std::map<std::string, int> expected;
  for (int e = 0; e < 10; ++e) {
    expected["Colour of entry " + std::to_string(10 + e)] = kStepsEach / 10;
    expected["Colour of entry " + std::to_string(20 + e) + " (palette-tool)"] = kStepsEach / 10;
  }
  const cli_test::ToolRun history = tool({"history", "sheet.bmp"});
  ASSERT_EQ(history.status, 0) << history.err;
  const Names steps = toolSteps(history);
  EXPECT_EQ(counted(steps), expected) << "the steps palette-tool lists";

  // The window catches up with the tool's last steps, and lists the same steps in the same order.
  editor().sheetChangedOutside();
  Names rows = editor().document().rows();
  ASSERT_FALSE(rows.empty());
  rows.erase(rows.begin());
  EXPECT_EQ(rows, steps) << "the window's history against palette-tool's";
  EXPECT_EQ(control<QListWidget>("ListBox1")->count(), 2 * kStepsEach + 1);

  const cli_test::ToolRun undo =
      tool({"undo", "--steps", std::to_string(2 * kStepsEach), "sheet.bmp"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(sheet(), sheet_) << "after undoing every step";
}

}  // namespace
}  // namespace window_test
