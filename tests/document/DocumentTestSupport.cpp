#include "DocumentTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace document::test {

void DocumentTest::SetUp() {
  TempDirTest::SetUp();
  sheet_ = writeSheet("sheet.bmp", sheet::test::makeSheetImage()).string();
  journals_ = file("journals");
}

SheetDocument::Options DocumentTest::options() const {
  SheetDocument::Options options;
  options.journalFolder = journals_.string();
  return options;
}

std::unique_ptr<Editor> DocumentTest::openEditor(SheetDocument::Options options) const {
  auto editor = std::make_unique<Editor>(std::move(options));
  editor->document.open(sheet_);
  return editor;
}

void DocumentTest::writeOutside(std::size_t offset, const Bytes& bytes) const {
  const int fd = ::open(sheet_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("test fixture: cannot open " + sheet_);
  const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  ::close(fd);
  if (n != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("test fixture: cannot write " + sheet_ + ": " + std::strerror(errno));
}

std::string DocumentTest::journalFile() const {
  return HistoryJournal::journalPath(journals_.string(),
                                     std::filesystem::canonical(sheet_).string());
}

std::vector<std::filesystem::path> DocumentTest::journalFolderFiles() const {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // The sheets' lock files stay for good: they hold no history.
  for (const auto& entry : std::filesystem::directory_iterator(journals_, ec))
    if (entry.path().extension() != ".lock") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string colourStepName(std::uint8_t index) {
  return "Colour of entry " + std::to_string(index);
}

void setColour(SheetDocument& document, std::uint8_t index, sheet::DisplayColor colour) {
  document.apply(colourStepName(index), {entryBytes(index)},
                 [&](sheet::SheetBuffer& b) { sheet::storeEntryColor(b, index, colour); });
}

}  // namespace document::test
