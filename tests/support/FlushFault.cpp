#include "FlushFault.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace test_support::flush_fault {
namespace {

struct State {
  std::mutex mutex;
  bool failEvery = false;
  ino_t failing = 0;
  int calls = 0;
  std::map<ino_t, int> callsOf;
};

State& state() {
  static State shared;
  return shared;
}

}  // namespace

void failEvery(bool fail) {
  const std::lock_guard lock(state().mutex);
  state().failEvery = fail;
}

void failInode(ino_t inode) {
  const std::lock_guard lock(state().mutex);
  state().failing = inode;
}

void reset() {
  const std::lock_guard lock(state().mutex);
  state().failEvery = false;
  state().failing = 0;
  state().calls = 0;
  state().callsOf.clear();
}

int calls() {
  const std::lock_guard lock(state().mutex);
  return state().calls;
}

int callsOf(ino_t inode) {
  const std::lock_guard lock(state().mutex);
  const auto found = state().callsOf.find(inode);
  return found == state().callsOf.end() ? 0 : found->second;
}

ino_t inodeOf(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0 ? status.st_ino : 0;
}

}  // namespace test_support::flush_fault

extern "C" int fdatasync(int fd) {
  using namespace test_support::flush_fault;
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  {
    const std::lock_guard lock(state().mutex);
    ++state().calls;
    if (known) ++state().callsOf[status.st_ino];
    if (state().failEvery || (known && state().failing != 0 && status.st_ino == state().failing)) {
      errno = EIO;
      return -1;
    }
  }
  using Real = int (*)(int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
  return real(fd);
}
