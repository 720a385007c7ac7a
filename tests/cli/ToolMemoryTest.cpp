// palette-tool's memory on sheets whose journals are nearly as long as the cap lets them grow:
// opening a sheet reads its journal through in pieces and keeps only the steps' index, and an undo
// reads back the one step it takes back, so the tool stays as small with a journal of 62 MiB as
// with an empty one, and each further worker of a batch adds little, never a journal's worth.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "ToolRunner.h"
#include "document/HistoryJournal.h"
#include "document/SheetCommands.h"
#include "document/SheetDocument.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;

// Near the cap: a journal past it is written anew three quarters as long.
constexpr std::uint64_t kJournalLength = 62ull << 20;
static_assert(kJournalLength < document::HistoryJournal::kDefaultCap);

// One tool on one such sheet. A tool that held the journal whole would need more than the
// journal alone, 65 MB.
constexpr long long kOneSheetPeak = 40'000'000;
// Four workers at once, each on a sheet of its own. What the tool needs whatever it works on (the
// code, the libraries, the main thread) comes once, within the bound for one sheet; each worker
// adds its three sheet buffers of 128 KiB, the 1 MiB piece the journal is read in, the step's
// runs and their copies (a quarter of a megabyte each), its thread's stack and its own malloc
// arena holding them: a few megabytes, 10 MB with room to spare, 80 MB in all. A tool that held
// each worker's journal whole would need more than the four journals, 260 MB.
constexpr int kWorkers = 4;
constexpr long long kPerWorker = 10'000'000;
constexpr long long kWorkersPeak = kOneSheetPeak + kWorkers * kPerWorker;

// With the sanitizers every allocation carries shadow memory and freed blocks wait in quarantine:
// the tool's peak then says nothing of what it keeps, and only what it does is checked.
#ifdef PALETTE_TOOL_SANITIZED
constexpr bool kPeaksMeasured = false;
#else
constexpr bool kPeaksMeasured = true;
#endif

std::string sheetName(int n) { return "sheet-" + std::to_string(n) + ".bmp"; }

// Every pixel in palette row 0, every index of the row used.
Bytes fixtureSheet(int seed) {
  return test_support::buildSheet(
      [seed](std::uint8_t index, std::uint8_t entry[4]) {
        entry[0] = index;
        entry[1] = static_cast<std::uint8_t>(index + seed);
        entry[2] = static_cast<std::uint8_t>(255 - index);
        entry[3] = 0;
      },
      [seed](std::size_t row, std::size_t column) {
        return static_cast<std::uint8_t>((row * 3 + column + seed) & 0x0F);
      });
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The tool's peak is below `bound`. A failure tells the test process's own peak too, which the
// tool's as measured may include (ToolRun).
void expectPeakBelow(const ToolRun& run, long long bound, const std::string& what) {
  if (!kPeaksMeasured) return;
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(run.peakResidentBytes, bound)
      << what << "; the test process itself peaked at " << usage.ru_maxrss * 1024 << " bytes";
}

// Sheets in a fresh folder, each with a journal of at least kJournalLength in the state folder
// of a home of their own: previews of two rows in turn, each step changing every pixel, made in
// this process (each sheet on a thread of its own) as the window makes them.
class LongHistories {
 public:
  explicit LongHistories(int sheets) : folder_("palette-memory"), sheets_(sheets) {
    fs::create_directories(stateHome());
    std::vector<std::thread> threads;
    std::vector<std::string> failures(sheets);
    for (int n = 0; n < sheets; ++n)
      threads.emplace_back([this, n, &failures] {
        try {
          build(n);
        } catch (const std::exception& e) {
          failures[n] = e.what();
        }
      });
    for (std::thread& t : threads) t.join();
    for (const std::string& f : failures)
      if (!f.empty()) throw std::runtime_error("test fixture: " + f);
  }

  ToolRun tool(const std::vector<std::string>& args) const {
    return runTool(args, folder_.path(), {}, kWatchdogSeconds,
                   {"HOME=" + home().string(), "XDG_STATE_HOME=" + stateHome().string()});
  }

  Bytes sheet(int n) const { return test_support::readFile(folder_ / sheetName(n)); }
  // The sheet as it was before its last step, which an undo brings back.
  const Bytes& beforeLastStep(int n) const { return sheets_[n].beforeLast; }
  const std::vector<std::string>& stepNames(int n) const { return sheets_[n].steps; }

 private:
  struct Sheet {
    std::vector<std::string> steps;
    Bytes beforeLast;
  };

  fs::path home() const { return folder_ / "home"; }
  fs::path stateHome() const { return home() / ".local" / "state"; }

  void build(int n) {
    const std::string path = (folder_ / sheetName(n)).string();
    test_support::writeFile(path, fixtureSheet(n));
    document::SheetDocument::Options options;
    options.journalFolder = (stateHome() / "palette-editor" / "history").string();
    // Only the journal's records are flushed, as they always are: the tool reads the sheet back
    // from the page cache.
    options.flushSteps = false;
    sheet::SheetBuffer buffer;
    document::SheetDocument doc(buffer, options);
    doc.open(path);
    Sheet& made = sheets_[n];
    while (fs::file_size(doc.journal().path()) < kJournalLength) {
      made.beforeLast.assign(buffer.data(), buffer.data() + sheet::kSheetSize);
      const bool first = made.steps.size() % 2 == 0;
      const document::SheetCommand preview =
          document::previewRows(first ? 1 : 0, first ? 9 : 8, false);
      document::apply(doc, preview);
      made.steps.push_back(preview.name);
    }
    if (!doc.journalProblem().empty()) throw std::runtime_error(doc.journalProblem());
    // Every step in the journal, none dropped by a rewrite at the cap.
    if (doc.history().size() != made.steps.size())
      throw std::runtime_error(sheetName(n) + ": the history lost steps while it was made");
  }

  test_support::TempFolder folder_;
  std::vector<Sheet> sheets_;
};

TEST(LongJournalTest, HistoryAndUndoOfOneSheetStayUnderFortyMegabytes) {
  const LongHistories sheets(1);
  const std::string name = sheetName(0);
  const std::vector<std::string>& steps = sheets.stepNames(0);

  const ToolRun history = sheets.tool({"history", name});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.err, "");
  std::vector<std::string> expected{"  0  Opened " + name};
  for (std::size_t i = 0; i < steps.size(); ++i)
    expected.push_back((i + 1 == steps.size() ? "> " : "  ") + std::to_string(i + 1) + "  " +
                       steps[i]);
  EXPECT_EQ(lines(history.out), expected);
  expectPeakBelow(history, kOneSheetPeak, "history of " + std::to_string(steps.size()) + " steps");

  const ToolRun undo = sheets.tool({"undo", name});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, name + ": Undo " + steps.back() + "\n");
  EXPECT_TRUE(test_support::sameBytes(sheets.beforeLastStep(0), sheets.sheet(0)));
  expectPeakBelow(undo, kOneSheetPeak, "undo");
}

TEST(LongJournalTest, FourWorkersAtOnceAddLittleEach) {
  const LongHistories sheets(kWorkers);
  std::vector<std::string> args{"undo", "-j", std::to_string(kWorkers)};
  std::string expected;
  for (int n = 0; n < kWorkers; ++n) {
    args.push_back(sheetName(n));
    expected += sheetName(n) + ": Undo " + sheets.stepNames(n).back() + "\n";
  }

  const ToolRun undo = sheets.tool(args);
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, expected);
  for (int n = 0; n < kWorkers; ++n)
    EXPECT_TRUE(test_support::sameBytes(sheets.beforeLastStep(n), sheets.sheet(n))) << sheetName(n);
  expectPeakBelow(undo, kWorkersPeak, "undo of " + std::to_string(kWorkers) + " sheets at once");
}

}  // namespace
}  // namespace cli_test
