#pragma once

// A disk that fills up, or fails a close, under one folder, for the tests of writers that must
// leave the old file behind. A test program linked with this defines its own write, pwrite and
// close, which take the place of the C library's for every call the code under test makes; calls
// on files outside the armed folder, and every call while nothing is armed, go to the C library
// unchanged. Safe to use from several threads.

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <vector>

namespace test_support::write_fault {

// From now on the files under `folder` take `allowed` more bytes in all: the write that reaches
// the limit stores the bytes up to it (a short write, as a disk that fills up midway does), and
// every write after it fails with `code`.
void failWritesUnder(const std::filesystem::path& folder, std::size_t allowed, int code);
// The same, but after `failures` failed writes the disk has room again, as when another program
// deletes a file: the writer's next attempt succeeds.
void failWritesUnder(const std::filesystem::path& folder, std::size_t allowed, int code,
                     int failures);
// From now on a close of a file under `folder` closes it and then reports EIO, as a network file
// system does when the last writeback fails.
void failClosesUnder(const std::filesystem::path& folder);
// Writes and closes work again everywhere.
void reset();

// How many writes under the armed folder have failed so far.
int failedWrites();

// The ways a file being written can fail before it is complete and on the disk, each armed on
// the folder it is written in: a disk full at the first write or midway, a writeback error at the
// flush (FlushFault), an error at the close. `disarm` undoes any of them.
struct DiskFault {
  const char* name;
  void (*arm)(const std::filesystem::path& folder);
  // The step that fails, as sheet::FileError names it, and its errno.
  const char* operation;
  int code;
  friend void PrintTo(const DiskFault& fault, std::ostream* os) { *os << fault.name; }
};
const std::vector<DiskFault>& diskFaults();
void disarm();

}  // namespace test_support::write_fault
