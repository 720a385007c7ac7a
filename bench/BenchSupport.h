#pragma once

// Temporary sheet files for the benchmarks.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// A folder under the system's temporary directory, removed when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a valid 126006-byte sheet with a patterned palette and pixels; returns its path.
std::string writeSampleSheet(const std::filesystem::path& folder, const std::string& name);

// A floor's copy of a sheet, in memory that begins on a page boundary as a SheetBuffer's does: a
// read into memory a few bytes past one is several times slower on some processors, and the
// floor would then depend on where the allocator put it.
class PageBytes {
 public:
  explicit PageBytes(std::size_t size);
  std::uint8_t* data() { return bytes_.get(); }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> bytes_;
};

// The size of the record the journalled floor appends: about what a colour step's record takes.
inline constexpr std::size_t kFloorRecordSize = 60;

// A journal of the floor's own, open for appending from the first iteration to the last, as an
// open document keeps its journal open. Closed when it goes.
class FloorJournal {
 public:
  explicit FloorJournal(const std::string& path);
  ~FloorJournal();
  FloorJournal(const FloorJournal&) = delete;
  FloorJournal& operator=(const FloorJournal&) = delete;

  // Appends one record at the end and makes it reach the disk (fdatasync).
  void appendFlushed();

 private:
  int fd_ = -1;
  std::uint64_t end_ = 0;
};

// The least a journalled edit can do, in plain system calls: open the sheet, read it whole, append
// a record to its journal and flush it, write the sheet in place, flush it, close. `bytes` holds
// at least 126006 bytes.
void floorJournalledWrite(const std::string& sheetPath, FloorJournal& journal, std::uint8_t* bytes);

// floorJournalledWrite on each of `sheets` with its journal of the same place in `journals`, the
// sheets shared among `threads` threads as a batch's workers take them. Returns the first
// failure's text, empty when every write was made.
std::string floorJournalledWrites(const std::vector<std::string>& sheets,
                                  const std::vector<std::unique_ptr<FloorJournal>>& journals,
                                  unsigned threads);

}  // namespace bench
