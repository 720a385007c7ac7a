#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"

namespace bench {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "palette-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temp folder");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string writeSampleSheet(const std::filesystem::path& folder, const std::string& name) {
  using namespace sheet;
  std::vector<std::uint8_t> bytes(kSheetSize);
  writeSheetHeader(bytes.data());
  for (std::size_t i = kPaletteOffset; i < kPixelOffset; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 37);
  for (std::size_t i = kPixelOffset; i < kSheetSize; ++i)
    bytes[i] = static_cast<std::uint8_t>((i / kRowStride) ^ i);
  const std::string path = (folder / name).string();
  SheetFile::writeNew(path, bytes.data(), bytes.size());
  return path;
}

PageBytes::PageBytes(std::size_t size) {
  constexpr std::size_t kPage = 4096;
  const std::size_t rounded = (size + kPage - 1) / kPage * kPage;
  bytes_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kPage, rounded)));
  if (!bytes_) throw std::bad_alloc();
}

FloorJournal::FloorJournal(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
  if (fd_ < 0) throw std::runtime_error("cannot create " + path);
}

FloorJournal::~FloorJournal() { ::close(fd_); }

void FloorJournal::appendFlushed() {
  static constexpr std::uint8_t kRecord[kFloorRecordSize] = {'S', 'T', 'E', 'P', 44};
  if (::pwrite(fd_, kRecord, sizeof kRecord, static_cast<off_t>(end_)) !=
          static_cast<ssize_t>(sizeof kRecord) ||
      ::fdatasync(fd_) != 0)
    throw std::runtime_error("the journal's append failed");
  end_ += sizeof kRecord;
}

void floorJournalledWrite(const std::string& sheetPath, FloorJournal& journal,
                          std::uint8_t* bytes) {
  const int fd = ::open(sheetPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + sheetPath);
  const auto size = static_cast<ssize_t>(sheet::kSheetSize);
  if (::pread(fd, bytes, sheet::kSheetSize, 0) != size) {
    ::close(fd);
    throw std::runtime_error("cannot read " + sheetPath);
  }
  journal.appendFlushed();
  if (::pwrite(fd, bytes, sheet::kSheetSize, 0) != size || ::fdatasync(fd) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot write " + sheetPath);
  }
  ::close(fd);
}

std::string floorJournalledWrites(const std::vector<std::string>& sheets,
                                  const std::vector<std::unique_ptr<FloorJournal>>& journals,
                                  unsigned threads) {
  std::atomic<std::size_t> next{0};
  std::string failure;
  std::mutex failureMutex;
  std::vector<std::jthread> running;
  for (unsigned t = 0; t < threads; ++t) {
    running.emplace_back([&] {
      PageBytes bytes(sheet::kBufferCapacity);
      try {
        for (std::size_t i = next++; i < sheets.size(); i = next++)
          floorJournalledWrite(sheets[i], *journals[i], bytes.data());
      } catch (const std::exception& e) {
        const std::lock_guard lock(failureMutex);
        failure = e.what();
      }
    });
  }
  running.clear();  // joins them
  return failure;
}

}  // namespace bench
