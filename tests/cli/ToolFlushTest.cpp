// palette-tool in this process (cli::run), on a disk that fails. A batch whose writeback fails for
// one sheet: the flush that ends the batch is the only place that error shows, so the sheet must
// be reported failed, and every sheet written is flushed exactly once, after its edits. An export
// or a report written to a file when the disk fills up or fails: the old file stays.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "FlushFault.h"
#include "TestSupport.h"
#include "WriteFault.h"
#include "cli/Tool.h"
#include "sheet/SheetLayout.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
namespace flush_fault = test_support::flush_fault;
namespace write_fault = test_support::write_fault;
using test_support::Bytes;

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

ToolResult runTool(std::vector<std::string> args) {
  args.insert(args.begin(), "palette-tool");
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::run(args, in, out, err);
  return {status, out.str(), err.str()};
}

ino_t inodeOf(const fs::path& path) {
  const ino_t inode = flush_fault::inodeOf(path.c_str());
  EXPECT_NE(inode, 0u) << path;
  return inode;
}

// Pixels on every palette row, so that a preview changes most of them.
Bytes sheetBytes(int seed) {
  return test_support::buildSheet(
      [seed](std::uint8_t index, std::uint8_t entry[4]) {
        entry[0] = static_cast<std::uint8_t>(index + seed);
        entry[1] = static_cast<std::uint8_t>(index * 3);
        entry[2] = static_cast<std::uint8_t>(index ^ seed);
        entry[3] = 0;
      },
      [seed](std::size_t row, std::size_t column) {
        return static_cast<std::uint8_t>(row * 7 + column + static_cast<std::size_t>(seed));
      });
}

struct FlushCase {
  const char* name;
  // The command and its options; the sheets follow.
  std::vector<std::string> command;
  // Run first, with every flush succeeding: the steps an undo takes back.
  std::vector<std::vector<std::string>> before;
  // The failing sheet is named a second time, as "./b.bmp" from the folder it is in.
  bool namedTwice;
};

void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

const FlushCase kCases[] = {
    {"PreviewOneWorker", {"preview", "--sprite-row", "2", "-j", "1"}, {}, false},
    {"PreviewThreeWorkers", {"preview", "--sprite-row", "2", "-j", "3"}, {}, false},
    {"SetEntry", {"set-entry", "37", "#F08020", "-j", "2"}, {}, false},
    {"UndoTwoSteps",
     {"undo", "--steps", "2", "-j", "2"},
     {{"null", "-j", "2"}, {"copy-row", "3", "5", "-j", "2"}},
     false},
    {"FailingSheetNamedTwice", {"copy-row", "3", "5", "-j", "3"}, {}, true},
};

class ToolFlushTest : public ::testing::TestWithParam<FlushCase> {
 protected:
  void TearDown() override { flush_fault::reset(); }

  test_support::TempFolder folder_{"palette-tool-flush"};
};

TEST_P(ToolFlushTest, AFailingFlushFailsThatSheetAlone) {
  const FlushCase& c = GetParam();
  const std::vector<std::string> names = {"a.bmp", "b.bmp", "c.bmp"};
  // The same sheets in a second folder, whose flushes all succeed: what the command leaves.
  test_support::TempFolder control{"palette-tool-flush-control"};
  const auto sheetsIn = [&](const fs::path& folder, std::vector<std::string> args) {
    for (const std::string& name : names) args.push_back((folder / name).string());
    if (c.namedTwice) args.push_back((folder / "." / "b.bmp").string());
    return args;
  };
  for (const fs::path& folder : {folder_.path(), control.path()}) {
    for (std::size_t i = 0; i < names.size(); ++i)
      test_support::writeFile(folder / names[i], sheetBytes(static_cast<int>(i) + 1));
    for (const std::vector<std::string>& step : c.before)
      ASSERT_EQ(runTool(sheetsIn(folder, step)).status, kExitSuccess);
  }
  flush_fault::reset();
  flush_fault::failInode(inodeOf(folder_ / "b.bmp"));
  const std::vector<std::string> args = sheetsIn(folder_.path(), c.command);
  const ToolResult result = runTool(args);

  EXPECT_EQ(result.status, kExitFailure);
  std::string expectedErr;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i].ends_with("b.bmp"))
      expectedErr +=
          "palette-tool: " + args[i] + ": cannot write to the disk: Input/output error\n";
  EXPECT_EQ(result.err, expectedErr);
  // The other sheets' lines, whole and in argument order: a's, then c's.
  const std::string a = (folder_ / "a.bmp").string() + ": ";
  const std::string cSheet = (folder_ / "c.bmp").string() + ": ";
  std::vector<int> sheetOfLine;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.starts_with(a) || line.starts_with(cSheet)) << result.out;
    sheetOfLine.push_back(line.starts_with(a) ? 0 : 1);
  }
  EXPECT_TRUE(result.out.ends_with("\n"));
  ASSERT_FALSE(sheetOfLine.empty());
  EXPECT_EQ(sheetOfLine.front(), 0);
  EXPECT_EQ(sheetOfLine.back(), 1);
  EXPECT_TRUE(std::is_sorted(sheetOfLine.begin(), sheetOfLine.end())) << result.out;
  for (const std::string& name : names)
    EXPECT_EQ(flush_fault::callsOf(inodeOf(folder_ / name)), 1) << name;
  flush_fault::failInode(0);

  const ToolResult controlRun = runTool(sheetsIn(control.path(), c.command));
  EXPECT_EQ(controlRun.status, kExitSuccess) << controlRun.err;
  for (const std::string& name : names)
    EXPECT_TRUE(test_support::sameBytes(test_support::readFile(control / name),
                                        test_support::readFile(folder_ / name)))
        << name;
}

INSTANTIATE_TEST_SUITE_P(Tool, ToolFlushTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class OutputFault : public ::testing::TestWithParam<write_fault::DiskFault> {
 protected:
  void TearDown() override { write_fault::disarm(); }

  test_support::TempFolder folder_{"palette-tool-output"};
};

// The palette and the report go into a folder of their own, which alone the fault hits: the
// sheet is read from beside it.
TEST_P(OutputFault, KeepsTheOldFileByteForByte) {
  const write_fault::DiskFault& fault = GetParam();
  const fs::path sheet = folder_ / "sheet.bmp";
  test_support::writeFile(sheet, sheetBytes(5));
  const fs::path out = folder_ / "out";
  fs::create_directory(out);
  const std::string reason =
      std::string(std::strerror(fault.code)) + "; the old file is left as it was";
  const struct {
    const char* name;
    std::string output;
    std::vector<std::string> args;
    std::string err;
  } writers[] = {
      {"export",
       (out / "team.pal").string(),
       {"export", "-o", (out / "team.pal").string(), sheet.string()},
       "palette-tool: Cannot export " + (out / "team.pal").string() + ": could not " +
           fault.operation + ": " + reason + "\n"},
      {"info",
       (out / "report.json").string(),
       {"info", "--json", "-o", (out / "report.json").string(), sheet.string()},
       "palette-tool: " + (out / "report.json").string() + ": cannot " + fault.operation + ": " +
           reason + "\n"},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    const Bytes old(2000, 'o');
    test_support::writeFile(w.output, old);
    fault.arm(out);
    const ToolResult result = runTool(w.args);
    write_fault::disarm();
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, w.err);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(test_support::sameBytes(old, test_support::readFile(w.output)));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2)
      << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Faults, OutputFault, ::testing::ValuesIn(write_fault::diskFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

// A dry run writes nothing, so it has nothing to flush.
TEST(ToolDryRun, FlushesNothing) {
  test_support::TempFolder folder{"palette-tool-dry"};
  const Bytes bytes = sheetBytes(4);
  test_support::writeFile(folder / "a.bmp", bytes);
  test_support::writeFile(folder / "b.bmp", bytes);
  flush_fault::reset();
  const ToolResult result = runTool({"preview", "--sprite-row", "1", "--dry-run", "-j", "2",
                                     (folder / "a.bmp").string(), (folder / "b.bmp").string()});
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  EXPECT_EQ(flush_fault::calls(), 0);
  EXPECT_TRUE(test_support::sameBytes(bytes, test_support::readFile(folder / "a.bmp")));
}

}  // namespace
}  // namespace cli
