/*
 * Makes writes and closes under a chosen folder fail on demand, by defining write, pwrite,
 * pwrite64 and close in front of the C library's. Arming stores a folder and a byte budget in one
 * mutex-guarded State. Each write wrapper asks admitted how many bytes may pass, then hands that
 * many to the real function or returns -1. close really closes the descriptor first and then may
 * report EIO. The write fault and the close fault are armed separately, and reset clears both.
 */
#include "WriteFault.h"

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

#include "FlushFault.h"

namespace test_support::write_fault {
namespace {

struct State {
  // Not recursive: code that holds it must not call the wrapped write or close, which lock it
  // again.
  std::mutex mutex;
  // Empty while nothing is armed; ends in '/'.
  std::string writeFolder;
  std::size_t allowed = 0;
  int code = 0;
  int failed = 0;
  int failures = INT_MAX;
  std::string closeFolder;
};

State& state() {
  // Built on first use, so a write made during static initialisation already finds it constructed.
  static State shared;
  return shared;
}

std::string withSlash(const std::filesystem::path& folder) {
  // The kernel's descriptor links hold resolved paths, so symlinks in `folder` must be resolved
  // for the prefix to match. The final slash keeps /tmp/a from matching /tmp/ab/x.
  std::string text = std::filesystem::weakly_canonical(folder).string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// The path the descriptor was opened under, as the kernel keeps it.
std::string pathOf(int fd) {
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target);
  // readlink adds no terminating zero, so the length comes from `n`.
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool under(int fd, const std::string& folder) {
  // The empty check comes first because an empty prefix would match every path; it also spares the
  // readlink while nothing is armed.
  return !folder.empty() && pathOf(fd).rfind(folder, 0) == 0;
}

// How many of `count` bytes the call on `fd` may store: all of them when the fault does not
// concern it; -1 with errno set when the call must fail.
ssize_t admitted(int fd, std::size_t count) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  if (!under(fd, s.writeFolder)) return static_cast<ssize_t>(count);
  // Tested before the budget, which stays at 0 once spent; this is what lets writes through again
  // after `failures` failures.
  if (s.failed >= s.failures) return static_cast<ssize_t>(count);
  if (s.allowed == 0 && count > 0) {
    ++s.failed;
    errno = s.code;
    return -1;
  }
  // With 700 allowed and writes of 512 bytes, the first passes whole and leaves 188, the second
  // stores 188, and the third fails. The budget is shared by the files under the folder.
  const std::size_t taken = std::min(count, s.allowed);
  s.allowed -= taken;
  return static_cast<ssize_t>(taken);
}

template <typename Function>
Function real(const char* name) {
  // RTLD_NEXT skips the definitions here; calling write or close by name would come back to the
  // wrapper.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void failWritesUnder(const std::filesystem::path& folder, std::size_t allowed, int code) {
  failWritesUnder(folder, allowed, code, INT_MAX);
}

void failWritesUnder(const std::filesystem::path& folder, std::size_t allowed, int code,
                     int failures) {
  // Resolved before locking, so a throw here leaves the earlier fault as it was.
  const std::string prefix = withSlash(folder);
  const std::lock_guard lock(state().mutex);
  state().writeFolder = prefix;
  state().allowed = allowed;
  state().code = code;
  state().failed = 0;
  state().failures = failures;
}

void failClosesUnder(const std::filesystem::path& folder) {
  const std::string prefix = withSlash(folder);
  const std::lock_guard lock(state().mutex);
  state().closeFolder = prefix;
}

void reset() {
  const std::lock_guard lock(state().mutex);
  state().writeFolder.clear();
  state().closeFolder.clear();
  // `code` and `failures` can keep old values: they are not read while writeFolder is empty, and
  // arming sets them again.
  state().allowed = 0;
  state().failed = 0;
}

int failedWrites() {
  const std::lock_guard lock(state().mutex);
  return state().failed;
}

// Past the first write, short of any file a test writes whole.
constexpr std::size_t kMidway = 700;

const std::vector<DiskFault>& diskFaults() {
  static const std::vector<DiskFault> faults = {
      {"DiskFullAtOnce",
       [](const std::filesystem::path& folder) { failWritesUnder(folder, 0, ENOSPC); }, "write",
       ENOSPC},
      {"DiskFullMidway",
       [](const std::filesystem::path& folder) { failWritesUnder(folder, kMidway, ENOSPC); },
       "write", ENOSPC},
      {"WriteErrorAtTheFlush", [](const std::filesystem::path&) { flush_fault::failEvery(true); },
       "write to the disk", EIO},
      {"WriteErrorAtTheClose", [](const std::filesystem::path& folder) { failClosesUnder(folder); },
       "close", EIO},
  };
  return faults;
}

void disarm() {
  reset();
  // The flush fault keeps its state outside State, so reset alone would leave it armed.
  flush_fault::reset();
}

}  // namespace test_support::write_fault

extern "C" ssize_t write(int fd, const void* data, size_t count) {
  using Real = ssize_t (*)(int, const void*, size_t);
  static const Real next = test_support::write_fault::real<Real>("write");
  const ssize_t taken = test_support::write_fault::admitted(fd, count);
  // admitted has released the lock by now, so a slow write does not hold up other threads. On -1
  // the errno it set reaches the caller.
  return taken < 0 ? -1 : next(fd, data, static_cast<size_t>(taken));
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
  using Real = ssize_t (*)(int, const void*, size_t, off_t);
  static const Real next = test_support::write_fault::real<Real>("pwrite");
  const ssize_t taken = test_support::write_fault::admitted(fd, count);
  // The offset needs no change, since a shortened write keeps the leading bytes.
  return taken < 0 ? -1 : next(fd, data, static_cast<size_t>(taken), offset);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t count, off64_t offset) {
  using Real = ssize_t (*)(int, const void*, size_t, off64_t);
  static const Real next = test_support::write_fault::real<Real>("pwrite64");
  const ssize_t taken = test_support::write_fault::admitted(fd, count);
  return taken < 0 ? -1 : next(fd, data, static_cast<size_t>(taken), offset);
}

extern "C" int close(int fd) {
  using Real = int (*)(int);
  static const Real next = test_support::write_fault::real<Real>("close");
  bool fail = false;
  {
    test_support::write_fault::State& s = test_support::write_fault::state();
    const std::lock_guard lock(s.mutex);
    // Decided before the real close, because afterwards the descriptor no longer leads to its path
    // and another thread may have reused the number.
    fail = test_support::write_fault::under(fd, s.closeFolder);
  }
  const int result = next(fd);
  // A real failure keeps its own errno. In the simulated one the descriptor is already gone, so
  // the caller must not close it again.
  if (fail && result == 0) {
    errno = EIO;
    return -1;
  }
  return result;
}
