#include "EditorTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "TestSupport.h"

namespace editor::test {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << "{blue " << int{entry.blue} << ", green " << int{entry.green} << ", red "
             << int{entry.red} << ", reserved " << int{entry.reserved} << "}";
}

Entry defaultEntry(int index) {
  if (index == 0) return {0, 0, 0, 0x11};
  return {static_cast<std::uint8_t>((index * 7 + 3) | 1),
          static_cast<std::uint8_t>((255 - index * 3) | 2),
          static_cast<std::uint8_t>((index * 37 + 5) | 4), static_cast<std::uint8_t>(index ^ 0xA5)};
}

std::uint8_t patternPixel(std::size_t storedRow, std::size_t column) {
  return static_cast<std::uint8_t>(storedRow * 31 + column * 7 + 1);
}

Bytes makeSheet(const PaletteFn& palette) {
  return test_support::buildSheet(
      [&](std::uint8_t i, std::uint8_t entry[4]) {
        const Entry e = palette(i);
        entry[0] = e.blue;
        entry[1] = e.green;
        entry[2] = e.red;
        entry[3] = e.reserved;
      },
      patternPixel);
}

Entry entryAt(const Bytes& file, int index) {
  const std::size_t at =
      sheet::kPaletteOffset + sheet::kEntrySize * static_cast<std::size_t>(index);
  return {file.at(at), file.at(at + 1), file.at(at + 2), file.at(at + 3)};
}

void setEntry(Bytes& file, int index, Entry entry) {
  const std::size_t at =
      sheet::kPaletteOffset + sheet::kEntrySize * static_cast<std::size_t>(index);
  file.at(at) = entry.blue;
  file.at(at + 1) = entry.green;
  file.at(at + 2) = entry.red;
  file.at(at + 3) = entry.reserved;
}

Bytes readBytes(const fs::path& path) { return test_support::readFile(path); }

void writeBytes(const fs::path& path, const Bytes& bytes) { test_support::writeFile(path, bytes); }

::testing::AssertionResult sameBytes(const Bytes& expected, const Bytes& actual) {
  return test_support::sameBytes(expected, actual);
}

::testing::AssertionResult mentions(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not mention \"" << part << "\"";
}

std::string centreRead(int index) {
  return "readGridPixel(" + std::to_string(kCellPitch * (index & 15) + 6) + "," +
         std::to_string(kCellPitch * (index >> 4) + 6) + ")";
}

WorkingDirectory::WorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) {
  fs::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

void EditorTest::SetUp() {
  folder_ = std::make_unique<test_support::TempFolder>("editor-test");
  dir_ = folder_->path();
}

void EditorTest::TearDown() { folder_.reset(); }

std::string EditorTest::writeSheet(const std::string& name, const Bytes& bytes) {
  writeBytes(dir_ / name, bytes);
  return path(name);
}

void EditorTest::startWith(const std::string& sheetPath) {
  host_.dialogAnswers.push_back(sheetPath);
  editor_.windowCreated();
  editor_.windowActivated();
  EXPECT_EQ(host_.errors, std::vector<std::string>{}) << "opening " << sheetPath;
  EXPECT_EQ(editor_.currentPath(), sheetPath);
  host_.clearLog();
}

void EditorTest::openLater(const std::optional<std::string>& sheetPath) {
  host_.dialogAnswers.push_back(sheetPath);
  editor_.openSheet();
}

void EditorTest::markUnwritten(const std::string& file) {
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
}

bool EditorTest::written(const std::string& file) const {
  return fs::last_write_time(file) >
         fs::file_time_type::clock::now() - std::chrono::hours(24 * 300);
}

void EditorTest::snapshotAtEachGrid(const std::string& file) {
  host_.onCall = [this, file](const std::string& call) {
    if (call == "drawGrid") snapshots_.push_back(readBytes(file));
  };
}

std::vector<std::string> EditorTest::folderContents() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace editor::test
