#include "document/HistoryJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "document/ContentHash.h"
#include "sheet/SheetLayout.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace document {
namespace {

namespace fs = std::filesystem;

constexpr char kFileMagic[8] = {'P', 'A', 'L', 'H', 'I', 'S', 'T', '1'};
constexpr std::size_t kFileHeaderSize = 40;
constexpr std::size_t kPathSizeOffset = 8;
constexpr std::size_t kDeviceOffset = 16;
constexpr std::size_t kInodeOffset = 24;
constexpr std::size_t kHeaderChecksumOffset = 32;

constexpr char kRecordMagic[4] = {'S', 'T', 'E', 'P'};
constexpr std::size_t kRecordHeaderSize = 16;
constexpr std::size_t kPayloadSizeOffset = 4;
constexpr std::size_t kChecksumOffset = 8;

constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kPositionOffset = 4;
constexpr std::size_t kHashOffset = 8;
constexpr std::size_t kNameSizeOffset = 16;
constexpr std::size_t kNameOffset = 20;

constexpr std::uint8_t kKindEdit = 1;
constexpr std::uint8_t kKindOutside = 2;
constexpr std::uint8_t kKindMove = 3;

// A journal larger than this is not one of ours.
constexpr std::uint64_t kLargestJournal = 1ull << 32;

constexpr std::uint64_t readLe64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(sheet::readLe32(p)) |
         static_cast<std::uint64_t>(sheet::readLe32(p + 4)) << 32;
}

constexpr void writeLe64(std::uint8_t* p, std::uint64_t value) {
  sheet::writeLe32(p, static_cast<std::uint32_t>(value));
  sheet::writeLe32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

std::uint64_t recordChecksum(const std::uint8_t* recordHeader, const std::uint8_t* payload,
                             std::size_t size) {
  return XXH3_64bits_withSeed(payload, size, readLe64(recordHeader));
}

std::vector<std::uint8_t> makeRecord(std::uint8_t kind, std::size_t position,
                                     std::uint64_t hashAfter, std::string_view name,
                                     std::span<const std::uint8_t> runs) {
  const std::size_t payload = kNameOffset + name.size() + runs.size();
  std::vector<std::uint8_t> record(kRecordHeaderSize + payload, 0);
  std::memcpy(record.data(), kRecordMagic, sizeof kRecordMagic);
  sheet::writeLe32(record.data() + kPayloadSizeOffset, static_cast<std::uint32_t>(payload));
  std::uint8_t* p = record.data() + kRecordHeaderSize;
  p[kKindOffset] = kind;
  sheet::writeLe32(p + kPositionOffset, static_cast<std::uint32_t>(position));
  writeLe64(p + kHashOffset, hashAfter);
  sheet::writeLe32(p + kNameSizeOffset, static_cast<std::uint32_t>(name.size()));
  // A move has no name and no runs, and memcpy from their null data is undefined even for no
  // bytes.
  if (!name.empty()) std::memcpy(p + kNameOffset, name.data(), name.size());
  if (!runs.empty()) std::memcpy(p + kNameOffset + name.size(), runs.data(), runs.size());
  writeLe64(record.data() + kChecksumOffset, recordChecksum(record.data(), p, payload));
  return record;
}

std::uint64_t recordSize(const History& history, std::size_t step) {
  return kRecordHeaderSize + kNameOffset + history.name(step).size() +
         history.encodedRuns(step).size();
}

// Drops the steps from `end` on; the position stays, or comes back to the new end.
void dropFrom(History& history, std::size_t end) {
  History kept;
  for (std::size_t i = 0; i < end; ++i)
    kept.push(history.kind(i), history.name(i), history.encodedRuns(i));
  kept.setPosition(history.position());
  history = std::move(kept);
}

std::vector<std::uint8_t> stepRecord(const History& history, std::size_t step,
                                     std::uint64_t hashAfter) {
  return makeRecord(history.kind(step) == StepKind::Edit ? kKindEdit : kKindOutside, step,
                    hashAfter, history.name(step), history.encodedRuns(step));
}

bool writeAllAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, std::vector<std::uint8_t>& into) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kLargestJournal) {
    errno = EFBIG;
    return false;
  }
  into.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, into.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  into.resize(done);
  return true;
}

// Holds an exclusive flock on the journal for one load or append: another editor on the same
// sheet then never reads or writes half of a record.
class JournalLock {
 public:
  explicit JournalLock(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~JournalLock() { ::flock(fd_, LOCK_UN); }
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;

 private:
  int fd_;
};

std::string reasonFor(const std::string& what, const std::string& path, int code) {
  return "cannot " + what + " " + path + ": " + std::strerror(code);
}

// Opens the journal file itself, never a link put in its place.
int openJournal(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

HistoryJournal::~HistoryJournal() { close(); }

std::string HistoryJournal::defaultFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  fs::path base;
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home != nullptr && home[0] != '\0' ? home : "/") / ".local" / "state";
  }
  return (base / "palette-editor" / "history").string();
}

std::string HistoryJournal::journalPath(const std::string& folder,
                                        const std::string& canonicalPath) {
  char name[32];
  std::snprintf(
      name, sizeof name, "%016llx.journal",
      static_cast<unsigned long long>(XXH3_64bits(canonicalPath.data(), canonicalPath.size())));
  return (fs::path(folder) / name).string();
}

void HistoryJournal::rememberJournal() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    journalDevice_ = journalInode_ = 0;
    return;
  }
  journalDevice_ = static_cast<std::uint64_t>(st.st_dev);
  journalInode_ = static_cast<std::uint64_t>(st.st_ino);
}

void HistoryJournal::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void HistoryJournal::fail(const std::string& why) {
  if (problem_.empty()) problem_ = why;
  close();
}

std::vector<std::uint8_t> HistoryJournal::header() const {
  std::vector<std::uint8_t> bytes(kFileHeaderSize + canonical_.size(), 0);
  std::memcpy(bytes.data(), kFileMagic, sizeof kFileMagic);
  sheet::writeLe32(bytes.data() + kPathSizeOffset, static_cast<std::uint32_t>(canonical_.size()));
  writeLe64(bytes.data() + kDeviceOffset, identity_.device);
  writeLe64(bytes.data() + kInodeOffset, identity_.inode);
  std::memcpy(bytes.data() + kFileHeaderSize, canonical_.data(), canonical_.size());
  std::vector<std::uint8_t> covered(bytes.begin(), bytes.begin() + kHeaderChecksumOffset);
  covered.insert(covered.end(), bytes.begin() + kFileHeaderSize, bytes.end());
  writeLe64(bytes.data() + kHeaderChecksumOffset, XXH3_64bits(covered.data(), covered.size()));
  return bytes;
}

HistoryJournal::Opened HistoryJournal::open(const std::string& folder,
                                            const std::string& canonicalPath,
                                            sheet::FileIdentity identity, std::uint64_t sheetHash,
                                            History& history) {
  close();
  history.clear();
  problem_.clear();
  setAside_.clear();
  canonical_ = canonicalPath;
  identity_ = identity;
  lastHash_ = sheetHash;
  path_ = journalPath(folder, canonicalPath);

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    fail("cannot make the folder " + folder + ": " + ec.message());
    return Opened::Fresh;
  }
  fd_ = openJournal(path_);
  rememberJournal();
  if (fd_ < 0) {
    fail(reasonFor("open", path_, errno));
    return Opened::Fresh;
  }

  JournalLock lock(fd_);
  std::vector<std::uint8_t> bytes;
  if (!readAll(fd_, bytes)) {
    fail(reasonFor("read", path_, errno));
    return Opened::Fresh;
  }

  // Replays the records that stand; `good` ends up past the last of them.
  std::size_t good = 0;
  bool headerOk = false;
  std::uint64_t journalHash = 0;
  bool anyRecord = false;
  if (bytes.size() >= kFileHeaderSize && std::memcmp(bytes.data(), kFileMagic, 8) == 0) {
    const std::size_t pathSize = sheet::readLe32(bytes.data() + kPathSizeOffset);
    if (pathSize <= bytes.size() - kFileHeaderSize) {
      std::vector<std::uint8_t> covered(bytes.begin(), bytes.begin() + kHeaderChecksumOffset);
      covered.insert(covered.end(), bytes.begin() + kFileHeaderSize,
                     bytes.begin() + static_cast<std::ptrdiff_t>(kFileHeaderSize + pathSize));
      headerOk = XXH3_64bits(covered.data(), covered.size()) ==
                 readLe64(bytes.data() + kHeaderChecksumOffset);
      good = kFileHeaderSize + pathSize;
    }
  }
  if (headerOk) {
    std::size_t at = good;
    while (bytes.size() - at >= kRecordHeaderSize) {
      const std::uint8_t* record = bytes.data() + at;
      if (std::memcmp(record, kRecordMagic, sizeof kRecordMagic) != 0) break;
      const std::size_t payload = sheet::readLe32(record + kPayloadSizeOffset);
      if (payload < kNameOffset || payload > bytes.size() - at - kRecordHeaderSize) break;
      const std::uint8_t* p = record + kRecordHeaderSize;
      if (recordChecksum(record, p, payload) != readLe64(record + kChecksumOffset)) break;
      const std::uint8_t kind = p[kKindOffset];
      const std::size_t position = sheet::readLe32(p + kPositionOffset);
      const std::size_t nameSize = sheet::readLe32(p + kNameSizeOffset);
      if (nameSize > payload - kNameOffset || position > history.size()) break;
      const std::string_view name(reinterpret_cast<const char*>(p + kNameOffset), nameSize);
      const std::span<const std::uint8_t> runs(p + kNameOffset + nameSize,
                                               payload - kNameOffset - nameSize);
      if (kind == kKindMove) {
        history.setPosition(position);
      } else if (kind == kKindEdit || kind == kKindOutside) {
        if (History::validateRuns(runs, sheet::kSheetSize, nullptr) < 0) break;
        history.setPosition(position);
        history.push(kind == kKindEdit ? StepKind::Edit : StepKind::Outside, name, runs);
      } else {
        break;
      }
      journalHash = readLe64(p + kHashOffset);
      anyRecord = true;
      at += kRecordHeaderSize + payload;
      good = at;
    }
  }

  Opened result = Opened::Fresh;
  if (anyRecord && journalHash == sheetHash) {
    result = Opened::Loaded;
    if (good < bytes.size() && ::ftruncate(fd_, static_cast<off_t>(good)) != 0) {
      fail(reasonFor("mend", path_, errno));
      return result;
    }
    knownSize_ = good;
    return result;
  }

  // A header alone holds no history: it is written anew, not set aside, so that opening a sheet
  // and closing it again leaves nothing behind.
  const bool nothingToKeep = headerOk && !anyRecord && good == bytes.size();
  if (!bytes.empty() && !nothingToKeep) {
    // Another program changed the sheet, or this is not a journal of ours: keep it aside, never
    // delete what may be someone's only way back.
    history.clear();
    std::string aside = path_ + "." + timestamp() + ".set-aside";
    for (int n = 2; fs::exists(aside, ec); ++n)
      aside = path_ + "." + timestamp() + "-" + std::to_string(n) + ".set-aside";
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
      fail(reasonFor("set aside", path_, errno));
      return Opened::Restarted;
    }
    setAside_ = aside;
    ::close(fd_);
    fd_ = openJournal(path_);
  rememberJournal();
    if (fd_ < 0) {
      fail(reasonFor("open", path_, errno));
      return Opened::Restarted;
    }
    result = anyRecord || !headerOk ? Opened::Restarted : Opened::Fresh;
  }
  const std::vector<std::uint8_t> head = header();
  if (!writeAllAt(fd_, head.data(), head.size(), 0) ||
      ::ftruncate(fd_, static_cast<off_t>(head.size())) != 0) {
    fail(reasonFor("write", path_, errno));
    return result;
  }
  knownSize_ = head.size();
  return result;
}

void HistoryJournal::appendStep(History& history, std::size_t step, std::uint64_t hashAfter) {
  lastHash_ = hashAfter;
  if (fd_ < 0) return;
  append(stepRecord(history, step, hashAfter), history);
}

void HistoryJournal::appendMove(History& history, std::uint64_t hashAfter) {
  lastHash_ = hashAfter;
  if (fd_ < 0) return;
  append(makeRecord(kKindMove, history.position(), hashAfter, {}, {}), history);
}

bool HistoryJournal::append(const std::vector<std::uint8_t>& record, History& history) {
  {
    JournalLock lock(fd_);
    // One look at the path tells both: the file there is still ours, and no one has appended
    // to it since our last record.
    struct stat named {};
    const bool same = ::stat(path_.c_str(), &named) == 0 &&
                      static_cast<std::uint64_t>(named.st_ino) == journalInode_ &&
                      static_cast<std::uint64_t>(named.st_dev) == journalDevice_ &&
                      static_cast<std::uint64_t>(named.st_size) == knownSize_;
    // Another editor wrote to this sheet's journal since our last record: its records describe
    // a history this one does not have. Ours is written anew in its place, whole, rather than
    // mixed into it.
    if (same) {
      if (!writeAllAt(fd_, record.data(), record.size(), knownSize_)) {
        const int code = errno;
        // A record cut short would end the journal; take it back so the next one can follow.
        if (::ftruncate(fd_, static_cast<off_t>(knownSize_)) != 0) {
        }
        fail(reasonFor("write", path_, code));
        return false;
      }
      knownSize_ += record.size();
      if (knownSize_ <= cap_) return true;
    }
  }
  // What counts is the size the rewrite leaves, the steps and a single move, not the moves
  // appended since the last rewrite. Past the cap, steps go until that fills three quarters of
  // it, so that a rewrite does not follow every step: first the oldest before the position, then
  // the newest after it. Never the step just after the position while later ones stay: redoing
  // those would start from a state the sheet is not in.
  std::uint64_t size = header().size() + kRecordHeaderSize + kNameOffset;
  for (std::size_t i = 0; i < history.size(); ++i) size += recordSize(history, i);
  if (knownSize_ > cap_ || size > cap_) {
    const std::uint64_t target = cap_ - cap_ / 4;
    std::size_t oldest = 0;
    while (oldest < history.position() && size > target) size -= recordSize(history, oldest++);
    std::size_t end = history.size();
    while (end > history.position() && size > target) size -= recordSize(history, --end);
    if (end < history.size()) dropFrom(history, end);
    history.dropOldest(oldest);
  }
  return rewrite(history, lastHash_);
}

bool HistoryJournal::rewrite(History& history, std::uint64_t hashAfter) {
  const std::string temporary = path_ + ".new";
  const int fd = ::open(temporary.c_str(),
                        O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    fail(reasonFor("open", temporary, errno));
    return false;
  }
  std::vector<std::uint8_t> bytes = header();
  for (std::size_t i = 0; i < history.size(); ++i) {
    const std::vector<std::uint8_t> record = stepRecord(history, i, hashAfter);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  const std::vector<std::uint8_t> move =
      makeRecord(kKindMove, history.position(), hashAfter, {}, {});
  bytes.insert(bytes.end(), move.begin(), move.end());
  if (!writeAllAt(fd, bytes.data(), bytes.size(), 0) || ::fdatasync(fd) != 0 || ::close(fd) != 0 ||
      ::rename(temporary.c_str(), path_.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    fail(reasonFor("write", path_, code));
    return false;
  }
  ::close(fd_);
  fd_ = openJournal(path_);
  rememberJournal();
  if (fd_ < 0) {
    fail(reasonFor("open", path_, errno));
    return false;
  }
  knownSize_ = bytes.size();
  return true;
}

}  // namespace document
