// Crash points, for the tests that kill palette-tool in the middle of a change. Preloaded into the
// tool (LD_PRELOAD), this takes the place of the C library's calls that change files: it counts
// them in the order the tool makes them and, at the one a test names, kills the tool with SIGKILL
// just before the call or just after it returned, as the OOM killer or kill -9 would. What the
// calls before had handed to the kernel stays: a process crash, not a power cut.
//
//   CRASHPOINT_AT=N          the Nth counted call is the crash point (1-based; unset: none)
//   CRASHPOINT_WHEN=before   killed before that call is made (the default), or
//   CRASHPOINT_WHEN=after    killed once it has returned
//   CRASHPOINT_WHEN=torn     a write (write, pwrite) at that call stores only the first half of
//                            its bytes before the kill, as a kill in the middle of a large write
//                            or a power cut between two of its pages leaves it; any other call
//                            is killed before
//   CRASHPOINT_COUNT=path    at exit, the number of counted calls is written there, on a line
//                            of its own, then a line for each call: its name and its file
//
// Counted: write, pwrite, writev, pwritev and their 64-bit names; fsync, fdatasync; ftruncate,
// truncate; rename, renameat, renameat2; unlink, unlinkat; and the opens that create or truncate
// (open, openat, creat and their 64-bit and fortified names with O_CREAT or O_TRUNC, fopen for
// writing). Calls on descriptors 0-2 are the tool's own messages and are not counted. The calls
// the C library makes inside itself (mkstemp's open, stdio's writes from its buffers) go through
// its private symbols and are not seen; a crash just before or after one of them is still tried,
// as the crash after the counted call before it or before the counted call after it.

// The fortified opens of _FORTIFY_SOURCE are inline wrappers in the headers, which would clash
// with the definitions here; their out-of-line names are wrapped below instead.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

long crashAt = 0;
bool crashAfter = false;
bool crashTorn = false;
const char* countPath = nullptr;

// Held for each counted call, so that the list is in the order of the count.
std::mutex counting;
long counted = 0;
std::vector<std::string> calls;

// The next definition of `name` after this library: the C library's own.
template <typename Fn>
Fn* next(const char* name) {
  void* found = ::dlsym(RTLD_NEXT, name);
  if (found == nullptr) {
    static constexpr char kMissing[] = "crashpoint: no next definition of a wrapped call\n";
    // Not through write, which may be the very call that has no next definition.
    ::syscall(SYS_write, STDERR_FILENO, kMissing, sizeof kMissing - 1);
    ::abort();
  }
  return reinterpret_cast<Fn*>(found);
}

[[noreturn]] void misconfigured(const char* what) {
  ::fprintf(stderr, "crashpoint: %s\n", what);
  ::_exit(125);
}

__attribute__((constructor)) void configure() {
  if (const char* at = ::getenv("CRASHPOINT_AT"); at != nullptr && at[0] != '\0') {
    char* end = nullptr;
    crashAt = std::strtol(at, &end, 10);
    if (*end != '\0' || crashAt < 1) misconfigured("CRASHPOINT_AT must be a positive number");
  }
  if (const char* when = ::getenv("CRASHPOINT_WHEN"); when != nullptr && when[0] != '\0') {
    if (std::strcmp(when, "after") == 0)
      crashAfter = true;
    else if (std::strcmp(when, "torn") == 0)
      crashTorn = true;
    else if (std::strcmp(when, "before") != 0)
      misconfigured("CRASHPOINT_WHEN must be before, after or torn");
  }
  countPath = ::getenv("CRASHPOINT_COUNT");
  if (countPath != nullptr && countPath[0] == '\0') countPath = nullptr;
}

// The C library's own calls: this library's write and open would count themselves.
__attribute__((destructor)) void reportCount() {
  if (countPath == nullptr) return;
  static auto* const realOpen = next<int(const char*, int, ...)>("open");
  static auto* const realWrite = next<ssize_t(int, const void*, size_t)>("write");
  const std::lock_guard lock(counting);
  std::string text = std::to_string(counted) + "\n";
  for (const std::string& call : calls) text += call + "\n";
  const int fd = realOpen(countPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!realWrite(fd, text.data(), text.size());
  ::close(fd);
}

// The file a descriptor has open, as /proc names it.
std::string fileOf(int fd) {
  char name[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t size = ::readlink(link.c_str(), name, sizeof name);
  return size < 0 ? "fd " + std::to_string(fd) : std::string(name, static_cast<std::size_t>(size));
}
std::string fileOf(const char* path) { return path != nullptr ? path : "(null)"; }

[[noreturn]] void crash() {
  ::raise(SIGKILL);
  ::_exit(137);  // not reached: SIGKILL cannot be caught
}

// Runs `call`, counted when `counts`, killing the process at the crash point. `file` says what
// the call works on, for the list; it is only asked for when the list is kept.
// `half`, for a write, stores the first half of its bytes.
template <typename File, typename Call, typename Half>
auto point(const char* name, bool counts, File&& file, Call&& call, Half&& half) {
  if (!counts) return call();
  long n = 0;
  {
    const std::lock_guard lock(counting);
    n = ++counted;
    if (countPath != nullptr) calls.push_back(std::string(name) + " " + file());
  }
  if (n == crashAt && crashTorn) {
    half();
    crash();
  }
  if (n == crashAt && !crashAfter) crash();
  auto result = call();
  if (n == crashAt && crashAfter) crash();
  return result;
}
template <typename File, typename Call>
auto point(const char* name, bool counts, File&& file, Call&& call) {
  return point(name, counts, std::forward<File>(file), std::forward<Call>(call), [] {});
}

bool onFile(int fd) { return fd > STDERR_FILENO; }
bool creates(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0; }
bool takesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }
bool opensForWriting(const char* mode) {
  return std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr;
}

}  // namespace

// The opens take their mode only with O_CREAT or O_TMPFILE; reading it otherwise is undefined.
#define CRASHPOINT_OPEN(name)                                          \
  extern "C" int name(const char* path, int flags, ...) {              \
    mode_t mode = 0;                                                   \
    if (takesMode(flags)) {                                            \
      va_list rest;                                                    \
      va_start(rest, flags);                                           \
      mode = va_arg(rest, mode_t);                                     \
      va_end(rest);                                                    \
    }                                                                  \
    static auto* const real = next<int(const char*, int, ...)>(#name); \
    return point(                                                      \
        #name, creates(flags), [&] { return fileOf(path); },           \
        [&] { return real(path, flags, mode); });                      \
  }
#define CRASHPOINT_OPENAT(name)                                             \
  extern "C" int name(int dir, const char* path, int flags, ...) {          \
    mode_t mode = 0;                                                        \
    if (takesMode(flags)) {                                                 \
      va_list rest;                                                         \
      va_start(rest, flags);                                                \
      mode = va_arg(rest, mode_t);                                          \
      va_end(rest);                                                         \
    }                                                                       \
    static auto* const real = next<int(int, const char*, int, ...)>(#name); \
    return point(                                                           \
        #name, creates(flags), [&] { return fileOf(path); },                \
        [&] { return real(dir, path, flags, mode); });                      \
  }
// What _FORTIFY_SOURCE turns an open without a mode argument into.
#define CRASHPOINT_OPEN_2(name)                                                                  \
  extern "C" int name(const char* path, int flags) {                                             \
    static auto* const real = next<int(const char*, int)>(#name);                                \
    return point(                                                                                \
        #name, creates(flags), [&] { return fileOf(path); }, [&] { return real(path, flags); }); \
  }
#define CRASHPOINT_OPENAT_2(name)                                      \
  extern "C" int name(int dir, const char* path, int flags) {          \
    static auto* const real = next<int(int, const char*, int)>(#name); \
    return point(                                                      \
        #name, creates(flags), [&] { return fileOf(path); },           \
        [&] { return real(dir, path, flags); });                       \
  }

CRASHPOINT_OPEN(open)
CRASHPOINT_OPEN(open64)
CRASHPOINT_OPENAT(openat)
CRASHPOINT_OPENAT(openat64)
CRASHPOINT_OPEN_2(__open_2)
CRASHPOINT_OPEN_2(__open64_2)
CRASHPOINT_OPENAT_2(__openat_2)
CRASHPOINT_OPENAT_2(__openat64_2)

// A call that is counted when `counts` holds, working on `file` (both expressions of its
// arguments).
#define CRASHPOINT_CALL(result, name, params, args, counts, file)                \
  extern "C" result name params {                                                \
    static auto* const real = next<result params>(#name);                        \
    return point(                                                                \
        #name, counts, [&] { return fileOf(file); }, [&] { return real args; }); \
  }

CRASHPOINT_CALL(int, creat, (const char* path, mode_t mode), (path, mode), true, path)
CRASHPOINT_CALL(int, creat64, (const char* path, mode_t mode), (path, mode), true, path)
CRASHPOINT_CALL(FILE*, fopen, (const char* path, const char* mode), (path, mode),
                opensForWriting(mode), path)
CRASHPOINT_CALL(FILE*, fopen64, (const char* path, const char* mode), (path, mode),
                opensForWriting(mode), path)

// A write that can be torn: `halfArgs` are its arguments with the size halved.
#define CRASHPOINT_WRITE(name, params, args, halfArgs)                            \
  extern "C" ssize_t name params {                                                \
    static auto* const real = next<ssize_t params>(#name);                        \
    return point(                                                                 \
        #name, onFile(fd), [&] { return fileOf(fd); }, [&] { return real args; }, \
        [&] { (void)real halfArgs; });                                            \
  }

CRASHPOINT_WRITE(write, (int fd, const void* data, size_t size), (fd, data, size),
                 (fd, data, size / 2))
CRASHPOINT_WRITE(pwrite, (int fd, const void* data, size_t size, off_t at), (fd, data, size, at),
                 (fd, data, size / 2, at))
CRASHPOINT_WRITE(pwrite64, (int fd, const void* data, size_t size, off64_t at),
                 (fd, data, size, at), (fd, data, size / 2, at))
CRASHPOINT_CALL(ssize_t, writev, (int fd, const struct iovec* parts, int count), (fd, parts, count),
                onFile(fd), fd)
CRASHPOINT_CALL(ssize_t, pwritev, (int fd, const struct iovec* parts, int count, off_t at),
                (fd, parts, count, at), onFile(fd), fd)
CRASHPOINT_CALL(ssize_t, pwritev64, (int fd, const struct iovec* parts, int count, off64_t at),
                (fd, parts, count, at), onFile(fd), fd)
CRASHPOINT_CALL(ssize_t, pwritev2,
                (int fd, const struct iovec* parts, int count, off_t at, int flags),
                (fd, parts, count, at, flags), onFile(fd), fd)
CRASHPOINT_CALL(ssize_t, pwritev64v2,
                (int fd, const struct iovec* parts, int count, off64_t at, int flags),
                (fd, parts, count, at, flags), onFile(fd), fd)

CRASHPOINT_CALL(int, fsync, (int fd), (fd), onFile(fd), fd)
CRASHPOINT_CALL(int, fdatasync, (int fd), (fd), onFile(fd), fd)
CRASHPOINT_CALL(int, ftruncate, (int fd, off_t size), (fd, size), onFile(fd), fd)
CRASHPOINT_CALL(int, ftruncate64, (int fd, off64_t size), (fd, size), onFile(fd), fd)
CRASHPOINT_CALL(int, truncate, (const char* path, off_t size), (path, size), true, path)
CRASHPOINT_CALL(int, truncate64, (const char* path, off64_t size), (path, size), true, path)

CRASHPOINT_CALL(int, rename, (const char* from, const char* to), (from, to), true, to)
CRASHPOINT_CALL(int, renameat, (int fromDir, const char* from, int toDir, const char* to),
                (fromDir, from, toDir, to), true, to)
CRASHPOINT_CALL(int, renameat2,
                (int fromDir, const char* from, int toDir, const char* to, unsigned flags),
                (fromDir, from, toDir, to, flags), true, to)
CRASHPOINT_CALL(int, unlink, (const char* path), (path), true, path)
CRASHPOINT_CALL(int, unlinkat, (int dir, const char* path, int flags), (dir, path, flags), true,
                path)
