// What palette-tool make-sheet costs for the BMPs that take the long roads: a 124-byte (version 5)
// header, and RLE8 pixels decoded run by run. Each is the whole of what the tool does with one
// picture: the file read and decoded, the sheet's bytes built, the sheet created with its history.
// Against the floor of a plain read and write (sheet_bench.cpp), and against BM_FloorMakeSheet:
// the same reads, writes and flushes a new sheet needs, in bare system calls.
//
// Each sheet is a new one, as make-sheet's is without --force: the one before and its journal
// are removed between iterations, outside the time measured.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "PictureWriters.h"
#include "bench/BenchSupport.h"
#include "document/HistoryJournal.h"
#include "document/SheetDocument.h"
#include "picture/Picture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kVersion5Header = 124;
// As many colours as a sheet holds, so every index of the runs reaches the colour table.
constexpr std::size_t kColours = 256;
// What a new sheet's journal holds: its header naming the sheet and the start record.
constexpr std::size_t kNewJournalSize = 120;

std::string writePicture(const bench::TempFolder& folder, const std::string& name,
                         const test_support::BmpOptions& options) {
  const test_support::Bytes bytes =
      test_support::bmpOf(test_support::patternPicture(kColours), options);
  const std::string path = (folder.path() / name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

void removeOrThrow(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throw std::runtime_error("cannot remove " + path);
}

// The steps of the tool's make-sheet for one picture.
void makeSheets(benchmark::State& state, const test_support::BmpOptions& options) {
  bench::TempFolder folder;
  const std::string picture = writePicture(folder, "picture.bmp", options);
  const std::string target = (folder.path() / "sheet.bmp").string();
  document::SheetDocument::Options documentOptions;
  documentOptions.journalFolder = (folder.path() / "journals").string();
  const std::string journal = document::HistoryJournal::journalPath(
      documentOptions.journalFolder, (fs::canonical(folder.path()) / "sheet.bmp").string());
  sheet::SheetBuffer buffer;
  document::SheetDocument document(buffer, documentOptions);
  for (auto _ : state) {
    const picture::Picture read = picture::readPictureFile(picture);
    document.create(target, picture::sheetBytes(read), picture::madeFromRow(picture),
                    document::SheetDocument::Creation::New);
    benchmark::ClobberMemory();
    state.PauseTiming();
    removeOrThrow(target);
    removeOrThrow(journal);
    state.ResumeTiming();
  }
}

void BM_MakeSheetV5Header(benchmark::State& state) {
  test_support::BmpOptions options;
  options.headerSize = kVersion5Header;
  makeSheets(state, options);
}
BENCHMARK(BM_MakeSheetV5Header);

void BM_MakeSheetRle8(benchmark::State& state) {
  test_support::BmpOptions options;
  options.rle = true;
  makeSheets(state, options);
}
BENCHMARK(BM_MakeSheetRle8);

void writeFlushedOrThrow(int fd, const std::uint8_t* bytes, std::size_t size) {
  if (fd < 0 || ::pwrite(fd, bytes, size, 0) != static_cast<ssize_t>(size) || ::fdatasync(fd) != 0)
    throw std::runtime_error("the floor's write failed");
  ::close(fd);
}

// The least a new sheet with a history takes: the picture read whole, the new sheet created,
// written and flushed, a journal of a new sheet's size created, written and flushed, the sheet's
// folder flushed for its new name.
void BM_FloorMakeSheet(benchmark::State& state) {
  bench::TempFolder folder;
  test_support::BmpOptions options;
  options.headerSize = kVersion5Header;
  const std::string picture = writePicture(folder, "picture.bmp", options);
  const std::string target = (folder.path() / "sheet.bmp").string();
  fs::create_directory(folder.path() / "journals");
  const std::string journal = (folder.path() / "journals" / "sheet.journal").string();
  const std::string sheetFolder = folder.path().string();
  bench::PageBytes bytes(sheet::kBufferCapacity);
  const std::uint8_t record[kNewJournalSize] = {'P', 'A', 'L', 'H', 'I', 'S', 'T', '3'};
  for (auto _ : state) {
    const int in = ::open(picture.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 ||
        ::read(in, bytes.data(), static_cast<std::size_t>(st.st_size)) != st.st_size)
      throw std::runtime_error("the floor's read failed");
    ::close(in);
    writeFlushedOrThrow(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666),
                        bytes.data(), sheet::kSheetSize);
    writeFlushedOrThrow(::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600),
                        record, sizeof record);
    const int dir = ::open(sheetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) throw std::runtime_error("the floor's folder flush failed");
    ::close(dir);
    benchmark::ClobberMemory();
    state.PauseTiming();
    removeOrThrow(target);
    removeOrThrow(journal);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FloorMakeSheet);

}  // namespace
