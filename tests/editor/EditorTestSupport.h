#pragma once

// Fixtures shared by the editor tests: real sheet files in a fresh temporary folder, an editor
// wired to a FakeWindowHost, and comparisons that name the first differing byte instead of dumping
// whole files.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FakeWindowHost.h"
#include "TestSupport.h"
#include "editor/PaletteEditor.h"
#include "sheet/SheetLayout.h"

namespace editor::test {

using Bytes = std::vector<std::uint8_t>;

// One palette entry as the file stores it.
struct Entry {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& entry);

using PaletteFn = std::function<Entry(int index)>;

// Entry 0 black, so that opening a sheet with the sliders at 0, 0, 0 writes nothing; every other
// entry has low bits set in all channels and its own reserved byte, so quantising and copying show.
Entry defaultEntry(int index);

// A valid 126006-byte sheet: 8-bit bitmap header, `palette`, and pixels whose high and low nibbles
// vary from byte to byte and whose stored rows all differ.
Bytes makeSheet(const PaletteFn& palette = defaultEntry);
// The pixel byte that makeSheet puts at column x of stored row r.
std::uint8_t patternPixel(std::size_t storedRow, std::size_t column);

Entry entryAt(const Bytes& file, int index);
void setEntry(Bytes& file, int index, Entry entry);

Bytes readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// Success when both are equal; otherwise the lengths, the first differing offset with both values
// there, and how many offsets differ.
::testing::AssertionResult sameBytes(const Bytes& expected, const Bytes& actual);

// Success when `text` contains `part`.
::testing::AssertionResult mentions(const std::string& text, const std::string& part);

// The centre of entry `index`'s cell, which the editor reads back with readGridPixel.
std::string centreRead(int index);

// Restores the working directory when it goes out of scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A fresh folder, a FakeWindowHost and a PaletteEditor on it, per test.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string writeSheet(const std::string& name, const Bytes& bytes);

  // windowCreated and the start-up windowActivated choosing `sheetPath`; the log is cleared
  // afterwards. Fails the test if the open reported an error.
  void startWith(const std::string& sheetPath);
  // File, Open choosing `sheetPath` (or cancelling when nullopt).
  void openLater(const std::optional<std::string>& sheetPath);

  // A press on entry `index`'s cell, and a release on it.
  void pressCell(int index) { editor_.pressEntry(static_cast<std::uint8_t>(index)); }
  void releaseCell(int index) { editor_.releaseOnEntry(static_cast<std::uint8_t>(index)); }

  // Sets the file's modification time far in the past, so that `written` can tell whether the
  // editor wrote it since, even with the same bytes.
  void markUnwritten(const std::string& file);
  bool written(const std::string& file) const;

  // Takes a copy of `file` at every drawGrid, i.e. after every commit that a redraw from the file
  // follows.
  void snapshotAtEachGrid(const std::string& file);

  // The files in the temporary folder, names only, sorted.
  std::vector<std::string> folderContents() const;

  std::unique_ptr<test_support::TempFolder> folder_;
  std::filesystem::path dir_;
  FakeWindowHost host_;
  PaletteEditor editor_{host_};
  std::vector<Bytes> snapshots_;
};

}  // namespace editor::test
