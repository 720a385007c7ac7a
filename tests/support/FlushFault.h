#pragma once

// A disk whose writeback can fail, for the tests of late write errors. A test program linked with
// this defines its own fdatasync, which takes the place of the C library's for every call the
// code under test makes: each call is counted by the inode it flushes, and it fails with EIO for
// every file or for the one file a test names. Safe to use from several threads.

#include <sys/types.h>

namespace test_support::flush_fault {

// Every flush from now on fails, or none does.
void failEvery(bool fail);
// The flushes of the file with this inode fail (0: none).
void failInode(ino_t inode);
// Forgets the counts and the failures.
void reset();

// How many flushes there have been, in all and of one file.
int calls();
int callsOf(ino_t inode);

// The inode of the file `path` names; 0 when there is none.
ino_t inodeOf(const char* path);

}  // namespace test_support::flush_fault
