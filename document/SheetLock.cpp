#include "document/SheetLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace document {
namespace {

// The longest pause between two tries: a lock let go is taken within it, and a wait costs no
// processor time.
constexpr std::chrono::milliseconds kLongestPause{10};
// Room for a process id and its newline.
constexpr std::size_t kPidTextSize = 24;

// Where a file system has no flock at all (some network and FUSE mounts) nothing can be locked,
// and the cycle goes on as it would against a program that does not lock.
bool lockingUnsupported(int code) {
  return code == ENOLCK || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL;
}

std::string busyReason(long pid) {
  return "being changed by another program" +
         (pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string()) + "; try again";
}

}  // namespace

SheetBusy::SheetBusy(const std::string& sheetPath, long pid)
    : std::runtime_error(sheetPath + ": " + busyReason(pid)), pid_(pid), reason_(busyReason(pid)) {}

SheetLock::~SheetLock() { detach(); }

void SheetLock::attach(const std::string& lockPath) {
  detach();
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

void SheetLock::detach() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  depth_ = 0;
}

void SheetLock::acquire(const std::string& sheetPath, std::chrono::milliseconds wait) {
  if (depth_ > 0 || fd_ < 0) {
    ++depth_;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
    const int code = errno;
    if (code == EINTR) continue;
    if (lockingUnsupported(code)) break;
    if (code != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
      throw SheetBusy(sheetPath, holderPid());
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  ++depth_;
  // The process id is a courtesy to whoever waits, written at a fixed width so that one write
  // replaces the last holder's; a failure to write it changes nothing else. A file that holds it
  // already, as it does at every cycle but the first of a program editing alone, is only read:
  // a write would dirty the file and its times, for the next flush of the journal to carry.
  char pid[kPidTextSize];
  std::snprintf(pid, sizeof pid, "%-*ld\n", static_cast<int>(kPidTextSize - 2),
                static_cast<long>(::getpid()));
  char held[kPidTextSize];
  if (::pread(fd_, held, kPidTextSize - 1, 0) == static_cast<ssize_t>(kPidTextSize - 1) &&
      std::memcmp(held, pid, kPidTextSize - 1) == 0)
    return;
  if (::pwrite(fd_, pid, kPidTextSize - 1, 0) < 0) {
  }
}

void SheetLock::release() noexcept {
  if (depth_ == 0) return;
  if (--depth_ == 0 && fd_ >= 0) ::flock(fd_, LOCK_UN);
}

bool SheetLock::busyElsewhere() const {
  if (fd_ < 0 || depth_ > 0) return false;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd_, LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

long SheetLock::holderPid() const {
  char text[kPidTextSize] = {};
  const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? pid : 0;
}

}  // namespace document
