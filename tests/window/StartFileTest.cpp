// palette-editor FILE: the window's first activation opens the sheet it was given instead of
// asking, and falls back to asking when that file cannot be opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <functional>
#include <string>

#include "FormFixture.h"
#include "WindowTestSupport.h"

namespace window_test {
namespace {

class StartFileTest : public OpenFormTest {
 protected:
  StartFileTest() { openAtStart_ = false; }

  void start(const std::string& file) {
    form->setStartFile(file);
    form->show();
    form->activateWindow();
  }
};

TEST_F(StartFileTest, TheGivenSheetOpensWithoutAskingAndTheNextRequestStartsBesideIt) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("given"))));
  const std::string given = path("given/knight.bmp");
  writeBytes(given, fixtureSheet());
  start(given);
  ASSERT_TRUE(waitFor([&] { return form->editor().currentPath() == given; }));
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(modals.closed().empty());
  EXPECT_EQ(form->editor().historyView().rows.front(), "Opened knight.bmp");

  answer = std::nullopt;
  control<QAction>("Open1")->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], path("given"));
  EXPECT_EQ(form->editor().currentPath(), given) << "cancelling a later request keeps the sheet";
}

struct BadStart {
  const char* name;
  const char* file;
  std::function<void(const std::string& path)> make;
  const char* reason;
};

void PrintTo(const BadStart& c, std::ostream* os) { *os << c.name; }

class BadStartFileTest : public StartFileTest, public ::testing::WithParamInterface<BadStart> {};

// The error box first, then the start-up dialog as without a file; its answer opens.
TEST_P(BadStartFileTest, ShowsTheErrorThenAsks) {
  const BadStart& c = GetParam();
  const std::string bad = path(c.file);
  if (c.make) c.make(bad);
  std::size_t boxesBeforeAsking = 0;
  form->setOpenFileChooser([&](const std::string& initialDirectory) {
    boxesBeforeAsking = modals.closed().size();
    asked.push_back(initialDirectory);
    return answer;
  });
  start(bad);
  ASSERT_TRUE(waitFor([&] { return form->editor().currentPath() == sheetPath(); }));
  ASSERT_EQ(modals.closed().size(), 1u);
  EXPECT_EQ(modals.closed()[0].objectName, "ErrorBox");
  const std::string text = modals.closed()[0].text.toStdString();
  EXPECT_NE(text.find(bad), std::string::npos) << text;
  EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  EXPECT_EQ(boxesBeforeAsking, 1u);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], form->editor().startDirectory());
}

const BadStart kBadStarts[] = {
    {"Missing", "missing.bmp", nullptr, "No such file or directory"},
    {"NotASheet", "notes.bmp",
     [](const std::string& path) {
       writeBytes(path, {'n', 'o', 't', 'e', 's'});
     },
     "not a sheet"},
};

INSTANTIATE_TEST_SUITE_P(Window, BadStartFileTest, ::testing::ValuesIn(kBadStarts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace window_test
