#include "document/HistoryJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "document/ContentHash.h"
#include "sheet/SheetLayout.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace document {
namespace {

namespace fs = std::filesystem;

constexpr char kFileMagic[8] = {'P', 'A', 'L', 'H', 'I', 'S', 'T', '2'};
constexpr char kFirstVersionMagic[8] = {'P', 'A', 'L', 'H', 'I', 'S', 'T', '1'};
constexpr char kStartMagic[8] = {'P', 'A', 'L', 'H', 'I', 'S', 'T', '3'};
constexpr char kGroupMagic[8] = {'P', 'A', 'L', 'H', 'I', 'S', 'T', '4'};
constexpr std::size_t kMagicSize = sizeof kFileMagic;
constexpr std::size_t kFileHeaderSize = 40;
constexpr std::size_t kPathSizeOffset = 8;
constexpr std::size_t kDeviceOffset = 16;
constexpr std::size_t kInodeOffset = 24;
constexpr std::size_t kHeaderChecksumOffset = 32;
// Longer canonical paths than this are not ours.
constexpr std::size_t kLongestPath = 1 << 16;

constexpr char kRecordMagic[4] = {'S', 'T', 'E', 'P'};
constexpr std::size_t kRecordHeaderSize = 16;
constexpr std::size_t kPayloadSizeOffset = 4;
constexpr std::size_t kChecksumOffset = 8;

constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kFlagsOffset = 1;
constexpr std::uint8_t kGroupFlag = 1;
constexpr std::size_t kGroupIdSize = 8;
constexpr std::size_t kPositionOffset = 4;
constexpr std::size_t kHashAfterOffset = 8;
constexpr std::size_t kHashBeforeOffset = 16;
constexpr std::size_t kNameSizeOffset = 24;
constexpr std::size_t kNameOffset = 28;
// The first version's payload: no hash before, the name size where it is now.
constexpr std::size_t kFirstVersionNameSizeOffset = 16;
constexpr std::size_t kFirstVersionNameOffset = 20;

// A record's payload holds at most a name and the runs of a whole sheet, each byte its own run.
constexpr std::size_t kLargestPayload = 4u << 20;
// How much of the journal one read takes in: opening a long history reads it once, in pieces
// of this size, never whole.
constexpr std::size_t kReadChunk = 64u << 10;

using Kind = HistoryJournal::RecordKind;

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

// Where a record's runs begin in its payload, past its name and its group's id.
std::size_t runsOffset(std::size_t nameSize, GroupId group) {
  return kNameOffset + nameSize + (group != 0 ? kGroupIdSize : 0);
}

std::vector<std::uint8_t> makeRecord(Kind kind, std::size_t position, std::uint64_t hashBefore,
                                     std::uint64_t hashAfter, std::string_view name,
                                     std::span<const std::uint8_t> runs, GroupId group = 0) {
  const std::size_t runsAt = runsOffset(name.size(), group);
  const std::size_t payload = runsAt + runs.size();
  std::vector<std::uint8_t> record(kRecordHeaderSize + payload, 0);
  std::memcpy(record.data(), kRecordMagic, sizeof kRecordMagic);
  sheet::writeLe32(record.data() + kPayloadSizeOffset, static_cast<std::uint32_t>(payload));
  std::uint8_t* p = record.data() + kRecordHeaderSize;
  p[kKindOffset] = static_cast<std::uint8_t>(kind);
  if (group != 0) {
    p[kFlagsOffset] = kGroupFlag;
    writeLe64(p + kNameOffset + name.size(), group);
  }
  sheet::writeLe32(p + kPositionOffset, static_cast<std::uint32_t>(position));
  writeLe64(p + kHashAfterOffset, hashAfter);
  writeLe64(p + kHashBeforeOffset, hashBefore);
  sheet::writeLe32(p + kNameSizeOffset, static_cast<std::uint32_t>(name.size()));
  // A move has no name and no runs, and memcpy from their null data is undefined even for no
  // bytes.
  if (!name.empty()) std::memcpy(p + kNameOffset, name.data(), name.size());
  if (!runs.empty()) std::memcpy(p + runsAt, runs.data(), runs.size());
  writeLe64(record.data() + kChecksumOffset, recordChecksum(record.data(), p, payload));
  return record;
}

std::uint64_t recordSize(const History& history, std::size_t step) {
  return kRecordHeaderSize + runsOffset(history.name(step).size(), history.group(step)) +
         history.runsSize(step);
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

bool readAllAt(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool flushData(int fd) {
  while (::fdatasync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::uint64_t fileLength(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Reads a journal front to back in pieces, handing out views of whole records. Each piece lands at
// the offset within a page of memory that it has within a page of the file: the kernel copies a
// file's cached pages several times slower on some processors (AMD Zen) into memory that lies a
// few bytes past that place, which is where a plain allocation of a large buffer begins. The
// buffer is never cleared before a read fills it.
class ChunkReader {
 public:
  ChunkReader(int fd, std::uint64_t end) : fd_(fd), end_(end) {}

  // `size` bytes from `offset`, or null when the file ends first or cannot be read. The bytes
  // from `keepFrom` (at most `offset`) on stay in the buffer with them, so that views of an
  // earlier record from there can be taken again.
  const std::uint8_t* view(std::uint64_t offset, std::size_t size, std::uint64_t keepFrom) {
    if (offset > end_ || size > end_ - offset) return nullptr;
    if (keepFrom < start_ || offset + size > start_ + held_) {
      const std::uint64_t from = std::min(keepFrom, offset);
      const std::size_t needed = static_cast<std::size_t>(offset + size - from);
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(std::max(needed, kReadChunk), end_ - from));
      const std::size_t skew = static_cast<std::size_t>(from % kPage);
      if (capacity_ < skew + want) {
        capacity_ = skew + want;
        buffer_.reset(static_cast<std::uint8_t*>(::operator new(capacity_, kPageAlignment)));
      }
      if (!readAllAt(fd_, buffer_.get() + skew, want, from)) {
        held_ = 0;
        return nullptr;
      }
      start_ = from;
      held_ = want;
      skew_ = skew;
    }
    return buffer_.get() + skew_ + (offset - start_);
  }

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::align_val_t kPageAlignment{kPage};
  struct Release {
    void operator()(std::uint8_t* p) const { ::operator delete(p, kPageAlignment); }
  };

  int fd_;
  std::uint64_t end_;
  std::uint64_t start_ = 0;
  std::size_t held_ = 0;
  std::size_t skew_ = 0;
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint8_t, Release> buffer_;
};

// The header's checksum: XXH3 of its fields before the checksum, then of the path that follows.
std::uint64_t headerChecksum(const std::uint8_t* head, std::span<const std::uint8_t> path) {
  std::vector<std::uint8_t> covered(head, head + kHeaderChecksumOffset);
  covered.insert(covered.end(), path.begin(), path.end());
  return XXH3_64bits(covered.data(), covered.size());
}

// What a journal's header says: where its records begin, and which version wrote it.
struct JournalHeader {
  std::size_t pathSize = 0;
  bool firstVersion = false;
  bool grouped = false;
};

// The header of the journal open as `fd`, `length` bytes long, checked with the path it covers;
// nothing when they are not a journal of ours.
std::optional<JournalHeader> readJournalHeader(int fd, std::uint64_t length) {
  std::uint8_t head[kFileHeaderSize];
  if (length < kFileHeaderSize || !readAllAt(fd, head, kFileHeaderSize, 0)) return std::nullopt;
  const bool grouped = std::memcmp(head, kGroupMagic, kMagicSize) == 0;
  const bool current = std::memcmp(head, kFileMagic, kMagicSize) == 0 ||
                       std::memcmp(head, kStartMagic, kMagicSize) == 0 || grouped;
  const bool first = std::memcmp(head, kFirstVersionMagic, kMagicSize) == 0;
  const std::size_t pathSize = sheet::readLe32(head + kPathSizeOffset);
  if ((!current && !first) || pathSize > kLongestPath || pathSize > length - kFileHeaderSize)
    return std::nullopt;
  std::vector<std::uint8_t> path(pathSize);
  if (!readAllAt(fd, path.data(), pathSize, kFileHeaderSize) ||
      headerChecksum(head, path) != readLe64(head + kHeaderChecksumOffset))
    return std::nullopt;
  return JournalHeader{pathSize, first, grouped};
}

// The payload of the whole record at `at`, checked against its header; nothing where the records
// end: no room for a header, no record magic, a payload shorter than `smallestPayload` or too
// large, a record cut short or failing its checksum. The view lasts until the reader's next; the
// bytes from `keepFrom` on stay in its buffer with it.
std::optional<std::span<const std::uint8_t>> framedPayload(ChunkReader& reader, std::uint64_t at,
                                                           std::uint64_t end,
                                                           std::size_t smallestPayload,
                                                           std::uint64_t keepFrom) {
  if (end - at < kRecordHeaderSize) return std::nullopt;
  const std::uint8_t* record = reader.view(at, kRecordHeaderSize, keepFrom);
  if (record == nullptr || std::memcmp(record, kRecordMagic, sizeof kRecordMagic) != 0)
    return std::nullopt;
  const std::size_t payload = sheet::readLe32(record + kPayloadSizeOffset);
  if (payload < smallestPayload || payload > kLargestPayload ||
      payload > end - at - kRecordHeaderSize)
    return std::nullopt;
  record = reader.view(at, kRecordHeaderSize + payload, keepFrom);
  if (record == nullptr) return std::nullopt;
  const std::uint8_t* p = record + kRecordHeaderSize;
  if (recordChecksum(record, p, payload) != readLe64(record + kChecksumOffset)) return std::nullopt;
  return std::span<const std::uint8_t>(p, payload);
}

// What follows a record's fixed fields: its name's size, its group (0 for none) and where its
// runs begin; nothing when they do not fit the payload, or its flags are not ours.
struct RecordParts {
  std::uint32_t nameSize = 0;
  GroupId group = 0;
  std::size_t runsAt = 0;
};

std::optional<RecordParts> partsOf(std::span<const std::uint8_t> payload,
                                   std::size_t nameSizeOffset, std::size_t nameOffset) {
  const std::uint8_t* p = payload.data();
  RecordParts parts;
  parts.nameSize = sheet::readLe32(p + nameSizeOffset);
  if (parts.nameSize > payload.size() - nameOffset) return std::nullopt;
  parts.runsAt = nameOffset + parts.nameSize;
  const std::uint8_t flags = p[kFlagsOffset];
  if ((flags & ~kGroupFlag) != 0) return std::nullopt;
  if ((flags & kGroupFlag) != 0) {
    if (p[kKindOffset] != static_cast<std::uint8_t>(Kind::Edit) ||
        payload.size() - parts.runsAt < kGroupIdSize)
      return std::nullopt;
    parts.group = readLe64(p + parts.runsAt);
    if (parts.group == 0) return std::nullopt;
    parts.runsAt += kGroupIdSize;
  }
  return parts;
}

std::string reasonFor(const std::string& what, const std::string& path, int code) {
  return "cannot " + what + " " + path + ": " + std::strerror(code);
}

// Opens the journal file itself, never a link put in its place.
int openJournal(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

// Makes a rename in `folder` reach the disk.
void flushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::string hashedName(const std::string& canonicalPath, const char* suffix) {
  char name[40];
  std::snprintf(
      name, sizeof name, "%016llx%s",
      static_cast<unsigned long long>(XXH3_64bits(canonicalPath.data(), canonicalPath.size())),
      suffix);
  return name;
}

HistoryJournal::Tail recordOf(Kind kind, std::size_t position, std::uint64_t hashBefore,
                              std::uint64_t hashAfter, std::string_view name = {},
                              GroupId group = 0) {
  HistoryJournal::Tail t;
  t.kind = kind;
  t.group = group;
  t.position = position;
  t.hashBefore = hashBefore;
  t.hashAfter = hashAfter;
  t.name.assign(name);
  return t;
}

// Puts the `before` (or `after`) bytes of every run into `sheet`.
void putRuns(std::vector<std::uint8_t>& sheet, std::span<const std::uint8_t> encoded, bool before) {
  for (const ByteRun& run : History::decodeRuns(encoded)) {
    const std::span<const std::uint8_t> bytes = before ? run.before : run.after;
    if (run.offset + bytes.size() <= sheet.size())
      std::memcpy(sheet.data() + run.offset, bytes.data(), bytes.size());
  }
}

// Whether every byte of the runs lies inside `ranges` (in order and apart).
bool within(std::span<const std::uint8_t> encoded, const std::vector<sheet::ByteRange>& ranges) {
  for (const ByteRun& run : History::decodeRuns(encoded)) {
    const std::size_t begin = run.offset;
    const std::size_t end = begin + run.before.size();
    const auto holder =
        std::upper_bound(ranges.begin(), ranges.end(), begin,
                         [](std::size_t at, const sheet::ByteRange& r) { return at < r.end; });
    if (holder == ranges.end() || holder->begin > begin || holder->end < end) return false;
  }
  return true;
}

// Adds the bytes of the runs to `ranges`, which stay in order and apart.
void addRuns(std::vector<sheet::ByteRange>& ranges, std::span<const std::uint8_t> encoded) {
  for (const ByteRun& run : History::decodeRuns(encoded))
    ranges.push_back({run.offset, run.offset + run.before.size()});
  std::sort(ranges.begin(), ranges.end(),
            [](const sheet::ByteRange& a, const sheet::ByteRange& b) { return a.begin < b.begin; });
  std::size_t kept = 0;
  for (const sheet::ByteRange& r : ranges) {
    if (kept > 0 && r.begin <= ranges[kept - 1].end) {
      ranges[kept - 1].end = std::max(ranges[kept - 1].end, r.end);
    } else {
      ranges[kept++] = r;
    }
  }
  ranges.resize(kept);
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
  return (fs::path(folder) / hashedName(canonicalPath, ".journal")).string();
}

std::string HistoryJournal::lockPath(const std::string& folder, const std::string& canonicalPath) {
  return (fs::path(folder) / hashedName(canonicalPath, ".lock")).string();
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

bool HistoryJournal::reopen() {
  close();
  fd_ = openJournal(path_);
  rememberJournal();
  if (fd_ < 0) fail(reasonFor("open", path_, errno));
  return fd_ >= 0;
}

std::optional<std::uint64_t> HistoryJournal::lengthAtPath() const {
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0 ||
      static_cast<std::uint64_t>(named.st_ino) != journalInode_ ||
      static_cast<std::uint64_t>(named.st_dev) != journalDevice_)
    return std::nullopt;
  return static_cast<std::uint64_t>(named.st_size);
}

void HistoryJournal::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool HistoryJournal::writable() const { return fd_ >= 0 && !broken_; }

void HistoryJournal::fail(const std::string& why) {
  if (problem_.empty()) problem_ = why;
  // The descriptor stays open for reading: the steps already in the journal can still be undone.
  broken_ = true;
  tail_.reset();
}

std::vector<std::uint8_t> HistoryJournal::header() const {
  std::vector<std::uint8_t> bytes(kFileHeaderSize + canonical_.size(), 0);
  std::memcpy(bytes.data(),
              grouped_         ? kGroupMagic
              : start_.empty() ? kFileMagic
                               : kStartMagic,
              kMagicSize);
  sheet::writeLe32(bytes.data() + kPathSizeOffset, static_cast<std::uint32_t>(canonical_.size()));
  writeLe64(bytes.data() + kDeviceOffset, identity_.device);
  writeLe64(bytes.data() + kInodeOffset, identity_.inode);
  std::memcpy(bytes.data() + kFileHeaderSize, canonical_.data(), canonical_.size());
  writeLe64(bytes.data() + kHeaderChecksumOffset,
            headerChecksum(bytes.data(), {bytes.data() + kFileHeaderSize, canonical_.size()}));
  return bytes;
}

bool HistoryJournal::startEmpty(bool flush) {
  const std::vector<std::uint8_t> head = header();
  if (!writeAllAt(fd_, head.data(), head.size(), 0) ||
      ::ftruncate(fd_, static_cast<off_t>(head.size())) != 0 || (flush && !flushData(fd_))) {
    fail(reasonFor("write", path_, errno));
    return false;
  }
  knownSize_ = head.size();
  lastAppendAt_ = knownSize_;
  hasRecords_ = false;
  firstVersion_ = false;
  tail_.reset();
  taken_.reset();
  endChain();
  unflushed_ = false;
  return true;
}

void HistoryJournal::reset(const std::string& folder, const std::string& canonicalPath,
                           sheet::FileIdentity identity) {
  problem_.clear();
  broken_ = false;
  setAside_.clear();
  tail_.reset();
  taken_.reset();
  endChain();
  unflushed_ = false;
  hasRecords_ = false;
  firstVersion_ = false;
  grouped_ = false;
  lastHash_ = 0;
  start_.clear();
  folder_ = folder;
  canonical_ = canonicalPath;
  identity_ = identity;
  path_ = journalPath(folder, canonicalPath);
}

bool HistoryJournal::openFile(const std::string& folder, const std::string& canonicalPath,
                              sheet::FileIdentity identity, History& history) {
  close();
  history.clear();
  reset(folder, canonicalPath, identity);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    fail("cannot make the folder " + folder + ": " + ec.message());
    return false;
  }
  fd_ = openJournal(path_);
  rememberJournal();
  if (fd_ < 0) {
    fail(reasonFor("open", path_, errno));
    return false;
  }
  return true;
}

void HistoryJournal::open(const std::string& folder, const std::string& canonicalPath,
                          sheet::FileIdentity identity, History& history) {
  if (!openFile(folder, canonicalPath, identity, history)) return;
  const std::uint64_t length = fileLength(fd_);
  if (length == 0) {
    startEmpty();
    return;
  }

  const std::optional<JournalHeader> head = readJournalHeader(fd_, length);
  if (!head) {
    // Not a journal of ours: kept aside, never deleted, as it may be someone's only way back.
    setAside();
    return;
  }
  firstVersion_ = head->firstVersion;
  grouped_ = head->grouped;
  knownSize_ = kFileHeaderSize + head->pathSize;
  lastAppendAt_ = knownSize_;
  readRecords(history);
}

void HistoryJournal::openForNew(const std::string& folder, const std::string& canonicalPath,
                                sheet::FileIdentity identity, History& history) {
  if (!openFile(folder, canonicalPath, identity, history)) return;
  // An empty journal of ours is begun over; anything else, left by an earlier sheet of the name
  // or by another program, is for begin to set aside, unread.
  const std::uint64_t length = fileLength(fd_);
  const std::uint64_t emptyLength = kFileHeaderSize + canonical_.size();
  const std::optional<JournalHeader> head =
      length == emptyLength ? readJournalHeader(fd_, length) : std::nullopt;
  knownSize_ = length == 0 || head ? emptyLength : std::max(length, emptyLength) + 1;
  lastAppendAt_ = knownSize_;
}

void HistoryJournal::readRecords(History& history) {
  if (tail_) takeTail(history);
  // Records another program wrote may follow: which of the bytes they hold reached the disk is
  // not known here.
  durable_.clear();
  const std::uint64_t end = fileLength(fd_);
  const std::size_t nameSizeOffset = firstVersion_ ? kFirstVersionNameSizeOffset : kNameSizeOffset;
  const std::size_t nameOffset = firstVersion_ ? kFirstVersionNameOffset : kNameOffset;
  ChunkReader reader(fd_, end);
  std::uint64_t at = knownSize_;
  // The record read last, held back until the one after it is whole: only then is it taken, and
  // the last of all becomes the tail. Its name stays in the reader's buffer until it is taken.
  Tail held;
  bool holding = false;
  std::uint64_t heldAt = 0;
  std::uint64_t heldNameAt = 0;
  std::uint32_t heldNameSize = 0;
  // A name the file no longer gives (a read failing at the end) is only a name: the step keeps
  // none.
  const auto heldName = [&] {
    const std::uint8_t* name = reader.view(heldNameAt, heldNameSize, heldAt);
    return name == nullptr ? std::string_view()
                           : std::string_view(reinterpret_cast<const char*>(name), heldNameSize);
  };
  for (;;) {
    const std::optional<std::span<const std::uint8_t>> framed =
        framedPayload(reader, at, end, nameOffset, holding ? heldAt : at);
    if (!framed) break;
    const std::uint8_t* p = framed->data();
    const std::size_t payload = framed->size();
    const std::optional<RecordParts> parts = partsOf(*framed, nameSizeOffset, nameOffset);
    if (!parts) break;
    const std::uint32_t nameSize = parts->nameSize;
    const std::uint8_t kind = p[kKindOffset];
    if (kind < static_cast<std::uint8_t>(Kind::Edit) ||
        kind > static_cast<std::uint8_t>(Kind::Start))
      break;

    // The record before it is taken now: this one follows it, and must fit the history it left.
    if (holding) {
      take(held, heldAt, heldName(), history);
      holding = false;
    }
    // Filled in place, field by field: a history of thousands of records reads each here.
    Tail& t = held;
    t.kind = static_cast<Kind>(kind);
    t.position = sheet::readLe32(p + kPositionOffset);
    t.hashAfter = readLe64(p + kHashAfterOffset);
    if (firstVersion_)
      t.hashBefore.reset();
    else
      t.hashBefore = readLe64(p + kHashBeforeOffset);
    t.changedBytes = 0;
    t.group = parts->group;
    const std::span<const std::uint8_t> runs(p + parts->runsAt, payload - parts->runsAt);
    t.runsAt = at + kRecordHeaderSize + parts->runsAt;
    t.runsSize = static_cast<std::uint32_t>(runs.size());
    if (!fits(t, runs, history)) break;
    // Whoever wrote it made the header say so; a rewrite by this program will too.
    grouped_ = grouped_ || t.group != 0;
    t.earlierRuns = earlierWriteOf(t.kind, t.position);
    holding = true;
    heldAt = at;
    heldNameAt = at + kRecordHeaderSize + nameOffset;
    heldNameSize = nameSize;
    at += kRecordHeaderSize + payload;
  }
  if (holding) {
    held.name.assign(heldName());
    tail_ = std::move(held);
    tailAt_ = heldAt;
  }
  knownSize_ = at;
  lastAppendAt_ = tail_ ? tailAt_ : at;
  // What follows the last whole record is one cut short by a crash while it was appended, or a
  // gesture's record a power cut kept only in part: its change never reached the sheet, which is
  // written only after its record, or it reached bytes that the gesture's flushed records before
  // it can put back.
  if (at < end && ::ftruncate(fd_, static_cast<off_t>(at)) != 0)
    fail(reasonFor("mend", path_, errno));
}

bool HistoryJournal::fits(Tail& t, std::span<const std::uint8_t> runs,
                          const History& history) const {
  switch (t.kind) {
    case Kind::Edit:
    case Kind::Outside:
      return t.position <= history.size() &&
             History::validateRuns(runs, sheet::kSheetSize, &t.changedBytes) >= 0;
    case Kind::Move:
      return t.position <= history.size() && runs.empty();
    case Kind::Drop:
      return earlierWriteOf(Kind::Drop, t.position).has_value() && runs.empty() &&
             t.position + 1 == history.size();
    case Kind::Name:
      return t.position < history.size() && runs.empty();
    case Kind::Start:
      return t.position == 0 && runs.empty() && !hasRecords_ && history.size() == 0;
  }
  return false;
}

bool HistoryJournal::catchUp(History& history) {
  if (!writable()) return false;
  // Every cycle comes here: one look at the path says both whether the journal is still the file
  // the descriptor has open and how long it is.
  const std::optional<std::uint64_t> atPath =
      std::exchange(rereadAll_, false) ? std::nullopt : lengthAtPath();
  if (atPath == knownSize_) return false;
  if (!atPath || *atPath < knownSize_) {
    // Another program wrote the journal anew, set it aside or cut it shorter: read the one now
    // at the path, whole. open() starts by forgetting these, so it gets copies.
    const std::string folder = folder_;
    const std::string canonical = canonical_;
    open(folder, canonical, identity_, history);
    return true;
  }
  readRecords(history);
  return true;
}

void HistoryJournal::takeTail(History& history) {
  if (!tail_) return;
  take(*tail_, tailAt_, tail_->name, history);
  tail_.reset();
}

void HistoryJournal::endChain() {
  gestureStart_.reset();
  durable_.clear();
}

void HistoryJournal::take(const Tail& t, std::uint64_t at, std::string_view name,
                          History& history) {
  switch (t.kind) {
    case Kind::Edit:
    case Kind::Outside:
      if (t.earlierRuns && t.position + 1 == history.size()) {
        history.replaceLastStored(name, t.runsAt, t.runsSize, t.changedBytes);
        break;
      }
      if (t.kind != Kind::Edit) {
        endChain();
      } else if (!continuesGesture(t)) {
        gestureStart_ = GestureStart{at, t.hashBefore};
      }
      history.setPosition(t.position);
      history.pushStored(t.kind == Kind::Edit ? StepKind::Edit : StepKind::Outside, name, t.runsAt,
                         t.runsSize, t.changedBytes, t.group);
      break;
    case Kind::Move:
      history.setPosition(t.position);
      endChain();
      break;
    case Kind::Name:
      history.rename(t.position, name);
      endChain();
      break;
    case Kind::Drop:
      // The gesture may go on from its start: its next write is a step again, of the same chain.
      history.takeBackLast();
      break;
    case Kind::Start:
      start_.assign(name);
      break;
  }
  lastHash_ = t.hashAfter;
  hasRecords_ = true;
  taken_ = Taken{t.kind, t.position, t.runsAt, t.runsSize};
}

void HistoryJournal::dropTail() {
  if (!tail_) return;
  if (writable()) {
    if (::ftruncate(fd_, static_cast<off_t>(tailAt_)) != 0 || !flushData(fd_)) {
      fail(reasonFor("mend", path_, errno));
    } else {
      knownSize_ = tailAt_;
    }
  }
  if (tail_ && tail_->hashBefore) lastHash_ = *tail_->hashBefore;
  hasRecords_ = hasRecords_ || tailAt_ > kFileHeaderSize + canonical_.size();
  tail_.reset();
  taken_.reset();
  endChain();
}

bool HistoryJournal::continuesGesture(const Tail& t) const {
  if (!gestureStart_) return false;
  if (t.earlierRuns) return true;
  // A gesture that came back to its start and went on: the sheet is where the drop left it.
  return t.kind == Kind::Edit && taken_ && taken_->kind == Kind::Drop &&
         taken_->position == t.position && t.hashBefore == lastHash_;
}

std::optional<std::uint64_t> HistoryJournal::gestureStart() const {
  if (!tail_ || !continuesGesture(*tail_)) return std::nullopt;
  return gestureStart_->hashBefore;
}

void HistoryJournal::dropGesture(History& history) {
  if (!gestureStart()) return;
  const std::uint64_t at = gestureStart_->at;
  if (writable()) {
    if (::ftruncate(fd_, static_cast<off_t>(at)) != 0 || !flushData(fd_)) {
      fail(reasonFor("mend", path_, errno));
    } else {
      knownSize_ = at;
      lastAppendAt_ = at;
    }
  }
  lastHash_ = *gestureStart_->hashBefore;
  hasRecords_ = at > kFileHeaderSize + canonical_.size();
  // The gesture's step is in the history unless its last record taken was a drop.
  if (taken_ && taken_->kind == Kind::Edit) history.takeBackLast();
  tail_.reset();
  taken_.reset();
  endChain();
}

bool HistoryJournal::putGestureStart(std::vector<std::uint8_t>& sheet) const {
  if (!gestureStart_ || firstVersion_ || fd_ < 0) return false;
  const std::uint64_t end = knownSize_;
  ChunkReader reader(fd_, end);
  std::uint64_t at = gestureStart_->at;
  while (at < end) {
    const std::optional<std::span<const std::uint8_t>> framed =
        framedPayload(reader, at, end, kNameOffset, at);
    if (!framed) return false;
    const std::size_t payload = framed->size();
    const std::optional<RecordParts> parts = partsOf(*framed, kNameSizeOffset, kNameOffset);
    if (!parts) return false;
    const std::span<const std::uint8_t> runs(framed->data() + parts->runsAt,
                                             payload - parts->runsAt);
    if (History::validateRuns(runs, sheet.size(), nullptr) < 0) return false;
    putRuns(sheet, runs, true);
    at += kRecordHeaderSize + payload;
  }
  return true;
}

bool HistoryJournal::restoreBeforeTail(std::vector<std::uint8_t>& sheet, const History& history) {
  if (!tail_ || !tail_->hashBefore) return false;
  const Tail& t = *tail_;
  if (t.kind == Kind::Edit || t.kind == Kind::Drop) {
    // Each record of a gesture holds the bytes from before it that the gesture had changed by
    // then, and those of its flushed records hold every byte any of its writes changed: put
    // back, they undo whatever mix of its writes the sheet holds. The gesture's earlier write,
    // when there was one, then puts back what the sheet held just before this one.
    if (continuesGesture(t)) {
      if (!putGestureStart(sheet)) return false;
      if (t.earlierRuns)
        putRuns(sheet, readRuns(t.earlierRuns->first, t.earlierRuns->second), false);
    } else if (t.kind == Kind::Edit) {
      putRuns(sheet, readRuns(t.runsAt, t.runsSize), true);
    }
  } else if (t.kind == Kind::Move) {
    // An undo takes the step's bytes from after to before, a redo the other way: a torn one is
    // put back where it started.
    const std::size_t from = history.position();
    if (from != t.position + 1 && t.position != from + 1) return false;
    const std::size_t step = std::min(from, t.position);
    if (step >= history.size() || history.kind(step) != StepKind::Edit) return false;
    const bool undo = t.position < from;
    if (history.stored(step))
      putRuns(sheet, readRuns(history.storedAt(step), history.runsSize(step)), !undo);
    else
      putRuns(sheet, history.encodedRuns(step), !undo);
  } else {
    return false;
  }
  return contentHash(sheet.data(), sheet.size()) == *t.hashBefore;
}

bool HistoryJournal::moveAside() {
  start_.clear();
  grouped_ = false;
  std::error_code ec;
  std::string aside = path_ + "." + timestamp() + ".set-aside";
  for (int n = 2; fs::exists(aside, ec); ++n)
    aside = path_ + "." + timestamp() + "-" + std::to_string(n) + ".set-aside";
  if (::rename(path_.c_str(), aside.c_str()) != 0) {
    fail(reasonFor("set aside", path_, errno));
    return false;
  }
  setAside_ = aside;
  return reopen();
}

void HistoryJournal::setAside() {
  if (moveAside() && startEmpty()) flushFolder(folder_);
}

void HistoryJournal::begin(std::string_view firstRow, std::uint64_t hash, History& history) {
  history.clear();
  if (!writable()) return;
  const bool aside = hasRecords_ || tail_ || knownSize_ > kFileHeaderSize + canonical_.size();
  if (aside && !moveAside()) return;
  // The header names the version by the start record: written anew, for one. The start record's
  // flush takes the header with it: a header torn by a crash is no journal of ours, set aside
  // by the next open, as one torn before its own flush would be.
  start_.assign(firstRow);
  const bool started = startEmpty(false);
  start_.clear();
  if (started && appendRecord(recordOf(Kind::Start, 0, hash, hash, firstRow), {})) {
    takeTail(history);
    // The new journal's name after its content: the one set aside is kept under its new name.
    if (aside) flushFolder(folder_);
  }
}

void HistoryJournal::rewrite(History& history, std::uint64_t hash) {
  bool grouped = false;
  for (std::size_t i = 0; i < history.size() && !grouped; ++i) grouped = history.group(i) != 0;
  rewriteAs(history, hash, grouped);
}

bool HistoryJournal::takeGroups(History& history, std::uint64_t hash) {
  if (!writable()) return false;
  if (grouped_) return true;
  if (!hasRecords_ && !tail_ && knownSize_ == kFileHeaderSize + canonical_.size()) {
    grouped_ = true;
    return startEmpty();
  }
  rewriteAs(history, hash, true);
  return writable();
}

void HistoryJournal::rewriteAs(History& history, std::uint64_t hash, bool grouped) {
  if (!writable()) return;
  grouped_ = grouped;
  const std::string temporary = path_ + ".new";
  const int fd = ::open(temporary.c_str(),
                        O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    fail(reasonFor("open", temporary, errno));
    return;
  }
  std::vector<std::uint64_t> runsAt(history.size());
  bool ok = true;
  std::uint64_t at = 0;
  const std::vector<std::uint8_t> head = header();
  ok = writeAllAt(fd, head.data(), head.size(), at);
  at += head.size();
  if (!start_.empty()) {
    const std::vector<std::uint8_t> start = makeRecord(Kind::Start, 0, hash, hash, start_, {});
    ok = ok && writeAllAt(fd, start.data(), start.size(), at);
    at += start.size();
  }
  for (std::size_t i = 0; ok && i < history.size(); ++i) {
    std::vector<std::uint8_t> stored;
    std::span<const std::uint8_t> runs = history.encodedRuns(i);
    if (history.stored(i)) {
      stored.resize(history.runsSize(i));
      ok = readAllAt(fd_, stored.data(), stored.size(), history.storedAt(i));
      runs = stored;
    }
    const std::vector<std::uint8_t> record =
        makeRecord(history.kind(i) == StepKind::Edit ? Kind::Edit : Kind::Outside, i, hash, hash,
                   history.name(i), runs, history.group(i));
    runsAt[i] = at + kRecordHeaderSize + runsOffset(history.name(i).size(), history.group(i));
    ok = writeAllAt(fd, record.data(), record.size(), at);
    at += record.size();
  }
  const std::vector<std::uint8_t> move =
      makeRecord(Kind::Move, history.position(), hash, hash, {}, {});
  const std::uint64_t moveAt = at;
  ok = ok && writeAllAt(fd, move.data(), move.size(), at);
  at += move.size();
  if (!ok || !flushData(fd) || ::close(fd) != 0 ||
      ::rename(temporary.c_str(), path_.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    fail(reasonFor("write", path_, code));
    return;
  }
  flushFolder(folder_);
  if (!reopen()) return;
  for (std::size_t i = 0; i < history.size(); ++i) history.store(i, runsAt[i]);
  knownSize_ = at;
  lastAppendAt_ = moveAt;
  firstVersion_ = false;
  hasRecords_ = true;
  lastHash_ = hash;
  tail_.reset();
  taken_ = Taken{Kind::Move, history.position(), 0, 0};
  endChain();
  unflushed_ = false;
}

bool HistoryJournal::append(const std::vector<std::uint8_t>& record, bool flush) {
  if (!writable()) return false;
  if (firstVersion_) {
    fail("cannot append to " + path_ + ": it is of an earlier version");
    return false;
  }
  if (!writeAllAt(fd_, record.data(), record.size(), knownSize_) || (flush && !flushData(fd_))) {
    const int code = errno;
    // A record cut short would end the journal; take it back so the next one can follow.
    if (::ftruncate(fd_, static_cast<off_t>(knownSize_)) != 0) {
    }
    fail(reasonFor("write", path_, code));
    return false;
  }
  lastAppendAt_ = knownSize_;
  knownSize_ += record.size();
  unflushed_ = !flush;
  return true;
}

bool HistoryJournal::endGesture() {
  durable_.clear();
  if (!unflushed_ || !writable()) return writable();
  if (!flushData(fd_)) {
    fail(reasonFor("write", path_, errno));
    return false;
  }
  unflushed_ = false;
  return true;
}

bool HistoryJournal::appendRecord(Tail t, std::span<const std::uint8_t> runs) {
  t.earlierRuns = earlierWriteOf(t.kind, t.position);
  // A later write of a gesture needs no flush while every byte it changed is in a record of the
  // gesture that reached the disk: those put the sheet back whatever of this one is lost. A
  // drop changes no byte against the gesture's start. The first write of a step is flushed,
  // even one that follows a drop of the same gesture.
  const bool chained = continuesGesture(t);
  const bool covered = chained && t.earlierRuns && within(runs, durable_);
  if (!append(makeRecord(t.kind, t.position, t.hashBefore.value_or(t.hashAfter), t.hashAfter,
                         t.name, runs, t.group),
              !covered))
    return false;
  if (!covered) {
    if (t.kind != Kind::Edit || !chained) durable_.clear();
    if (t.kind == Kind::Edit) addRuns(durable_, runs);
  }
  t.runsAt = lastAppendAt_ + kRecordHeaderSize + runsOffset(t.name.size(), t.group);
  t.runsSize = static_cast<std::uint32_t>(runs.size());
  History::validateRuns(runs, sheet::kSheetSize, &t.changedBytes);
  tail_ = std::move(t);
  tailAt_ = lastAppendAt_;
  return true;
}

std::optional<std::uint64_t> HistoryJournal::appendStep(
    StepKind kind, std::size_t index, std::uint64_t hashBefore, std::uint64_t hashAfter,
    std::string_view name, std::span<const std::uint8_t> runs, GroupId group) {
  const Kind recordKind = kind == StepKind::Edit ? Kind::Edit : Kind::Outside;
  if (group != 0 && (recordKind != Kind::Edit || !grouped_)) {
    // An earlier version reading the record would cut the journal off at it.
    fail("cannot record a group's step in " + path_ + ": its header does not allow one");
    return {};
  }
  if (!appendRecord(recordOf(recordKind, index, hashBefore, hashAfter, name, group), runs))
    return {};
  return tail_->runsAt;
}

bool HistoryJournal::appendMove(std::size_t position, std::uint64_t hashBefore,
                                std::uint64_t hashAfter) {
  return appendRecord(recordOf(Kind::Move, position, hashBefore, hashAfter), {});
}

bool HistoryJournal::appendName(std::size_t step, std::string_view name, std::uint64_t hash) {
  return appendRecord(recordOf(Kind::Name, step, hash, hash, name), {});
}

bool HistoryJournal::appendDrop(std::size_t index, std::uint64_t hashBefore,
                                std::uint64_t hashAfter) {
  return appendRecord(recordOf(Kind::Drop, index, hashBefore, hashAfter), {});
}

std::optional<std::pair<std::uint64_t, std::uint32_t>> HistoryJournal::earlierWriteOf(
    RecordKind kind, std::size_t index) const {
  if ((kind == Kind::Edit || kind == Kind::Drop) && taken_ && taken_->kind == Kind::Edit &&
      taken_->position == index)
    return std::make_pair(taken_->runsAt, taken_->runsSize);
  return std::nullopt;
}

void HistoryJournal::keepUnderCap(History& history) {
  if (!writable() || knownSize_ <= cap_) return;
  // What counts is the size the rewrite leaves, the steps and a single move, not the moves
  // appended since the last rewrite. Past the cap, steps go until that fills three quarters of
  // it, so that a rewrite does not follow every step: first the oldest before the position, then
  // the newest after it. Never the step just after the position while later ones stay: redoing
  // those would start from a state the sheet is not in.
  std::uint64_t size = header().size() + kRecordHeaderSize + kNameOffset;
  for (std::size_t i = 0; i < history.size(); ++i) size += recordSize(history, i);
  if (size > cap_) {
    const std::uint64_t target = cap_ - cap_ / 4;
    std::size_t oldest = 0;
    while (oldest < history.position() && size > target) size -= recordSize(history, oldest++);
    std::size_t end = history.size();
    while (end > history.position() && size > target) size -= recordSize(history, --end);
    if (end < history.size()) history.dropFrom(end);
    history.dropOldest(oldest);
    // The first row said what the sheet was before the oldest step, which is gone.
    if (oldest > 0) start_.clear();
  }
  rewrite(history, lastHash_);
}

std::vector<std::uint8_t> HistoryJournal::readRuns(std::uint64_t at, std::uint32_t size) const {
  std::vector<std::uint8_t> runs(size);
  if (fd_ < 0 || !readAllAt(fd_, runs.data(), size, at)) runs.clear();
  return runs;
}

}  // namespace document
