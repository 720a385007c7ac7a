// palette-tool killed in the middle of a change, at each call it makes that changes a file, just
// before the call, just after it, and in the middle of a write (libcrashpoint preloaded): the
// next run must find the sheet
// as it was or as the change left it, with the history that goes with it, must undo all of it
// back to the first bytes and must go on editing. The same for a slider drag of many writes, made
// as the window makes it: the sheet is found at the drag's start or as one of its writes left
// it. And two tools editing one sheet at once: every step of both stays in the history.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "ToolRunner.h"
#include "document/HistoryJournal.h"
#include "document/SheetLock.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;

constexpr const char* kSheet = "sheet.bmp";
constexpr const char* kPalette = "team.hex";
constexpr const char* kPointCount = "points";
constexpr const char* kUndone = "  [undone]";

// Off the sliders' levels, with reserved bytes of their own, so that every step changes bytes.
void fixtureEntry(std::uint8_t index, std::uint8_t entry[4]) {
  entry[0] = index;
  entry[1] = static_cast<std::uint8_t>(255 - index);
  entry[2] = static_cast<std::uint8_t>(index * 7 + 3);
  entry[3] = static_cast<std::uint8_t>(index ^ 0x5A);
}

std::uint8_t fixturePixel(std::size_t row, std::size_t column) {
  return static_cast<std::uint8_t>(row * 7 + column);
}

const Bytes& fixtureSheet() {
  static const Bytes bytes = test_support::buildSheet(fixtureEntry, fixturePixel);
  return bytes;
}

// The history every crash fixture starts from, before the operation's own earlier steps.
const std::vector<std::vector<std::string>> kEarlierSteps = {
    {"set-entry", "1", "#102030", kSheet},
    {"copy-entry", "2", "3", kSheet},
    {"set-entry", "200", "#F0E0D0", kSheet},
};

struct Operation {
  const char* name;
  // Run after kEarlierSteps.
  std::vector<std::vector<std::string>> earlier;
  std::vector<std::string> command;
  // Whether a write cut in half leaves a sheet that is neither the old nor the new one: true for
  // a change spread over the pixels, whose first half alone is a torn sheet.
  bool tears = false;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

const Operation kOperations[] = {
    {"SetEntry", {}, {"set-entry", "40", "#C08040", kSheet}},
    {"Undo", {}, {"undo", kSheet}},
    {"Redo", {{"undo", kSheet}}, {"redo", kSheet}},
    {"ImportIntoRow", {}, {"import", "--row", "5", kPalette, kSheet}},
    {"NullPalette", {}, {"null", kSheet}, true},
    {"UndoNullPalette", {{"null", kSheet}}, {"undo", kSheet}, true},
};

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The rows of `palette-tool history` after its heading: the heading may say how the sheet was
// opened, which a repair may change, but the steps and the position are the history itself.
std::vector<std::string> stepRows(const ToolRun& history) {
  std::vector<std::string> rows = lines(history.out);
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// The steps before the position, which an undo of all of them takes back.
std::size_t undoableSteps(const std::vector<std::string>& steps) {
  std::size_t count = 0;
  for (const std::string& row : steps) count += row.find(kUndone) == std::string::npos;
  return count;
}

// A tool's message without its line end, to go inside a line of the report.
std::string said(const ToolRun& run) {
  std::string text = run.err;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.empty() ? "(nothing on standard error)" : text;
}

// One crash point's problems, as a failure lists them.
std::string killedAt(const char* when, int n, int points, const std::string& call,
                     const std::vector<std::string>& problems) {
  std::string text = "killed " + std::string(when) + " call " + std::to_string(n) + " of " +
                     std::to_string(points) + " (" + call + "):";
  for (const std::string& p : problems) text += "\n    " + p;
  return text;
}

std::string reportOf(const std::vector<std::string>& broken) {
  std::string report;
  for (const std::string& b : broken) report += "\n  " + b;
  return report;
}

std::string listed(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += "\n      |" + row;
  return rows.empty() ? " (none)" : text;
}

// The calls libcrashpoint counted, as it lists them at exit after their number, each with the
// name of its file only.
std::vector<std::string> countedCalls(const fs::path& list) {
  std::ifstream in(list);
  std::size_t count = 0;
  in >> count >> std::ws;
  std::vector<std::string> calls;
  for (std::string line; calls.size() < count && std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    calls.push_back(line.substr(0, space + 1) +
                    fs::path(line.substr(space + 1)).filename().string());
  }
  if (calls.size() != count) throw std::runtime_error("libcrashpoint's list is cut short");
  return calls;
}

// A folder with the fixture sheet, a palette file and the home the tool keeps its journals in,
// the sheet's history made by running the tool with each of `steps`.
class Fixture {
 public:
  explicit Fixture(const std::vector<std::vector<std::string>>& steps) : folder_("palette-crash") {
    fs::create_directories(home() / ".local" / "state");
    test_support::writeFile(folder_ / kSheet, fixtureSheet());
    std::ofstream(folder_ / kPalette) << "FF8107\n102FEE\n000009\n7D7E7F\nA1B2C3\n010203\n"
                                         "F8F9FA\n445566\n0F1F2F\n3F4F5F\n6F7F8F\n9FAFBF\n"
                                         "CFDFEF\nFFFEFD\n13579B\n2468AC\n";
    for (const std::vector<std::string>& step : steps) {
      const ToolRun run = tool(step);
      if (run.status != 0) throw std::runtime_error(joined(step) + " failed: " + run.err);
    }
  }

  ToolRun tool(const std::vector<std::string>& args,
               std::vector<std::string> environment = {}) const {
    return run(PALETTE_TOOL, args, std::move(environment));
  }
  // The tool with libcrashpoint, counting into the fixture's folder.
  ToolRun crashTool(const std::vector<std::string>& args,
                    std::vector<std::string> crashPoint) const {
    return run(PALETTE_TOOL, args, withCrashPoint(std::move(crashPoint)));
  }
  // gesture-drag on the sheet, its first `writes` writes only when given.
  ToolRun drag(std::optional<int> writes = {}) const {
    std::vector<std::string> args{kSheet};
    if (writes) args.push_back(std::to_string(*writes));
    return run(GESTURE_DRAG, args, {});
  }
  // The whole drag with libcrashpoint, counting into the fixture's folder.
  ToolRun crashDrag(std::vector<std::string> crashPoint) const {
    return run(GESTURE_DRAG, {kSheet}, withCrashPoint(std::move(crashPoint)));
  }

  Bytes sheet() const { return test_support::readFile(folder_ / kSheet); }
  // The lock every program of ours takes on the fixture's sheet.
  std::string lockPath() const {
    return document::HistoryJournal::lockPath(
        (home() / ".local" / "state" / "palette-editor" / "history").string(),
        fs::canonical(folder_ / kSheet).string());
  }
  ToolRun history() const { return tool({"history", kSheet}); }
  fs::path path(const std::string& name) const { return folder_ / name; }

 private:
  fs::path home() const { return folder_ / "home"; }
  ToolRun run(const char* program, const std::vector<std::string>& args,
              std::vector<std::string> environment) const {
    environment.push_back("HOME=" + home().string());
    environment.push_back("XDG_STATE_HOME=" + (home() / ".local" / "state").string());
    return runProgram(program, args, folder_.path(), {}, kWatchdogSeconds, environment);
  }
  // A crash point's variables, with libcrashpoint preloaded and counting into the folder.
  std::vector<std::string> withCrashPoint(std::vector<std::string> crashPoint) const {
    crashPoint.push_back(std::string("LD_PRELOAD=") + CRASHPOINT_PRELOAD);
    crashPoint.push_back("CRASHPOINT_COUNT=" + (folder_ / kPointCount).string());
    return crashPoint;
  }

  test_support::TempFolder folder_;
};

// After a crash and the run of the tool that found the sheet with `steps` in its history: undoing
// all of them gives the first bytes back, and a further change is made.
void goesOn(const Fixture& crashed, const std::vector<std::string>& steps,
            std::vector<std::string>& problems) {
  const std::string all = std::to_string(undoableSteps(steps));
  const ToolRun undo = crashed.tool({"undo", "--steps", all, kSheet});
  if (undo.status != 0)
    problems.push_back("undo --steps " + all + " failed: " + said(undo));
  else if (crashed.sheet() != fixtureSheet())
    problems.push_back("undo --steps " + all + " leaves other bytes than the first: " +
                       test_support::sameBytes(fixtureSheet(), crashed.sheet()).message());

  const ToolRun further = crashed.tool({"set-entry", "77", "#204060", kSheet});
  if (further.status != 0) problems.push_back("a further set-entry failed: " + said(further));
}

class CrashPointTest : public ::testing::TestWithParam<Operation> {
 protected:
  // A fresh sheet with kEarlierSteps and the operation's own earlier steps in its history.
  static Fixture fixture() {
    std::vector<std::vector<std::string>> steps = kEarlierSteps;
    steps.insert(steps.end(), GetParam().earlier.begin(), GetParam().earlier.end());
    return Fixture(steps);
  }
};

TEST_P(CrashPointTest, LeavesTheOldOrTheNewSheetWithItsHistory) {
  const Operation& operation = GetParam();
  const std::string command = joined(operation.command);

  // What the operation leaves when nothing stops it.
  const Fixture reference = fixture();
  const Bytes oldSheet = reference.sheet();
  const std::vector<std::string> oldSteps = stepRows(reference.history());
  const ToolRun done = reference.tool(operation.command);
  ASSERT_EQ(done.status, 0) << command << ": " << done.err;
  const Bytes newSheet = reference.sheet();
  const std::vector<std::string> newSteps = stepRows(reference.history());
  ASSERT_NE(oldSheet, newSheet) << command << " changed nothing";
  ASSERT_NE(oldSteps, newSteps) << command << " left the history as it was";

  // How many crash points it has; with the library in, it must still do the same.
  const Fixture counting = fixture();
  const ToolRun counted = counting.crashTool(operation.command, {});
  ASSERT_EQ(counted.status, 0) << command << " with libcrashpoint: " << counted.err;
  EXPECT_EQ(counting.sheet(), newSheet) << command << " with libcrashpoint left other bytes";
  const std::vector<std::string> calls = countedCalls(counting.path(kPointCount));
  const int points = static_cast<int>(calls.size());
  ASSERT_GT(points, 0) << command << ": libcrashpoint counted no call that changes a file";

  std::vector<std::string> broken;
  int torn = 0;
  for (int n = 1; n <= points; ++n) {
    for (const char* when : {"before", "after", "torn"}) {
      const Fixture crashed = fixture();
      std::vector<std::string> problems;
      const ToolRun killed = crashed.crashTool(
          operation.command,
          {"CRASHPOINT_AT=" + std::to_string(n), std::string("CRASHPOINT_WHEN=") + when});
      if (killed.status != -1)
        problems.push_back("not killed (exit " + std::to_string(killed.status) +
                           "): the calls are not the same from run to run");

      const Bytes left = crashed.sheet();
      torn += left != oldSheet && left != newSheet;
      // Both are judged as the next run finds them: it mends a sheet the crash left torn.
      const ToolRun history = crashed.history();
      const Bytes sheet = crashed.sheet();
      const bool isNew = sheet == newSheet;
      if (!isNew && sheet != oldSheet) {
        problems.push_back("the sheet is neither the old nor the new one: against the old, " +
                           std::string(test_support::sameBytes(oldSheet, sheet).message()) +
                           "; against the new, " +
                           test_support::sameBytes(newSheet, sheet).message());
      }
      const std::vector<std::string>& expected = isNew ? newSteps : oldSteps;
      const std::vector<std::string> steps = stepRows(history);
      if (history.status != 0) {
        problems.push_back("history failed: " + said(history));
      } else if (steps != expected) {
        problems.push_back(std::string("history, with the ") + (isNew ? "new" : "old") +
                           " sheet, lists" + listed(steps) + "\n    expected" + listed(expected));
      }

      goesOn(crashed, expected, problems);
      if (!problems.empty()) broken.push_back(killedAt(when, n, points, calls[n - 1], problems));
    }
  }
  const std::string report = reportOf(broken);
  if (operation.tears) {
    EXPECT_GT(torn, 0) << command << ": no crash point tore the sheet";
  }
  EXPECT_TRUE(broken.empty()) << command << ": " << broken.size() << " of " << 3 * points
                              << " crash points broke the sheet or its history:" << report;
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashPointTest, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                           return std::string(info.param.name);
                         });

// A slider drag of many writes as one step, some of its records written without a flush: killed
// at each call, the next run finds the sheet as it was before the drag, as one of its writes left
// it, or as the drag ended, each with the history that goes with it and every step before the
// drag; and goes on from there.
TEST(DragCrashPointTest, LeavesTheDragsStartOrAWriteOfItWithItsHistory) {
  const int writes = std::stoi(runProgram(GESTURE_DRAG, {"--writes"}, ".").out);
  ASSERT_GT(writes, 1);
  // Every state the drag may be found in: before it, after each of its writes with the step as
  // that write left it (the drag stopped dead there), and ended.
  struct State {
    std::string label;
    Bytes sheet;
    std::vector<std::string> steps;
  };
  std::vector<State> states;
  for (int w = 0; w <= writes + 1; ++w) {
    const Fixture reference(kEarlierSteps);
    if (w > 0) {
      const ToolRun run = reference.drag(w <= writes ? std::optional<int>(w) : std::nullopt);
      ASSERT_EQ(run.status, 0) << "gesture-drag: " << run.err;
    }
    states.push_back({w == 0        ? "before the drag"
                      : w <= writes ? "after write " + std::to_string(w)
                                    : "ended",
                      reference.sheet(), stepRows(reference.history())});
  }
  ASSERT_NE(states.front().sheet, states.back().sheet) << "the drag changed nothing";

  const Fixture counting(kEarlierSteps);
  const ToolRun counted = counting.crashDrag({});
  ASSERT_EQ(counted.status, 0) << "gesture-drag with libcrashpoint: " << counted.err;
  EXPECT_EQ(counting.sheet(), states.back().sheet) << "with libcrashpoint it left other bytes";
  const std::vector<std::string> calls = countedCalls(counting.path(kPointCount));
  const int points = static_cast<int>(calls.size());

  std::vector<std::string> broken;
  int torn = 0;
  for (int n = 1; n <= points; ++n) {
    for (const char* when : {"before", "after", "torn"}) {
      const Fixture crashed(kEarlierSteps);
      std::vector<std::string> problems;
      const ToolRun killed = crashed.crashDrag(
          {"CRASHPOINT_AT=" + std::to_string(n), std::string("CRASHPOINT_WHEN=") + when});
      if (killed.status != -1)
        problems.push_back("not killed (exit " + std::to_string(killed.status) +
                           "): the calls are not the same from run to run");
      const Bytes left = crashed.sheet();
      bool any = false;
      for (const State& s : states) any = any || s.sheet == left;
      torn += !any;
      const ToolRun history = crashed.history();
      const Bytes sheet = crashed.sheet();
      const std::vector<std::string> steps = stepRows(history);
      const State* found = nullptr;
      for (const State& s : states)
        if (found == nullptr && s.sheet == sheet && s.steps == steps) found = &s;
      if (history.status != 0) {
        problems.push_back("history failed: " + said(history));
      } else if (found == nullptr) {
        std::string near = "";
        for (const State& s : states)
          if (s.sheet == sheet)
            near += "\n    the sheet is as " + s.label + ", whose history lists" + listed(s.steps);
        problems.push_back(
            "the sheet with its history is none of the drag's states; history lists" +
            listed(steps) + (near.empty() ? "\n    and the sheet is none of them either" : near));
      }
      goesOn(crashed, steps, problems);
      if (!problems.empty()) broken.push_back(killedAt(when, n, points, calls[n - 1], problems));
    }
  }
  const std::string report = reportOf(broken);
  EXPECT_GT(torn, 0) << "no crash point tore the sheet";
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << 3 * points
                              << " crash points broke the sheet or its history:" << report;
}

// make-sheet killed at each call: the new sheet's name holds nothing or the whole sheet, never a
// part of it; the next run finds its history begun with where it came from, or, when the kill
// came before the journal was whole, begun anew; and a further change is made. The picture is the
// fixture sheet stored top-down, which make-sheet turns over.
TEST(MakeSheetCrashPointTest, LeavesNoSheetOrTheWholeOneWithAHistory) {
  const std::vector<std::string> command{"make-sheet", "picture.bmp", "-o", "made.bmp"};
  Bytes picture = fixtureSheet();
  const std::int32_t topDown = -488;
  for (int i = 0; i < 4; ++i) picture[22 + i] = static_cast<std::uint8_t>(topDown >> (8 * i));

  const Fixture reference({});
  test_support::writeFile(reference.path("picture.bmp"), picture);
  ASSERT_EQ(reference.tool(command).status, 0);
  const Bytes made = test_support::readFile(reference.path("made.bmp"));
  ASSERT_EQ(lines(reference.tool({"history", "made.bmp"}).out),
            std::vector<std::string>{"> 0  Made from picture.bmp"});

  const Fixture counting({});
  test_support::writeFile(counting.path("picture.bmp"), picture);
  ASSERT_EQ(counting.crashTool(command, {}).status, 0);
  const std::vector<std::string> calls = countedCalls(counting.path(kPointCount));
  const int points = static_cast<int>(calls.size());
  ASSERT_GT(points, 0);

  std::vector<std::string> broken;
  for (int n = 1; n <= points; ++n) {
    for (const char* when : {"before", "after", "torn"}) {
      const Fixture crashed({});
      test_support::writeFile(crashed.path("picture.bmp"), picture);
      std::vector<std::string> problems;
      if (crashed
              .crashTool(command, {"CRASHPOINT_AT=" + std::to_string(n),
                                   std::string("CRASHPOINT_WHEN=") + when})
              .status != -1)
        problems.push_back("not killed: the calls are not the same from run to run");
      if (!fs::exists(crashed.path("made.bmp"))) {
        const ToolRun again = crashed.tool(command);
        if (again.status != 0) problems.push_back("make-sheet again failed: " + said(again));
      }
      const Bytes left = test_support::readFile(crashed.path("made.bmp"));
      if (left != made)
        problems.push_back("the sheet is not the one made: " +
                           std::string(test_support::sameBytes(made, left).message()));
      const ToolRun history = crashed.tool({"history", "made.bmp"});
      const std::vector<std::string> steps = lines(history.out);
      if (history.status != 0 || steps.size() != 1 || steps[0].rfind("> 0  ", 0) != 0)
        problems.push_back("history lists" + listed(steps) + " (" + said(history) + ")");
      const ToolRun further = crashed.tool({"set-entry", "77", "#204060", "made.bmp"});
      if (further.status != 0) problems.push_back("a further set-entry failed: " + said(further));
      if (!problems.empty()) broken.push_back(killedAt(when, n, points, calls[n - 1], problems));
    }
  }
  const std::string report = reportOf(broken);
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << 3 * points
                              << " crash points broke the made sheet or its history:" << report;
}

// Two tools at once on one sheet, each making steps of its own entries: a step of either that
// lands in the sheet lands in the history too, whichever ran first.
TEST(TwoWritersTest, KeepEveryStepOfBoth) {
  constexpr int kStepsEach = 100;
  constexpr int kEntriesEach = 10;
  const Fixture fixture({});

  std::atomic<int> failed{0};
  std::vector<std::string> failures(2);
  auto writer = [&](int which) {
    const int firstEntry = 10 + which * kEntriesEach;
    for (int i = 0; i < kStepsEach; ++i) {
      // Every visit of an entry gives it a colour it did not hold, on the sliders' levels.
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02X%02X%02X", 0x10 * (i / kEntriesEach + 1),
                    which == 0 ? 0x60 : 0xA0, 0x10 * (i % kEntriesEach));
      const ToolRun run = fixture.tool(
          {"set-entry", std::to_string(firstEntry + i % kEntriesEach), colour, kSheet});
      if (run.status != 0) {
        ++failed;
        if (failures[which].empty()) failures[which] = run.err;
      }
    }
  };
  std::thread one(writer, 0);
  std::thread other(writer, 1);
  one.join();
  other.join();
  EXPECT_EQ(failed, 0) << "runs of set-entry failed; the first of each writer's: " << failures[0]
                       << " / " << failures[1];

  const std::vector<std::string> steps = stepRows(fixture.history());
  int ofOne = 0;
  int ofOther = 0;
  for (const std::string& text : steps) {
    for (int e = 0; e < kEntriesEach; ++e) {
      ofOne += text.find("Colour of entry " + std::to_string(10 + e) + " ") != std::string::npos;
      ofOther += text.find("Colour of entry " + std::to_string(20 + e) + " ") != std::string::npos;
    }
  }
  EXPECT_EQ(steps.size(), 2u * kStepsEach) << "steps in the history";
  EXPECT_EQ(ofOne, kStepsEach) << "steps of the writer of entries 10-19 in the history";
  EXPECT_EQ(ofOther, kStepsEach) << "steps of the writer of entries 20-29 in the history";
  EXPECT_EQ(undoableSteps(steps), steps.size()) << "steps listed as undone";

  const std::string all = std::to_string(2 * kStepsEach);
  const ToolRun undo = fixture.tool({"undo", "--steps", all, kSheet});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(test_support::sameBytes(fixtureSheet(), fixture.sheet()))
      << "after undo --steps " << all;
}

// Another program holding the sheet's lock: the tool waits as long as --wait says, then fails
// that sheet with the holder's process id, the sheet and its history untouched; a lock let go
// within the wait is taken, and the change made.
struct LockCase {
  const char* label;
  const char* wait;
  // When the holder lets go, in milliseconds; never when negative.
  int releaseAfter;
  int status;
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.label; }

class LockHeldTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockHeldTest, TheToolWaitsAsLongAsItIsTold) {
  const LockCase& c = GetParam();
  const Fixture fixture({{"set-entry", "1", "#102030", kSheet}});
  const Bytes before = fixture.sheet();
  const std::vector<std::string> steps = stepRows(fixture.history());

  document::SheetLock holder;
  holder.attach(fixture.lockPath());
  ASSERT_TRUE(holder.attached());
  holder.acquire(kSheet, std::chrono::milliseconds(0));
  std::thread letGo([&] {
    if (c.releaseAfter < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(c.releaseAfter));
    holder.release();
  });
  const auto start = std::chrono::steady_clock::now();
  const ToolRun run = fixture.tool({"set-entry", "--wait", c.wait, "40", "#C08040", kSheet});
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  letGo.join();
  holder.release();

  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.status == 0) {
    EXPECT_NE(fixture.sheet(), before);
    EXPECT_EQ(stepRows(fixture.history()).size(), steps.size() + 1);
    return;
  }
  EXPECT_EQ(run.err, std::string("palette-tool: ") + kSheet +
                         ": being changed by another program (pid " + std::to_string(::getpid()) +
                         "); try again\n");
  // Within the wait and a margin for starting the tool, never the five seconds of the default.
  EXPECT_LT(waited, 3.0);
  EXPECT_EQ(fixture.sheet(), before);
  EXPECT_EQ(stepRows(fixture.history()), steps);
}

INSTANTIATE_TEST_SUITE_P(Holders, LockHeldTest,
                         ::testing::Values(LockCase{"NeverLetsGo", "0.3", -1, 1},
                                           LockCase{"LetsGoWithinTheWait", "5", 300, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace cli_test
