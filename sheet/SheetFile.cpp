#include "sheet/SheetFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "sheet/SheetError.h"

namespace sheet {
namespace {

enum class Access { Read, ReadWrite };

// The longest pause between two tries for a lock: short enough that a lock let go is taken at
// once, long enough that a wait costs no processor time.
constexpr std::chrono::milliseconds kLockPoll{10};

// Closes a descriptor on every path out of a cycle; `release` hands it over instead.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

// Refuses the open file unless it is a regular one, naming what it is; `opening` is the open's
// operation, as the message gives it.
void requireRegular(int fd, const std::string& path, const char* opening) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw FileError("inspect", path, errno);
  if (!S_ISREG(st.st_mode))
    throw FileError(opening, path, EINVAL, std::string("it is ") + kindOf(st.st_mode));
}

// Takes the advisory lock `operation` (LOCK_SH or LOCK_EX) on the open file, waiting up to
// kLockWait for another program to let go of it. Where the file system offers no flock at all
// (some network and FUSE mounts) the cycle goes on unlocked, as it would against a program that
// does not lock. A lock not granted at once may be one on a FIFO or on /dev/null (flock(1) is
// often run on it): that is refused as what it is before any wait, not reported as held.
void lockFile(int fd, int operation, const std::string& path, const char* what,
              const char* opening) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  auto pause = std::chrono::milliseconds(1);
  bool kindChecked = false;
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return;
    const int code = errno;
    if (code == EINTR) continue;
    if (!kindChecked) {
      requireRegular(fd, path, opening);
      kindChecked = true;
    }
    if (code == ENOLCK || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL) return;
    if (code != EWOULDBLOCK) throw FileError(what, path, code);
    if (std::chrono::steady_clock::now() >= deadline)
      throw FileError(what, path, code, "another program holds it");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLockPoll);
  }
}

// The length of the open file, which must be a regular file. statx asks only for the kind and the
// length: on some kernels it costs half of a full fstat, and every edit pays for it.
std::uint64_t regularFileLength(int fd, const std::string& path, const char* operation) {
  mode_t mode = 0;
  std::uint64_t length = 0;
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &sx) == 0) {
    mode = sx.stx_mode;
    length = sx.stx_size;
  } else {
    if (errno != ENOSYS) throw FileError("inspect", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError("inspect", path, errno);
    mode = st.st_mode;
    length = static_cast<std::uint64_t>(st.st_size);
  }
  if (!S_ISREG(mode))
    throw FileError(operation, path, EINVAL, std::string("it is ") + kindOf(mode));
  return length;
}

// Opens an existing regular file and locks it, shared for reading, exclusive for an edit.
// O_NONBLOCK keeps a FIFO or device from blocking the open; the kind is checked before anything
// is read from it. Returns the descriptor and the file's length.
Descriptor openExisting(const std::string& path, Access access, std::uint64_t* length) {
  const bool write = access == Access::ReadWrite;
  const char* operation = write ? "open for writing" : "open for reading";
  const int flags = (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (path.empty()) throw FileError(operation, "\"\"", ENOENT);
  // Some kinds cannot be opened at all: a directory for writing (EISDIR), a socket or a terminal
  // device without its driver (ENXIO), a device the user may not read (EACCES). The path's kind
  // is looked up then, so the message says what it is rather than the system's wording for a
  // file.
  Descriptor fd(::open(path.c_str(), flags));
  if (fd.get() < 0) {
    const int code = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw FileError(operation, path, code, std::string("it is ") + kindOf(st.st_mode));
    throw FileError(operation, path, code);
  }
  lockFile(fd.get(), write ? LOCK_EX : LOCK_SH, path, write ? "edit" : "read", operation);
  *length = regularFileLength(fd.get(), path, operation);
  // O_NONBLOCK stays set: it has no effect on a regular file's reads and writes.
  return fd;
}

// Reads up to `limit` bytes from offset 0; a shorter file is no error.
std::int32_t readUpTo(int fd, const std::string& path, std::uint8_t* into, std::size_t limit) {
  std::size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::pread(fd, into + done, limit - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError("read", path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int32_t>(done);
}

void writeAll(int fd, const std::string& path, const std::uint8_t* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, data + done, count - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError("write", path, errno);
    }
    if (n == 0) throw FileError("write", path, FileError::kShortWrite);
    done += static_cast<std::size_t>(n);
  }
}

void flushChecked(int fd, const std::string& path) {
  while (::fdatasync(fd) != 0) {
    if (errno == EINTR) continue;
    throw FileError("write to the disk", path, errno);
  }
}

void closeChecked(Descriptor& fd, const std::string& path) {
  if (::close(fd.release()) != 0) throw FileError("close", path, errno);
}

// The new file a replacement is written to: hidden, beside the target, named after it and
// unique. Removed when it goes unless `commit` was called: then it has taken the target's name.
class Temporary {
 public:
  Temporary() = default;
  ~Temporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // Creates it (O_EXCL, 0666 less the umask) and returns its descriptor; -1 with errno set when
  // the folder takes no new file.
  int create(const std::filesystem::path& folder, const std::string& targetName);
  const std::string& path() const { return path_; }
  void commit() { path_.clear(); }

 private:
  std::string path_;
};

// The part of the target's name a temporary's name repeats: enough to tell whose it is, short
// enough that the whole stays within any file system's limit of 255 bytes.
constexpr std::size_t kTemporaryNameStem = 96;
constexpr int kTemporaryTries = 64;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;

// A name part that no other program or thread picks at the same moment: the process, the time
// and a count mixed (splitmix64), as hex.
std::string uniqueSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(::getpid()) << 40 ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(x));
  return text;
}

int Temporary::create(const std::filesystem::path& folder, const std::string& targetName) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    const std::string candidate =
        (folder / ("." + targetName.substr(0, kTemporaryNameStem) + "." + uniqueSuffix() + ".new"))
            .string();
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
               kNewFileMode);
    if (fd >= 0) {
      path_ = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// What a failure of the replacement left: the old file, or no file at all.
std::string keptText(int code, bool existed) {
  return FileError::describe(code) +
         (existed ? "; the old file is left as it was" : "; no file was made");
}

// Flushes the folder's entry for a file just renamed into it. A file system that cannot flush a
// folder (EINVAL, EROFS) keeps its entries its own way; a folder that cannot be opened for
// reading is left to the kernel's writeback.
void flushFolder(const std::filesystem::path& folder, const std::string& path) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Descriptor held(fd);
  while (::fsync(held.get()) != 0) {
    const int code = errno;
    if (code == EINTR) continue;
    if (code == EINVAL || code == EROFS || code == ENOTSUP) return;
    throw FileError("write to the disk", path, code,
                    FileError::describe(code) +
                        "; the new file is in place, but its name may not survive a crash");
  }
}

// What the name a replacement is written to holds now, the name itself and not what a link points
// to; nothing when it holds no file. Every refusal is made here, before a byte is written anywhere.
std::optional<struct stat> replacedFile(const std::string& path,
                                        const std::vector<FileIdentity>& keep,
                                        const char* opening) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) != 0) {
    if (errno != ENOENT) throw FileError(opening, path, errno);
    return std::nullopt;
  }
  if (S_ISLNK(old.st_mode)) throw FileError(opening, path, ELOOP, "it is a symbolic link");
  if (!S_ISREG(old.st_mode))
    throw FileError(opening, path, S_ISDIR(old.st_mode) ? EISDIR : EINVAL,
                    std::string("it is ") + kindOf(old.st_mode));
  const FileIdentity target{static_cast<std::uint64_t>(old.st_dev),
                            static_cast<std::uint64_t>(old.st_ino)};
  if (std::find(keep.begin(), keep.end(), target) != keep.end())
    throw FileError(opening, path, EINVAL, "it is the same file as one being read");
  return old;
}

// Gives the new file the owner and the mode of the `old` one it replaces.
void takeOwnerAndMode(int fd, const struct stat& old) {
  // Best effort: a user may not give a file away, and some file systems keep no modes. The
  // owner goes first, as a change of owner clears the set-user-ID bit.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
    (void)!::fchown(fd, old.st_uid, old.st_gid);
  (void)!::fchmod(fd, old.st_mode & kPermissionBits);
}

// Writes `bytes` into the new file, makes them reach the disk and closes it. A failure says what
// it left at `path`: the old file, or none.
void writeReplacement(Descriptor& fd, const std::string& path, std::span<const std::uint8_t> bytes,
                      bool existed) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      const int code = errno;
      if (code == EINTR) continue;
      throw FileError("write", path, code, keptText(code, existed));
    }
    if (n == 0)
      throw FileError("write", path, FileError::kShortWrite,
                      keptText(FileError::kShortWrite, existed));
    done += static_cast<std::size_t>(n);
  }
  while (::fdatasync(fd.get()) != 0) {
    const int code = errno;
    if (code == EINTR) continue;
    throw FileError("write to the disk", path, code, keptText(code, existed));
  }
  if (::close(fd.release()) != 0) {
    const int code = errno;
    throw FileError("close", path, code, keptText(code, existed));
  }
}

void requireSheet(const std::string& path, const SheetBuffer& buffer, std::uint64_t length) {
  const std::string problem =
      sheetProblem(buffer.data(), static_cast<std::size_t>(buffer.bytesRead), length);
  if (!problem.empty()) throw NotASheetError(path, problem);
}

// A byte as it reads in a message: itself when printable, else \xNN.
std::string printable(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\')
    return std::string(1, static_cast<char>(byte));
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
}

std::string found(const char* field, long long value, long long expected) {
  return "not a sheet: " + std::string(field) + " " + std::to_string(value) + ", expected " +
         std::to_string(expected);
}

}  // namespace

std::string sheetProblem(const std::uint8_t* header, std::size_t available,
                         std::uint64_t fileLength) {
  if (available >= 2 && (header[kMagicOffset] != 'B' || header[kMagicOffset + 1] != 'M'))
    return "not a sheet: magic \"" + printable(header[kMagicOffset]) +
           printable(header[kMagicOffset + 1]) + "\", expected \"BM\"";
  if (available < kInfoHeaderEnd || fileLength < kInfoHeaderEnd)
    return "not a sheet: only " + std::to_string(fileLength) + " bytes long, expected " +
           std::to_string(kSheetSize);
  const std::uint32_t infoSize = readLe32(header + kInfoHeaderSizeOffset);
  if (infoSize != kInfoHeaderSize) return found("info header size", infoSize, kInfoHeaderSize);
  const auto width = static_cast<std::int32_t>(readLe32(header + kWidthOffset));
  if (width != kSheetWidth) return found("width", width, kSheetWidth);
  const auto height = static_cast<std::int32_t>(readLe32(header + kHeightOffset));
  if (height != kSheetHeight) return found("height", height, kSheetHeight);
  const std::uint16_t planes = readLe16(header + kPlanesOffset);
  if (planes != kPlanes) return found("planes", planes, kPlanes);
  const std::uint16_t bits = readLe16(header + kBitsPerPixelOffset);
  if (bits != kBitsPerPixel)
    return "not a sheet: " + std::to_string(bits) + " bits per pixel, expected " +
           std::to_string(kBitsPerPixel);
  const std::uint32_t compression = readLe32(header + kCompressionOffset);
  if (compression != kCompressionNone) return found("compression", compression, kCompressionNone);
  const std::uint32_t pixelOffset = readLe32(header + kPixelDataOffsetField);
  if (pixelOffset != kPixelOffset) return found("pixel data offset", pixelOffset, kPixelOffset);
  const std::uint32_t coloursUsed = readLe32(header + kColoursUsedOffset);
  if (coloursUsed > kPaletteEntries)
    return "not a sheet: " + std::to_string(coloursUsed) + " colours used, expected at most " +
           std::to_string(kPaletteEntries);
  if (fileLength < kSheetSize)
    return "not a sheet: only " + std::to_string(fileLength) + " bytes long, expected " +
           std::to_string(kSheetSize);
  return {};
}

SheetFile::~SheetFile() { abandonEdit(); }

void SheetFile::readHeader(const std::string& path) {
  std::uint64_t length = 0;
  Descriptor fd = openExisting(path, Access::Read, &length);
  buffer_.bytesRead = readUpTo(fd.get(), path, buffer_.data(), kHeaderReadSize);
  closeChecked(fd, path);
}

void SheetFile::readWhole(const std::string& path) {
  std::uint64_t length = 0;
  Descriptor fd = openExisting(path, Access::Read, &length);
  buffer_.bytesRead = readUpTo(fd.get(), path, buffer_.data(), kSheetSize);
  closeChecked(fd, path);
  requireSheet(path, buffer_, length);
}

void SheetFile::beginEdit(const std::string& path) {
  abandonEdit();
  std::uint64_t length = 0;
  Descriptor fd = openExisting(path, Access::ReadWrite, &length);
  buffer_.bytesRead = readUpTo(fd.get(), path, buffer_.data(), kSheetSize);
  requireSheet(path, buffer_, length);
  editFd_ = fd.release();
  editPath_ = path;
}

void SheetFile::commitEdit(Flush flush) {
  if (editFd_ < 0) throw FileError("write", editPath_, EBADF, "no edit is in progress");
  // A failing write or flush leaves the edit open: the caller may write the old bytes back.
  writeAll(editFd_, editPath_, buffer_.data(), static_cast<std::size_t>(buffer_.bytesRead));
  if (flush == Flush::Yes) flushChecked(editFd_, editPath_);
  Descriptor fd(std::exchange(editFd_, -1));
  closeChecked(fd, editPath_);
}

void SheetFile::abandonEdit() noexcept {
  if (editFd_ >= 0) ::close(std::exchange(editFd_, -1));
}

void SheetFile::writeNew(const std::string& path, const std::uint8_t* data, std::size_t count,
                         const std::vector<FileIdentity>& keep) {
  replaceFile(path, std::span<const std::uint8_t>(data, count), keep);
}

void replaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 const std::vector<FileIdentity>& keep) {
  namespace fs = std::filesystem;
  const char* opening = "open for writing";
  if (path.empty()) throw FileError(opening, "\"\"", ENOENT);
  const std::optional<struct stat> old = replacedFile(path, keep, opening);
  const bool existed = old.has_value();
  const fs::path target(path);
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") throw FileError(opening, path, EISDIR);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  Temporary temporary;
  Descriptor fd(temporary.create(folder, name));
  if (fd.get() < 0) throw FileError(opening, path, errno);
  if (old) takeOwnerAndMode(fd.get(), *old);
  writeReplacement(fd, path, bytes, existed);
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
    const int code = errno;
    throw FileError("replace", path, code, keptText(code, existed));
  }
  temporary.commit();
  flushFolder(folder, path);
}

void SheetFile::flush(const std::string& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) throw FileError("open for reading", path, errno);
  flushChecked(fd.get(), path);
  closeChecked(fd, path);
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void SheetFile::checkSheetFile(const std::string& path) {
  std::uint64_t length = 0;
  Descriptor fd = openExisting(path, Access::Read, &length);
  std::uint8_t header[kHeaderReadSize];
  const std::int32_t got = readUpTo(fd.get(), path, header, kHeaderReadSize);
  closeChecked(fd, path);
  const std::string problem = sheetProblem(header, static_cast<std::size_t>(got), length);
  if (!problem.empty()) throw NotASheetError(path, problem);
}

}  // namespace sheet
