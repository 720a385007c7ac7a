// The journal: the history comes back in the next session when the sheet still holds what the
// last one left, and in no other case, a long one as its index alone, a group's step with its
// group; damage to the journal ends it at the last good record; a journal that cannot be written
// leaves editing alone; the cap keeps the file small without breaking the chain of steps; two
// editors on one sheet never leave a journal that loads wrong.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/ContentHash.h"
#include "sheet/SheetLayout.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace document {
namespace {

namespace fs = std::filesystem;

using sheet::test::readFileBytes;
using sheet::test::sameFileBytes;
using sheet::test::writeFileBytes;
using test::Bytes;
using test::colourStepName;
using test::DocumentTest;
using test::Editor;
using test::setColour;

constexpr const char* kRestartedRow = "History restarted: the sheet changed outside the editor";
constexpr const char* kOpenedRow = "Opened sheet.bmp";
constexpr const char* kProblemPrefix = "History is not being saved: ";

// A colour on the slider levels that differs from `step - 1`'s in every channel.
sheet::DisplayColor stepColour(int step) {
  return sheet::sliderColor({step % 32, (step + 10) % 32, (step + 20) % 32});
}

std::vector<std::string> stepRows(const SheetDocument& document) {
  const std::vector<std::string> rows = document.rows();
  return {rows.begin() + 1, rows.end()};
}

// What a session left: the sheet's bytes, the journal's length, and the history as it stood.
struct Snapshot {
  Bytes sheet;
  std::uintmax_t journalSize = 0;
  std::vector<std::string> rows;
  std::size_t position = 0;
  std::vector<Bytes> runs;
};

Snapshot snapshotOf(const SheetDocument& document, const Bytes& sheet, const std::string& journal) {
  Snapshot s{sheet, fs::file_size(journal), stepRows(document), document.history().position(), {}};
  for (std::size_t i = 0; i < document.history().size(); ++i) {
    s.runs.push_back(document.stepRuns(i));
  }
  return s;
}

// The history `document` loaded is exactly the one `expected` recorded.
::testing::AssertionResult sameHistory(const Snapshot& expected, const SheetDocument& document) {
  const Snapshot actual = snapshotOf(document, {}, document.journal().path());
  if (actual.rows != expected.rows)
    return ::testing::AssertionFailure()
           << "rows differ: " << actual.rows.size() << " against " << expected.rows.size();
  if (actual.position != expected.position)
    return ::testing::AssertionFailure()
           << "position " << actual.position << ", expected " << expected.position;
  for (std::size_t i = 0; i < expected.runs.size(); ++i)
    if (actual.runs[i] != expected.runs[i])
      return ::testing::AssertionFailure() << "the runs of step " << i << " differ";
  return ::testing::AssertionSuccess();
}

// Appends to `journal` a record of `payload` framed as the journal frames it (HistoryJournal.h):
// its magic, its size and its checksum.
void appendRecord(Bytes& journal, const Bytes& payload) {
  Bytes record = {'S', 'T', 'E', 'P', 0, 0, 0, 0};
  sheet::writeLe32(record.data() + 4, static_cast<std::uint32_t>(payload.size()));
  const std::uint64_t seed = sheet::readLe32(record.data()) |
                             static_cast<std::uint64_t>(sheet::readLe32(record.data() + 4)) << 32;
  const std::uint64_t checksum = XXH3_64bits_withSeed(payload.data(), payload.size(), seed);
  record.resize(16);
  sheet::writeLe32(record.data() + 8, static_cast<std::uint32_t>(checksum));
  sheet::writeLe32(record.data() + 12, static_cast<std::uint32_t>(checksum >> 32));
  journal.insert(journal.end(), record.begin(), record.end());
  journal.insert(journal.end(), payload.begin(), payload.end());
}

void putLe64(std::uint8_t* at, std::uint64_t value) {
  sheet::writeLe32(at, static_cast<std::uint32_t>(value));
  sheet::writeLe32(at + 4, static_cast<std::uint32_t>(value >> 32));
}

std::string magicOf(const std::string& journal) {
  const Bytes bytes = readFileBytes(journal);
  return {bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 8)};
}

std::vector<GroupId> groupsOf(const History& history) {
  std::vector<GroupId> groups;
  for (std::size_t i = 0; i < history.size(); ++i) groups.push_back(history.group(i));
  return groups;
}

// Palette row `row` takes a colour of its own, one step of `group`.
void setRowInGroup(SheetDocument& document, int row, int level, GroupId group) {
  document.apply(
      "Row " + std::to_string(row) + " from knight.bmp", {rowBytes(row)},
      [&](sheet::SheetBuffer& b) {
        for (int i = 0; i < 16; ++i)
          sheet::storeEntryColor(b, static_cast<std::uint8_t>(row * 16 + i), stepColour(level + i));
      },
      group);
}

class RestartTest : public DocumentTest {};

// A step of a group keeps its group in the next session, and another editor on the sheet reads
// it as soon as it is written. The journal says "PALHIST4", which an earlier version sets aside
// rather than cut off at the group's id, from the first such step on: the journal holding steps
// already is written anew, those steps whole.
TEST_F(RestartTest, AGroupsStepKeepsItsGroupAcrossSessionsAndEditors) {
  constexpr GroupId kGroup = 0x0123456789abcdefull;
  std::vector<Bytes> states{sheetBytes()};
  Snapshot left;
  {
    const auto editor = openEditor();
    const auto other = openEditor();
    SheetDocument& document = editor->document;
    setColour(document, 84, stepColour(1));
    states.push_back(sheetBytes());
    EXPECT_EQ(magicOf(journalFile()), "PALHIST2");
    setRowInGroup(document, 3, 5, kGroup);
    states.push_back(sheetBytes());
    EXPECT_EQ(magicOf(journalFile()), "PALHIST4");
    setColour(document, 85, stepColour(2));
    states.push_back(sheetBytes());
    EXPECT_EQ(groupsOf(document.history()), (std::vector<GroupId>{0, kGroup, 0}));
    EXPECT_EQ(document.journalProblem(), "");

    EXPECT_TRUE(other->document.noticeOutsideChange());
    EXPECT_EQ(groupsOf(other->document.history()), (std::vector<GroupId>{0, kGroup, 0}));
    left = snapshotOf(document, sheetBytes(), journalFile());
  }
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  EXPECT_TRUE(sameHistory(left, document));
  EXPECT_EQ(groupsOf(document.history()), (std::vector<GroupId>{0, kGroup, 0}));
  for (int back = 2; back >= 0; --back) {
    document.undo();
    ASSERT_TRUE(sameFileBytes(states[back], sheetBytes())) << "undo to " << back;
  }
}

TEST_F(RestartTest, FindsYesterdaysHistoryAndUndoesItByteForByte) {
  std::vector<Bytes> states{sheetBytes()};
  std::vector<std::string> rows;
  {
    const auto editor = openEditor();
    setColour(editor->document, 84, stepColour(1));
    states.push_back(sheetBytes());
    editor->document.apply("Copy row 2 to row 5", {rowBytes(5)},
                           [](sheet::SheetBuffer& b) { sheet::copyRow(b, 2, 5); });
    states.push_back(sheetBytes());
    rows = editor->document.rows();
  }
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  EXPECT_EQ(document.rows(), rows);
  EXPECT_EQ(document.rows()[0], kOpenedRow);
  EXPECT_EQ(document.undoText(), "Undo Copy row 2 to row 5");
  document.undo();
  EXPECT_TRUE(sameFileBytes(states[1], sheetBytes()));
  document.undo();
  EXPECT_TRUE(sameFileBytes(states[0], sheetBytes()));
  EXPECT_FALSE(document.canUndo());
  EXPECT_EQ(document.journalProblem(), "");
}

TEST_F(RestartTest, KeepsThePositionAfterAnUndo) {
  Bytes after;
  {
    const auto editor = openEditor();
    setColour(editor->document, 84, stepColour(1));
    setColour(editor->document, 85, stepColour(2));
    after = sheetBytes();
    editor->document.undo();
  }
  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  EXPECT_EQ(document.history().size(), 2u);
  EXPECT_EQ(document.history().position(), 1u);
  EXPECT_EQ(document.redoText(), "Redo " + colourStepName(85));
  document.redo();
  EXPECT_TRUE(sameFileBytes(after, sheetBytes()));
}

TEST_F(RestartTest, SheetChangedBetweenSessionsRestartsAndSetsTheJournalAside) {
  {
    const auto editor = openEditor();
    setColour(editor->document, 84, stepColour(1));
  }
  const Bytes oldJournal = readFileBytes(journalFile());
  writeOutside(sheet::kPixelOffset, {0x33});

  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  EXPECT_EQ(document.rows(), std::vector<std::string>{kRestartedRow});
  EXPECT_FALSE(document.canUndo());
  const std::string aside = document.journal().setAsidePath();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(fs::path(aside).parent_path(), journals_);
  EXPECT_TRUE(sameFileBytes(oldJournal, readFileBytes(aside)));
  EXPECT_EQ(journalFolderFiles().size(), 2u);

  // The new journal works as the old one did.
  setColour(document, 85, stepColour(2));
  const auto next = openEditor();
  EXPECT_EQ(stepRows(next->document), std::vector<std::string>{colourStepName(85)});
}

// A journal as the first version of the program wrote it (no hash before in its records, the
// name size where that hash is now): its history loads, and the journal is written anew in the
// current version, which loads in turn.
TEST_F(RestartTest, AJournalOfTheFirstVersionLoadsAndIsWrittenAnew) {
  const Bytes original = sheetBytes();
  Bytes edited = original;
  const std::size_t at = sheet::entryOffset(84);
  const Bytes colour = {0x10, 0x20, 0x30};
  std::copy(colour.begin(), colour.end(), edited.begin() + static_cast<std::ptrdiff_t>(at));
  writeSheetBytes(edited);

  auto le32 = [](Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto le64 = [&](Bytes& out, std::uint64_t v) {
    le32(out, static_cast<std::uint32_t>(v));
    le32(out, static_cast<std::uint32_t>(v >> 32));
  };
  const std::string path = fs::canonical(sheet_).string();
  Bytes journal = {'P', 'A', 'L', 'H', 'I', 'S', 'T', '1'};
  le32(journal, static_cast<std::uint32_t>(path.size()));
  le32(journal, 0);
  le64(journal, 0);
  le64(journal, 0);
  Bytes covered = journal;
  covered.insert(covered.end(), path.begin(), path.end());
  le64(journal, XXH3_64bits(covered.data(), covered.size()));
  journal.insert(journal.end(), path.begin(), path.end());

  const std::string name = "Colour of entry 84";
  Bytes payload = {1, 0, 0, 0};
  le32(payload, 0);
  le64(payload, contentHash(edited.data(), edited.size()));
  le32(payload, static_cast<std::uint32_t>(name.size()));
  payload.insert(payload.end(), name.begin(), name.end());
  le32(payload, static_cast<std::uint32_t>(at));
  le32(payload, 3);
  payload.insert(payload.end(), original.begin() + static_cast<std::ptrdiff_t>(at),
                 original.begin() + static_cast<std::ptrdiff_t>(at + 3));
  payload.insert(payload.end(), colour.begin(), colour.end());
  Bytes record = {'S', 'T', 'E', 'P'};
  le32(record, static_cast<std::uint32_t>(payload.size()));
  le64(record, XXH3_64bits_withSeed(payload.data(), payload.size(),
                                    sheet::readLe32(record.data()) |
                                        std::uint64_t{sheet::readLe32(record.data() + 4)} << 32));
  journal.insert(journal.end(), record.begin(), record.end());
  journal.insert(journal.end(), payload.begin(), payload.end());
  fs::create_directories(journals_);
  writeFileBytes(journalFile(), journal);

  {
    const auto editor = openEditor();
    EXPECT_EQ(editor->document.rows(), (std::vector<std::string>{kOpenedRow, name}));
    const Bytes rewritten = readFileBytes(journalFile());
    EXPECT_EQ(std::string(rewritten.begin(), rewritten.begin() + 8), "PALHIST2");
  }
  const auto editor = openEditor();
  EXPECT_EQ(editor->document.rows(), (std::vector<std::string>{kOpenedRow, name}));
  editor->document.undo();
  EXPECT_TRUE(sameFileBytes(original, sheetBytes()));
}

// A journal of several hundred kilobytes is read in pieces: records of every size, one larger
// than any piece, fall across their edges, and each must come back with its name and its runs.
TEST_F(RestartTest, ALongJournalComesBackWholeAcrossTheReadsItTakes) {
  constexpr int kSteps = 60;
  std::vector<Bytes> states{sheetBytes()};
  Snapshot left;
  {
    const auto editor = openEditor();
    SheetDocument& document = editor->document;
    for (int i = 1; i <= kSteps; ++i) {
      // Every pixel once, midway; otherwise a stretch whose length and place change each step.
      const std::size_t begin =
          i == kSteps / 2 ? sheet::kPixelOffset : sheet::kPixelOffset + (i * 7919) % 60000;
      const std::size_t end = i == kSteps / 2 ? sheet::kSheetSize : begin + 1 + (i * 2749) % 9000;
      const std::string name = "Step " + std::to_string(i) + std::string(i % 37, '+');
      document.apply(name, {pixelBytes()}, [&](sheet::SheetBuffer& b) {
        for (std::size_t at = begin; at < end; ++at) b[at] = static_cast<std::uint8_t>(b[at] + 1);
      });
      states.push_back(sheetBytes());
    }
    document.undo();
    document.undo();
    left = snapshotOf(document, sheetBytes(), journalFile());
  }
  ASSERT_GT(left.journalSize, 300'000u);

  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  EXPECT_TRUE(sameHistory(left, document));
  EXPECT_EQ(document.journalProblem(), "");
  document.redo();
  EXPECT_TRUE(sameFileBytes(states[kSteps - 1], sheetBytes()));
  for (int back = kSteps - 2; back >= 0; --back) {
    document.undo();
    ASSERT_TRUE(sameFileBytes(states[back], sheetBytes())) << "undo to " << back;
  }
}

TEST_F(RestartTest, OpeningWithoutEditingSetsNothingAside) {
  for (int session = 0; session < 3; ++session) {
    const auto editor = openEditor();
    EXPECT_EQ(editor->document.rows(), std::vector<std::string>{kOpenedRow});
  }
  EXPECT_EQ(journalFolderFiles(), std::vector<fs::path>{journalFile()});
}

// A long history comes back as its index alone: ten thousand colour steps, reopened, take less
// than a megabyte, their runs left in the journal until an undo reads one back. A colour step's
// runs are small beside its place in the index, so it is the steps kept in memory that tell a
// history which read its runs back. The journal is written here as ten thousand slider moves
// would leave it, without their ten thousand flushes.
TEST_F(RestartTest, TenThousandStepsReopenInUnderAMegabyte) {
  constexpr std::uint32_t kSteps = 10000;
  constexpr std::size_t kMostBytes = 1'000'000;
  constexpr std::uint8_t kEntry = 84;
  constexpr std::uint32_t kColourBytes = 3;
  openEditor();  // leaves a journal of a header alone
  Bytes journal = readFileBytes(journalFile());
  Bytes sheet = sheetBytes();
  Bytes beforeLast;
  const std::string name = colourStepName(kEntry);
  const std::size_t colour = sheet::entryOffset(kEntry);
  std::uint64_t hash = contentHash(sheet.data(), sheet.size());
  for (std::uint32_t step = 0; step < kSteps; ++step) {
    if (step + 1 == kSteps) beforeLast = sheet;
    // Payload: an edit, the index it takes, the hashes after and before, the name, one run.
    Bytes payload(28, 0);
    payload[0] = 1;
    sheet::writeLe32(payload.data() + 4, step);
    sheet::writeLe32(payload.data() + 24, static_cast<std::uint32_t>(name.size()));
    payload.insert(payload.end(), name.begin(), name.end());
    const std::size_t run = payload.size();
    payload.resize(run + History::kRunHeaderSize);
    sheet::writeLe32(payload.data() + run, static_cast<std::uint32_t>(colour));
    sheet::writeLe32(payload.data() + run + 4, kColourBytes);
    payload.insert(payload.end(), sheet.begin() + colour, sheet.begin() + colour + kColourBytes);
    // Blue, green and red, the blue another at every step.
    sheet[colour] = static_cast<std::uint8_t>(step);
    sheet[colour + 1] = static_cast<std::uint8_t>(step >> 8);
    sheet[colour + 2] = static_cast<std::uint8_t>(step * 7);
    payload.insert(payload.end(), sheet.begin() + colour, sheet.begin() + colour + kColourBytes);
    const std::uint64_t after = contentHash(sheet.data(), sheet.size());
    putLe64(payload.data() + 8, after);
    putLe64(payload.data() + 16, hash);
    hash = after;
    appendRecord(journal, payload);
  }
  writeSheetBytes(sheet);
  writeFileBytes(journalFile(), journal);

  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  const History& history = document.history();
  ASSERT_EQ(history.size(), kSteps);
  EXPECT_EQ(history.position(), history.size());
  EXPECT_EQ(document.rows()[0], kOpenedRow);
  EXPECT_LE(history.memoryBytes(), kMostBytes);
  std::size_t inMemory = 0;
  for (std::size_t i = 0; i < history.size(); ++i) inMemory += !history.stored(i);
  EXPECT_EQ(inMemory, 0u) << "steps whose runs were read into memory";
  document.undo();
  EXPECT_TRUE(sameFileBytes(beforeLast, sheetBytes()));
}

// A journal whose last record was cut short or damaged.
enum class Damage { Truncated, Flipped };
void PrintTo(Damage d, std::ostream* os) {
  *os << (d == Damage::Truncated ? "Truncated" : "Flipped");
}

class TornJournalTest : public DocumentTest, public ::testing::WithParamInterface<Damage> {
 protected:
  // Three colour steps; returns the sheet after the second, and damages the third's record.
  Snapshot makeTornJournal() {
    const auto editor = openEditor();
    setColour(editor->document, 84, stepColour(1));
    setColour(editor->document, 85, stepColour(2));
    const Snapshot second = snapshotOf(editor->document, sheetBytes(), journalFile());
    setColour(editor->document, 86, stepColour(3));
    Bytes journal = readFileBytes(journalFile());
    if (GetParam() == Damage::Truncated) {
      journal.resize(journal.size() - 3);
    } else {
      journal[second.journalSize + (journal.size() - second.journalSize) / 2] ^= 0x40;
    }
    writeFileBytes(journalFile(), journal);
    return second;
  }
};

TEST_P(TornJournalTest, RecordsBeforeItStandWhenTheSheetMatchesThem) {
  const Snapshot second = makeTornJournal();
  writeSheetBytes(second.sheet);
  const auto editor = openEditor();
  EXPECT_EQ(editor->document.rows()[0], kOpenedRow);
  EXPECT_TRUE(sameHistory(second, editor->document));
  // The damaged tail is cut off, so the next record follows the good ones.
  EXPECT_EQ(fs::file_size(journalFile()), second.journalSize);
  setColour(editor->document, 87, stepColour(4));
  const auto next = openEditor();
  EXPECT_EQ(stepRows(next->document),
            (std::vector<std::string>{colourStepName(84), colourStepName(85), colourStepName(87)}));
}

TEST_P(TornJournalTest, RestartsWhenTheSheetHoldsTheLostStep) {
  makeTornJournal();
  const auto editor = openEditor();
  EXPECT_EQ(editor->document.rows(), std::vector<std::string>{kRestartedRow});
  EXPECT_FALSE(editor->document.journal().setAsidePath().empty());
}

INSTANTIATE_TEST_SUITE_P(Damages, TornJournalTest,
                         ::testing::Values(Damage::Truncated, Damage::Flipped),
                         [](const auto& info) {
                           return info.param == Damage::Truncated ? "Truncated" : "Flipped";
                         });

// What stands where the journal should be written.
enum class Obstacle { FileInPlaceOfTheFolder, FolderInPlaceOfTheJournal, LinkInPlaceOfTheJournal };

const char* nameOf(Obstacle o) {
  switch (o) {
    case Obstacle::FileInPlaceOfTheFolder:
      return "FileInPlaceOfTheFolder";
    case Obstacle::FolderInPlaceOfTheJournal:
      return "FolderInPlaceOfTheJournal";
    case Obstacle::LinkInPlaceOfTheJournal:
      return "LinkInPlaceOfTheJournal";
  }
  return "";
}
void PrintTo(Obstacle o, std::ostream* os) { *os << nameOf(o); }

class UnwritableJournalTest : public DocumentTest,
                              public ::testing::WithParamInterface<Obstacle> {};

TEST_P(UnwritableJournalTest, EditingAndUndoGoOnAndTheProblemIsTold) {
  const Bytes keep = {'k', 'e', 'e', 'p'};
  fs::path obstacle = journals_;
  if (GetParam() == Obstacle::FileInPlaceOfTheFolder) {
    writeFileBytes(journals_, keep);
  } else {
    fs::create_directories(journals_);
    if (GetParam() == Obstacle::FolderInPlaceOfTheJournal) {
      fs::create_directory(journalFile());
    } else {
      obstacle = file("elsewhere");
      writeFileBytes(obstacle, keep);
      fs::create_symlink(obstacle, journalFile());
    }
  }

  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  const Bytes start = sheetBytes();
  EXPECT_EQ(document.journalProblem().rfind(kProblemPrefix, 0), 0u) << document.journalProblem();
  setColour(document, 84, stepColour(1));
  setColour(document, 85, stepColour(2));
  document.undo();
  document.undo();
  EXPECT_TRUE(sameFileBytes(start, sheetBytes()));
  EXPECT_TRUE(document.canRedo());
  EXPECT_EQ(document.journalProblem().rfind(kProblemPrefix, 0), 0u);
  if (GetParam() != Obstacle::FolderInPlaceOfTheJournal) {
    EXPECT_TRUE(sameFileBytes(keep, readFileBytes(obstacle)));
  }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, UnwritableJournalTest,
                         ::testing::Values(Obstacle::FileInPlaceOfTheFolder,
                                           Obstacle::FolderInPlaceOfTheJournal,
                                           Obstacle::LinkInPlaceOfTheJournal),
                         [](const auto& info) { return nameOf(info.param); });

// A journal cap of 4 KiB against runs of colour steps that pass it: while making them, while
// undoing them all (the moves fill the journal too) and while redoing them.
constexpr std::uint64_t kSmallCap = 4096;

struct CapCase {
  int steps;
  // Whether the steps fit in three quarters of the cap, where a rewrite leaves the journal:
  // then none of them is dropped, however many moves the journal holds.
  bool allKept;
  friend void PrintTo(const CapCase& c, std::ostream* os) { *os << c.steps << " steps"; }
};

class JournalCapTest : public DocumentTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(JournalCapTest, OldestStepsGoAndTheChainOfStepsHolds) {
  const int steps = GetParam().steps;
  SheetDocument::Options options = this->options();
  options.journalCap = kSmallCap;
  std::vector<Bytes> states{sheetBytes()};
  std::size_t undone = 0;
  std::size_t undoable = 0;
  std::vector<std::string> rows;
  std::vector<GroupId> groups;
  {
    const auto editor = openEditor(options);
    SheetDocument& document = editor->document;
    for (int i = 1; i <= steps; ++i) {
      // Every tenth step is of a group, which the rewrites must keep.
      const GroupId group = i % 10 == 1 ? static_cast<GroupId>(i) : 0;
      document.apply(
          colourStepName(84), {entryBytes(84)},
          [&](sheet::SheetBuffer& b) { sheet::storeEntryColor(b, 84, stepColour(i)); }, group);
      states.push_back(sheetBytes());
      ASSERT_LE(fs::file_size(journalFile()), kSmallCap) << "after step " << i;
    }
    EXPECT_EQ(document.journalProblem(), "");
    // Every undo and redo lands on the state it should, whatever the cap dropped.
    while (document.canUndo()) {
      document.undo();
      ++undone;
      ASSERT_TRUE(sameFileBytes(states[steps - undone], sheetBytes())) << "undo " << undone;
      ASSERT_LE(fs::file_size(journalFile()), kSmallCap);
    }
    EXPECT_GE(undone, 1u);
    std::size_t redone = 0;
    while (document.canRedo()) {
      document.redo();
      ++redone;
      ASSERT_TRUE(sameFileBytes(states[steps - undone + redone], sheetBytes()))
          << "redo " << redone;
      ASSERT_LE(fs::file_size(journalFile()), kSmallCap);
    }
    if (GetParam().allKept) {
      EXPECT_EQ(undone, static_cast<std::size_t>(steps));
    }
    EXPECT_EQ(redone, undone);
    rows = document.rows();
    groups = groupsOf(document.history());
    // Redoing appended moves too, which may have dropped more of the oldest steps.
    undoable = document.history().position();
  }
  const auto editor = openEditor(options);
  EXPECT_EQ(editor->document.rows(), rows);
  EXPECT_EQ(groupsOf(editor->document.history()), groups);
  std::size_t again = 0;
  while (editor->document.canUndo()) {
    editor->document.undo();
    ++again;
  }
  EXPECT_EQ(again, undoable);
  EXPECT_TRUE(sameFileBytes(states[steps - again], sheetBytes()));
}

INSTANTIATE_TEST_SUITE_P(StepCounts, JournalCapTest,
                         ::testing::Values(CapCase{20, true}, CapCase{40, true}, CapCase{50, false},
                                           CapCase{100, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.steps) + "Steps";
                         });

// Two editors on one sheet and one journal folder, each making steps in turn: each one's changes
// are outside changes for the other, and the journal always holds the last writer's history.
TEST_F(DocumentTest, TwoEditorsLeaveTheLastWritersHistory) {
  const auto first = openEditor();
  const auto second = openEditor();
  Editor* editors[] = {first.get(), second.get()};
  Bytes beforeLast;
  for (int round = 0; round < 6; ++round) {
    SheetDocument& writer = editors[round % 2]->document;
    // Every third round the writer edits without looking first: its edit reads the other's
    // change all the same.
    if (round > 0 && round % 3 != 2) {
      EXPECT_TRUE(writer.noticeOutsideChange()) << "round " << round;
    }
    beforeLast = sheetBytes();
    setColour(writer, static_cast<std::uint8_t>(80 + round), stepColour(round + 1));
    const Snapshot expected = snapshotOf(writer, sheetBytes(), journalFile());

    const auto third = openEditor();
    EXPECT_EQ(third->document.rows()[0], kOpenedRow) << "round " << round;
    EXPECT_TRUE(sameHistory(expected, third->document)) << "round " << round;
  }
  const auto third = openEditor();
  third->document.undo();
  EXPECT_TRUE(sameFileBytes(beforeLast, sheetBytes()));
}

// Every byte of a small journal damaged in turn, and the journal cut at every length: opening
// never crashes and loads either exactly the records before the damage, when the sheet holds
// what they left, or nothing.
class JournalDamageSweepTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    const auto editor = openEditor();
    SheetDocument& document = editor->document;
    const auto record = [&] {
      stages_.push_back(snapshotOf(document, sheetBytes(), journalFile()));
    };
    record();
    // A group's step first: the empty journal takes "PALHIST4" in place, and the sweep reaches
    // the record's flag and id.
    setRowInGroup(document, 6, 1, 0xfedcba9876543210ull);
    record();
    setColour(document, 85, stepColour(2));
    record();
    document.apply("Copy row 2 to row 5", {rowBytes(5)},
                   [](sheet::SheetBuffer& b) { sheet::copyRow(b, 2, 5); });
    record();
    document.undo();
    record();
    journal_ = readFileBytes(journalFile());
    ASSERT_EQ(journal_.size(), stages_.back().journalSize);
  }

  // The stage whose records all lie before `offset`.
  const Snapshot& stageBefore(std::size_t offset) const {
    std::size_t k = 0;
    while (k + 1 < stages_.size() && stages_[k + 1].journalSize <= offset) ++k;
    return stages_[k];
  }

  // What a journal whose whole records end with `stage`'s loads against a sheet holding
  // `sheet`: that stage when the sheet holds what it left; the stage before it when the sheet
  // holds what the last record found (a change whose record was written but which never reached
  // the sheet); else nothing.
  const Snapshot* loadedFor(const Snapshot& stage, const Bytes& sheet) const {
    if (stage.sheet == sheet) return &stage;
    const std::size_t k = static_cast<std::size_t>(&stage - stages_.data());
    if (k > 0 && stages_[k - 1].sheet == sheet) return &stages_[k - 1];
    return nullptr;
  }

  // Opens the damaged journal with the sheet holding `sheet`; checks that what was loaded, if
  // anything, is `expected`'s history.
  void probe(const Bytes& damaged, const Bytes& sheet, const Snapshot* expected,
             const std::string& what) {
    std::error_code ec;
    fs::remove_all(journals_, ec);
    fs::create_directories(journals_);
    writeFileBytes(journalFile(), damaged);
    writeSheetBytes(sheet);
    const auto editor = openEditor();
    const SheetDocument& document = editor->document;
    if (expected != nullptr && !expected->rows.empty()) {
      EXPECT_EQ(document.rows()[0], kOpenedRow) << what;
      EXPECT_TRUE(sameHistory(*expected, document)) << what;
    } else {
      EXPECT_EQ(document.history().size(), 0u) << what;
    }
  }

  std::vector<Snapshot> stages_;
  Bytes journal_;
};

TEST_F(JournalDamageSweepTest, FlippedByteEndsTheJournalThere) {
  const std::size_t header = stages_.front().journalSize;
  for (std::size_t offset = 0; offset < journal_.size(); ++offset) {
    Bytes damaged = journal_;
    damaged[offset] ^= 0x01;
    const Snapshot& stage = stageBefore(offset);
    const std::string what = "byte " + std::to_string(offset) + " flipped";
    probe(damaged, stage.sheet, offset < header ? nullptr : &stage, what + ", sheet matching");
    // The sheet as the journal's end left it.
    const Bytes& end = stages_.back().sheet;
    probe(damaged, end, offset >= header ? loadedFor(stage, end) : nullptr,
          what + ", sheet at the end");
  }
}

TEST_F(JournalDamageSweepTest, CutAtEveryLengthKeepsTheWholeRecords) {
  const std::size_t header = stages_.front().journalSize;
  for (std::size_t length = 0; length < journal_.size(); ++length) {
    const Bytes cut(journal_.begin(), journal_.begin() + static_cast<std::ptrdiff_t>(length));
    const Snapshot& stage = stageBefore(length);
    probe(cut, stage.sheet, length < header ? nullptr : &stage, "cut at " + std::to_string(length));
  }
}

// Records with a right checksum but wrong inside, as another version of the program or a bad
// disk could leave them, with the hash of the sheet as it is: never loaded. Laid out as the
// comment of HistoryJournal.h describes.
struct Crafted {
  const char* label;
  std::uint8_t kind;
  std::uint32_t position;
  std::uint32_t nameSize;  // the name is "x"
  std::uint32_t runOffset;
  std::uint32_t runLength;
  std::uint32_t runBytes;  // bytes of before and after actually present
  bool loads;
  std::uint8_t flags = 0;
  GroupId group = 0;
  // Bytes of the group's id present after the name; a record cut inside them has no run.
  std::uint32_t groupBytes = 0;
  friend void PrintTo(const Crafted& c, std::ostream* os) { *os << c.label; }
};

constexpr std::uint8_t kEdit = 1;
constexpr std::uint8_t kMove = 3;
constexpr std::uint32_t kInside = sheet::kPixelOffset + 10;
constexpr GroupId kGroupId = 0x0011223344556677ull;

class CraftedRecordTest : public DocumentTest, public ::testing::WithParamInterface<Crafted> {};

TEST_P(CraftedRecordTest, OnlyAWellFormedRecordLoads) {
  const Crafted& c = GetParam();
  openEditor();  // leaves a journal of a header alone
  const Bytes sheet = sheetBytes();
  Bytes journal = readFileBytes(journalFile());
  const std::size_t header = journal.size();

  Bytes payload(28, 0);
  payload[0] = c.kind;
  payload[1] = c.flags;
  sheet::writeLe32(payload.data() + 4, c.position);
  const std::uint64_t hash = contentHash(sheet.data(), sheet.size());
  sheet::writeLe32(payload.data() + 8, static_cast<std::uint32_t>(hash));
  sheet::writeLe32(payload.data() + 12, static_cast<std::uint32_t>(hash >> 32));
  // The hash before: not the sheet's, so that only the hash after decides.
  sheet::writeLe32(payload.data() + 16, static_cast<std::uint32_t>(~hash));
  sheet::writeLe32(payload.data() + 20, static_cast<std::uint32_t>(~hash >> 32));
  sheet::writeLe32(payload.data() + 24, c.nameSize);
  payload.push_back('x');
  for (std::uint32_t i = 0; i < c.groupBytes; ++i)
    payload.push_back(static_cast<std::uint8_t>(c.group >> (8 * i)));
  if (c.kind != kMove && (c.groupBytes == 0 || c.groupBytes == 8)) {
    Bytes run(History::kRunHeaderSize, 0);
    sheet::writeLe32(run.data(), c.runOffset);
    sheet::writeLe32(run.data() + 4, c.runLength);
    // Before: the sheet's bytes turned; after: the sheet's bytes as they are.
    for (std::uint32_t i = 0; i < c.runBytes; ++i) {
      const std::size_t at = (c.runOffset + i % c.runLength) % sheet.size();
      run.push_back(i < c.runLength ? static_cast<std::uint8_t>(~sheet[at]) : sheet[at]);
    }
    payload.insert(payload.end(), run.begin(), run.end());
  }
  appendRecord(journal, payload);
  writeFileBytes(journalFile(), journal);

  const auto editor = openEditor();
  SheetDocument& document = editor->document;
  if (!c.loads) {
    EXPECT_EQ(document.history().size(), 0u);
    // Cut off, as the journal ends before it.
    EXPECT_EQ(fs::file_size(journalFile()), header);
    return;
  }
  ASSERT_EQ(document.history().size(), 1u);
  EXPECT_EQ(document.history().group(0), c.group);
  document.undo();
  Bytes expected = sheet;
  for (std::uint32_t i = 0; i < c.runLength; ++i)
    expected[c.runOffset + i] = static_cast<std::uint8_t>(~sheet[c.runOffset + i]);
  EXPECT_TRUE(sameFileBytes(expected, sheetBytes()));
}

INSTANTIATE_TEST_SUITE_P(
    Records, CraftedRecordTest,
    ::testing::Values(Crafted{"WellFormed", kEdit, 0, 1, kInside, 4, 8, true},
                      Crafted{"RunPastTheSheet", kEdit, 0, 1, sheet::kSheetSize - 2, 4, 8, false},
                      Crafted{"RunOffsetWrapsAround", kEdit, 0, 1, 0xFFFFFFFE, 4, 8, false},
                      Crafted{"EmptyRun", kEdit, 0, 1, kInside, 0, 0, false},
                      Crafted{"RunLongerThanTheRecord", kEdit, 0, 1, kInside, 4, 6, false},
                      Crafted{"NamePastTheRecord", kEdit, 0, 200, kInside, 4, 8, false},
                      Crafted{"StepPastTheHistory", kEdit, 3, 1, kInside, 4, 8, false},
                      Crafted{"MovePastTheHistory", kMove, 2, 1, 0, 0, 0, false},
                      Crafted{"UnknownKind", 9, 0, 1, kInside, 4, 8, false},
                      Crafted{"OfAGroup", kEdit, 0, 1, kInside, 4, 8, true, 1, kGroupId, 8},
                      Crafted{"GroupOfIdZero", kEdit, 0, 1, kInside, 4, 8, false, 1, 0, 8},
                      Crafted{"GroupIdCutShort", kEdit, 0, 1, kInside, 4, 8, false, 1, kGroupId, 5},
                      Crafted{"GroupOnAMove", kMove, 0, 1, 0, 0, 0, false, 1, kGroupId, 8},
                      Crafted{"UnknownFlag", kEdit, 0, 1, kInside, 4, 8, false, 2}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace document
