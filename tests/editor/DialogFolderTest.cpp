// The open dialog's folder and the start directory when the folders they come from are deleted:
// the nearest folder that is left, and no error.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/DialogFolder.h"

namespace editor::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Paths in the cases are relative to the test's folder, except that "" stays empty, "gone/..."
// lies under a top-level folder that does not exist, and "/" is the root.
struct FolderCase {
  const char* name;
  friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
  Lines folders;  // made before the call
  Lines files;
  const char* remembered;
  const char* start;
  const char* home;
  const char* expected;
};

class DialogFolderFromTest : public EditorTest, public ::testing::WithParamInterface<FolderCase> {
 protected:
  std::string at(const std::string& name) const {
    if (name.empty() || name == "/") return name;
    if (name.starts_with("gone/")) return missingTop() + name.substr(4);
    return path(name);
  }

  // A top-level folder that does not exist, so that nothing below the root is left of its paths.
  std::string missingTop() const { return "/" + dir_.filename().string() + "-missing"; }
};

TEST_P(DialogFolderFromTest, TakesTheNearestFolderThatIsLeft) {
  const FolderCase& c = GetParam();
  ASSERT_FALSE(fs::exists(missingTop()));
  for (const std::string& folder : c.folders) fs::create_directories(at(folder));
  for (const std::string& file : c.files) writeBytes(at(file), Bytes{'x'});

  EXPECT_EQ(dialogFolderFrom(at(c.remembered), at(c.start), at(c.home)), at(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFolderFromTest,
    ::testing::Values(
        FolderCase{"RememberedFolderLeft",
                   {"top/a/b", "start", "home"},
                   {},
                   "top/a/b",
                   "start",
                   "home",
                   "top/a/b"},
        FolderCase{"TrailingSlash", {"top/a", "start"}, {}, "top/a/b/", "start", "home", "top/a"},
        FolderCase{"DeletedGivesItsParent",
                   {"top/a", "start", "home"},
                   {},
                   "top/a/b",
                   "start",
                   "home",
                   "top/a"},
        FolderCase{"ParentDeletedTooGivesTheGrandparent",
                   {"top", "start", "home"},
                   {},
                   "top/a/b",
                   "start",
                   "home",
                   "top"},
        FolderCase{"FileInPlaceOfTheFolderGivesItsParent",
                   {"top", "start"},
                   {"top/a"},
                   "top/a",
                   "start",
                   "home",
                   "top"},
        FolderCase{"AllGoneBelowTheRootGivesTheStartDirectory",
                   {"start", "home"},
                   {},
                   "gone/a/b",
                   "start",
                   "home",
                   "start"},
        FolderCase{"NoneRememberedGivesTheStartDirectory",
                   {"start", "home"},
                   {},
                   "",
                   "start",
                   "home",
                   "start"},
        FolderCase{"StartDirectoryGoneGivesHome", {"home"}, {}, "gone/a", "start", "home", "home"},
        FolderCase{"HomeGoneGivesTheRoot", {}, {}, "gone/a", "start", "home", "/"},
        FolderCase{"HomeUnsetGivesTheRoot", {}, {}, "gone/a", "", "", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogFolderTest, RelativeFoldersAreNeverTaken) {
  // "." exists wherever the working directory is, but would be read against it.
  EXPECT_EQ(nearestExistingFolder({".", "..", "", "/"}), "/");
  EXPECT_EQ(withParents("a/b"), Lines{});
  EXPECT_EQ(withParents("/a/b/../c"), (Lines{"/a/c", "/a"}));
}

using StartFolderTest = EditorTest;

TEST_F(StartFolderTest, WorkingDirectoryFirstThenTheShellsFolderThenHome) {
  fs::create_directories(dir_ / "shell");
  fs::create_directories(dir_ / "home");
  const std::string home = path("home");

  EXPECT_EQ(startFolderFrom(path("cwd"), path("shell"), home), path("cwd"));
  EXPECT_EQ(startFolderFrom(std::nullopt, path("shell/gone/deeper"), home), path("shell"));
  EXPECT_EQ(startFolderFrom(std::nullopt, "", home), home);
  EXPECT_EQ(startFolderFrom(std::nullopt, "/" + dir_.filename().string() + "-missing/a", home),
            home);
}

// The editor on the fake window, in a working directory that is deleted under it.
class DeletedFolderTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    fs::create_directories(dir_ / "kept" / "gone");
    // As the working directory reads it, which resolves any link in the temporary folder's path.
    top_ = fs::canonical(dir_).string();
    kept_ = top_ + "/kept";
    gone_ = kept_ + "/gone";
  }

  std::string top_;
  std::string kept_;
  std::string gone_;
};

TEST_F(DeletedFolderTest, OpenAsksInTheNearestFolderLeftAndKeepsAsking) {
  const WorkingDirectory inGone(gone_);
  editor_.windowCreated();
  EXPECT_EQ(editor_.startDirectory(), gone_);
  openLater(std::nullopt);
  fs::remove(gone_);
  host_.clearLog();

  openLater(std::nullopt);
  fs::remove(kept_);
  openLater(std::nullopt);

  EXPECT_EQ(host_.log, (Lines{"askOpenFile(" + kept_ + ")", "askOpenFile(" + top_ + ")"}));
}

TEST_F(DeletedFolderTest, OpenAsksNextToTheLastChosenFileOnceItsFolderIsDeleted) {
  fs::create_directories(dir_ / "start");
  const WorkingDirectory inStart(dir_ / "start");
  const std::string sheet = writeSheet("kept/gone/a.bmp", makeSheet());
  startWith(sheet);
  fs::remove_all(gone_);
  fs::remove(dir_ / "start");

  openLater(std::nullopt);

  EXPECT_EQ(host_.log, Lines{"askOpenFile(" + path("kept") + ")"});
}

TEST_F(DeletedFolderTest, StartingInsideADeletedFolderShowsNoErrorAndStartsInItsParent) {
  const std::string sheet = writeSheet("a.bmp", makeSheet());
  const WorkingDirectory inGone(gone_);
  const ScopedVariable shellFolder("PWD", gone_);
  fs::remove(gone_);

  host_.dialogAnswers.push_back(sheet);
  editor_.windowCreated();
  editor_.windowActivated();

  EXPECT_EQ(host_.errors, Lines{});
  EXPECT_EQ(editor_.startDirectory(), kept_);
  EXPECT_EQ(host_.calls("askOpenFile"), Lines{"askOpenFile(" + kept_ + ")"});
  EXPECT_EQ(editor_.currentPath(), sheet);
}

}  // namespace
}  // namespace editor::test
