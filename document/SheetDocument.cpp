#include "document/SheetDocument.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "document/ContentHash.h"
#include "sheet/Palette.h"
#include "sheet/SheetError.h"
#include "sheet/SheetLayout.h"

namespace document {
namespace {

constexpr const char* kOutsideChange = "Changed outside the editor";
constexpr const char* kRestartedRow = "History restarted: the sheet changed outside the editor";

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string canonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// The canonical path a file at `path` will have once it is made: its folder's, and its name.
std::string canonicalTarget(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  return (std::filesystem::path(canonicalPath(folder)) / target.filename()).string();
}

// The bytes a cycle may write as they are before it, so that a failed write can be undone.
using Previous = std::vector<std::pair<ByteRange, std::vector<std::uint8_t>>>;

Previous bytesOf(const sheet::SheetBuffer& buffer, const ByteRanges& ranges) {
  const std::size_t limit = static_cast<std::size_t>(std::max(buffer.bytesRead, 0));
  Previous previous;
  for (const ByteRange& r : ranges) {
    const std::size_t end = std::min(r.end, limit);
    if (r.begin >= end) continue;
    previous.push_back(
        {{r.begin, end}, std::vector<std::uint8_t>(buffer.data() + r.begin, buffer.data() + end)});
  }
  return previous;
}

// How many bytes of the runs no longer hold what an undo (`back`) or a redo of their step expects:
// the values the step left, or those it found.
std::size_t bytesChangedOutside(const sheet::SheetBuffer& buffer, const std::vector<ByteRun>& runs,
                                bool back) {
  std::size_t differing = 0;
  for (const ByteRun& run : runs) {
    const std::span<const std::uint8_t> expected = back ? run.after : run.before;
    for (std::size_t i = 0; i < expected.size(); ++i)
      differing += buffer[run.offset + i] != expected[i];
  }
  return differing;
}

// Puts the bytes an undo (`back`) or a redo of the runs' step leaves into `buffer`, returning
// those they replace.
Previous putStepBytes(sheet::SheetBuffer& buffer, const std::vector<ByteRun>& runs, bool back) {
  Previous previous;
  for (const ByteRun& run : runs) {
    const std::span<const std::uint8_t> wanted = back ? run.before : run.after;
    const std::span<const std::uint8_t> held = back ? run.after : run.before;
    previous.push_back({{run.offset, run.offset + held.size()}, {held.begin(), held.end()}});
    std::memcpy(buffer.data() + run.offset, wanted.data(), wanted.size());
  }
  return previous;
}

// Closes an edit on every way out of a cycle that did not commit it.
struct EditGuard {
  sheet::SheetFile& file;
  // Left open for the caller that began it.
  bool keep = false;
  ~EditGuard() {
    if (!keep) file.abandonEdit();
  }
};

}  // namespace

ByteRange entryBytes(std::uint8_t index) {
  return {sheet::entryOffset(index), sheet::entryOffset(index) + sheet::kEntrySize};
}

ByteRange rowBytes(int row) {
  return {sheet::rowOffset(row), sheet::rowOffset(row) + sheet::kRowSize};
}

ByteRange pixelBytes() { return {sheet::kPixelOffset, sheet::kSheetSize}; }

SheetDocument::SheetDocument(sheet::SheetBuffer& buffer, Options options)
    : buffer_(buffer), file_(buffer), options_(std::move(options)) {
  if (options_.journalFolder.empty()) options_.journalFolder = HistoryJournal::defaultFolder();
  journal_.setCap(options_.journalCap);
}

SheetDocument::~SheetDocument() = default;

std::uint64_t SheetDocument::bufferHash() const {
  return contentHash(buffer_.data(), static_cast<std::size_t>(std::max(buffer_.bytesRead, 0)));
}

void SheetDocument::open(const std::string& path) {
  // A file that is not a sheet is refused before anything is made for it.
  file_.readWhole(path);
  const std::string canonical = canonicalPath(path);
  const sheet::FileIdentity identity = sheet::identityOf(path).value_or(sheet::FileIdentity{});
  takeLock(path, canonical);
  const SheetLock::Hold hold(lock_, std::adopt_lock);
  forgetSheet();
  // Read again under the lock: what is loaded is the sheet and its journal as one state.
  file_.readWhole(path);
  path_ = path;
  std::uint64_t hash = bufferHash();
  journal_.open(options_.journalFolder, canonical, identity, history_);
  firstRow_.clear();
  // A history restarted or recovered says so; one that began when the sheet was made says that.
  settleJournal(hash);
  if (firstRow_.empty())
    firstRow_ = journal_.startRow().empty() ? "Opened " + fileNameOf(path) : journal_.startRow();
  knownHash_ = hash;
  ++revision_;
}

void SheetDocument::create(const std::string& path, std::span<const std::uint8_t> bytes,
                           const std::string& firstRow, Creation creation,
                           const std::vector<sheet::FileIdentity>& keep) {
  if (bytes.size() != sheet::kSheetSize ||
      !sheet::sheetProblem(bytes.data(), sheet::kHeaderReadSize, bytes.size()).empty())
    throw std::invalid_argument("the bytes of a new sheet must be a sheet");
  const bool replace = creation == Creation::Replace;
  std::error_code ec;
  if (!replace &&
      std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
      !ec)
    throw sheet::FileError("open for writing", path, EEXIST, "it exists already");
  const std::string canonical = canonicalTarget(path);
  const std::string previousLock = lockPath_;
  takeLock(path, canonical);
  const SheetLock::Hold hold(lock_, std::adopt_lock);
  try {
    if (replace)
      sheet::replaceFile(path, bytes, keep);
    else
      sheet::createFile(path, bytes);
  } catch (...) {
    // Nothing was made: the sheet open so far stays open, with its lock.
    if (isOpen()) {
      lock_.attach(previousLock);
      lockPath_ = previousLock;
    }
    throw;
  }
  forgetSheet();
  // The bytes just made whole on the disk are the sheet: it is not read back.
  std::copy(bytes.begin(), bytes.end(), buffer_.data());
  buffer_.bytesRead = static_cast<std::int32_t>(bytes.size());
  path_ = path;
  const sheet::FileIdentity identity = sheet::identityOf(path).value_or(sheet::FileIdentity{});
  const std::uint64_t hash = bufferHash();
  journal_.openForNew(options_.journalFolder, canonical, identity, history_);
  journal_.begin(firstRow, hash, history_);
  firstRow_ = firstRow;
  knownHash_ = hash;
  ++revision_;
}

void SheetDocument::takeLock(const std::string& path, const std::string& canonical) {
  std::error_code ec;
  std::filesystem::create_directories(options_.journalFolder, ec);
  const std::string lockPath = HistoryJournal::lockPath(options_.journalFolder, canonical);
  lock_.attach(lockPath);
  try {
    lock_.acquire(path, options_.lockWait);
  } catch (...) {
    // The sheet open so far stays open, with its lock.
    if (isOpen()) lock_.attach(lockPath_);
    throw;
  }
  lockPath_ = lockPath;
}

void SheetDocument::forgetSheet() {
  gesture_ = false;
  wrote_ = false;
  stepOpen_ = false;
  captured_.clear();
  path_.clear();
  history_.clear();
  ++revision_;
}

void SheetDocument::settleJournal(std::uint64_t& hash) {
  bool restarted = !journal_.setAsidePath().empty();
  bool mismatch = settleTail(hash, false) == TailFate::Unexplained;
  if (journal_.hasRecords() && journal_.lastHash() != hash) mismatch = true;
  if (mismatch) {
    // Another program changed the sheet: the journal no longer describes it. It is kept aside,
    // never deleted, as it may be someone's only way back.
    history_.clear();
    journal_.setAside();
    restarted = true;
  } else if (journal_.firstVersion()) {
    journal_.rewrite(history_, hash);
  }
  if (restarted) firstRow_ = kRestartedRow;
}

void SheetDocument::beginGesture() {
  if (gesture_) return;
  gesture_ = true;
  wrote_ = false;
  gestureNamed_ = false;
  gestureName_.clear();
  captured_.clear();
  stepOpen_ = false;
}

void SheetDocument::nameGesture(std::string name) {
  gestureName_ = std::move(name);
  gestureNamed_ = true;
}

void SheetDocument::closeStep() {
  stepOpen_ = false;
  captured_.clear();
}

void SheetDocument::endGesture() {
  if (!gesture_) return;
  gesture_ = false;
  if (stepOpen_ && gestureNamed_) nameStep();
  closeStep();
  keepJournalUnderCap();
  // The gesture's records that were written without a flush reach the disk before the sheet
  // does: a sheet on the disk that the journal there does not describe would be put back.
  journal_.endGesture();
  const bool wrote = std::exchange(wrote_, false);
  if (wrote && options_.flushSteps) sheet::SheetFile::flush(path_);
}

void SheetDocument::dropGesture() {
  gesture_ = false;
  closeStep();
  wrote_ = false;
}

void SheetDocument::cancelGesture() {
  if (!gesture_) return;
  struct Over {
    SheetDocument& document;
    ~Over() { document.dropGesture(); }
  } over{*this};
  if (!stepOpen_) return;
  ByteRanges ranges;
  for (const Captured& c : captured_) ranges.push_back(c.range);
  // Written back as a last change of the gesture: its step's runs become empty, and an empty
  // step is dropped, the redo steps it had dropped back in their place.
  std::string name = recordedName_;
  if (name.ends_with(options_.nameSuffix)) name.resize(name.size() - options_.nameSuffix.size());
  cycle(
      name, ranges,
      [this](sheet::SheetBuffer& b) {
        for (const Captured& c : captured_)
          for (std::size_t i = 0; i < c.before.size(); ++i)
            if (b[c.range.begin + i] == c.after[i]) b[c.range.begin + i] = c.before[i];
      },
      stepGroup_);
  journal_.endGesture();
  if (options_.flushSteps) sheet::SheetFile::flush(path_);
}

void SheetDocument::keepJournalUnderCap() {
  if (!journal_.overCap()) return;
  // Written anew from this history, which must first hold every step another program added.
  try {
    SheetLock::Hold hold(lock_, path_, options_.lockWait);
    file_.readWhole(path_);
    reconcile(bufferHash(), false, Outside::Keep);
    journal_.keepUnderCap(history_);
  } catch (const std::exception&) {
    // The next step tries again.
  }
}

void SheetDocument::nameStep() {
  const std::string name = gestureName_ + options_.nameSuffix;
  if (name == recordedName_) return;
  recordedName_ = name;
  ++revision_;
  // The name is the last thing a gesture records; when the journal cannot take it now, the step
  // keeps the name of its last write there.
  try {
    SheetLock::Hold hold(lock_, path_, options_.lockWait);
    file_.readWhole(path_);
    if (!reconcile(bufferHash(), false, Outside::Keep) &&
        journal_.appendName(stepIndex_, name, knownHash_)) {
      journal_.takeTail(history_);
      return;
    }
  } catch (const std::exception&) {
  }
  if (stepIndex_ < history_.size()) history_.rename(stepIndex_, name);
}

bool SheetDocument::apply(std::string_view name, const ByteRanges& writes, const Change& change,
                          GroupId group) {
  if (!isOpen()) throw std::runtime_error("No sheet is open");
  const bool ownStep = !gesture_;
  beginGesture();
  bool changed = false;
  try {
    changed = cycle(name, writes, change, group);
  } catch (...) {
    if (ownStep) dropGesture();
    throw;
  }
  if (ownStep) endGesture();
  return changed;
}

bool SheetDocument::cycle(std::string_view name, const ByteRanges& writes, const Change& change,
                          GroupId group) {
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  file_.beginEdit(path_);
  EditGuard guard{file_};
  // Another program's steps came between two writes of this gesture: what follows is a step of
  // its own, after theirs.
  if (reconcile(bufferHash(), true, Outside::Keep) && stepOpen_) closeStep();
  const std::uint64_t before = knownHash_;
  const Previous previous = bytesOf(buffer_, writes);
  const std::vector<std::uint8_t> runs = captureChange(writes, change);
  if (runs.empty() && !stepOpen_) return false;

  const std::uint64_t after = bufferHash();
  const std::string stepName =
      (gestureNamed_ ? gestureName_ : std::string(name)) + options_.nameSuffix;
  const std::size_t index = stepOpen_ ? stepIndex_ : history_.position();
  // A gesture's step is of the group its first write named.
  if (stepOpen_) group = stepGroup_;
  // A journal an earlier version could read is made one that says it holds groups only when it
  // is to hold one.
  if (group != 0 && !runs.empty()) journal_.takeGroups(history_, before);
  // The record first, flushed; the sheet after it.
  const bool journalled =
      runs.empty()
          ? journal_.appendDrop(index, before, after)
          : journal_.appendStep(StepKind::Edit, index, before, after, stepName, runs, group)
                .has_value();
  // Counted as written before the commit: a commit that fails and cannot be undone may still
  // have changed the file, and the end of the gesture must flush what it did.
  wrote_ = true;
  commitOrRollBack(previous, sheet::SheetFile::Flush::No);

  keepStep(journalled, index, stepName, runs, group);
  const bool listChanged = !stepOpen_ || runs.empty() || stepName != recordedName_;
  stepOpen_ = !runs.empty();
  stepIndex_ = index;
  stepGroup_ = group;
  recordedName_ = stepName;
  knownHash_ = after;
  if (listChanged) ++revision_;
  return after != before;
}

std::vector<std::uint8_t> SheetDocument::captureChange(const ByteRanges& writes,
                                                       const Change& change) {
  capture(writes, true);
  change(buffer_);
  capture(writes, false);
  return capturedRuns();
}

void SheetDocument::keepStep(bool journalled, std::size_t index, const std::string& name,
                             const std::vector<std::uint8_t>& runs, GroupId group) {
  if (journalled) {
    journal_.takeTail(history_);
  } else if (runs.empty()) {
    history_.takeBackLast();
  } else if (stepOpen_) {
    history_.replaceLast(name, runs);
  } else {
    history_.setPosition(index);
    history_.push(StepKind::Edit, name, runs, group);
  }
}

void SheetDocument::commitOrRollBack(const Previous& previous, sheet::SheetFile::Flush flush) {
  try {
    file_.commitEdit(flush);
  } catch (...) {
    // The write failed somewhere in the middle: the bytes it held before go back, and with them
    // the journal's record. Should that fail too, the record stays and the next reading of the
    // journal puts the sheet back from it.
    for (const auto& [range, bytes] : previous)
      std::memcpy(buffer_.data() + range.begin, bytes.data(), bytes.size());
    try {
      file_.commitEdit(sheet::SheetFile::Flush::Yes);
      // The record's change is not in the sheet after all.
      journal_.dropTail();
    } catch (...) {
      file_.abandonEdit();
      journal_.rereadAll();
    }
    throw;
  }
}

SheetDocument::TailFate SheetDocument::settleTail(std::uint64_t& hash, bool editing) {
  const std::optional<HistoryJournal::Tail>& tail = journal_.tail();
  if (!tail) return TailFate::None;
  if (tail->hashAfter == hash) {
    journal_.takeTail(history_);
    return TailFate::Taken;
  }
  if (tail->hashBefore && *tail->hashBefore == hash) {
    journal_.dropTail();
    return TailFate::Dropped;
  }
  // A gesture whose writes after the first were lost at a power cut, records and sheet alike.
  if (journal_.gestureStart() == hash) {
    journal_.dropGesture(history_);
    return TailFate::Dropped;
  }
  std::vector<std::uint8_t> sheet(buffer_.data(), buffer_.data() + buffer_.bytesRead);
  if (!journal_.restoreBeforeTail(sheet, history_)) {
    journal_.takeTail(history_);
    return TailFate::Unexplained;
  }
  // The change was cut off half written: the sheet goes back to before it.
  if (!editing) file_.beginEdit(path_);
  EditGuard guard{file_};
  std::memcpy(buffer_.data(), sheet.data(), sheet.size());
  file_.commitEdit(sheet::SheetFile::Flush::Yes);
  if (editing) file_.beginEdit(path_);
  guard.keep = editing;
  hash = bufferHash();
  firstRow_ = "Recovered from an interrupted change: " +
              (tail->name.empty() ? std::string("an undo or redo") : tail->name);
  journal_.dropTail();
  return TailFate::Repaired;
}

bool SheetDocument::reconcile(std::uint64_t hash, bool editing, Outside outside) {
  bool changed = journal_.catchUp(history_);
  changed = settleTail(hash, editing) != TailFate::None || changed;
  const std::uint64_t expected =
      journal_.writable() && journal_.hasRecords() ? journal_.lastHash() : knownHash_;
  if (hash != expected && outside == Outside::Record) {
    recordOutside(expected, hash);
    changed = true;
  }
  knownHash_ = hash;
  if (changed) ++revision_;
  return changed;
}

void SheetDocument::capture(const ByteRanges& writes, bool before) {
  const std::size_t limit = static_cast<std::size_t>(std::max(buffer_.bytesRead, 0));
  const std::uint8_t* bytes = buffer_.data();
  if (!before) {
    for (Captured& c : captured_)
      for (const ByteRange& w : writes)
        if (w.begin < c.range.end && c.range.begin < w.end) {
          std::memcpy(c.after.data(), bytes + c.range.begin, c.range.end - c.range.begin);
          break;
        }
    return;
  }
  // Each byte is captured once per step, with its value before the step's first change.
  for (const ByteRange& w : writes) {
    std::size_t at = w.begin;
    const std::size_t end = std::min(w.end, limit);
    while (at < end) {
      std::size_t gapEnd = end;
      bool covered = false;
      for (const Captured& c : captured_) {
        if (c.range.begin <= at && at < c.range.end) {
          at = c.range.end;
          covered = true;
          break;
        }
        if (c.range.begin > at) gapEnd = std::min(gapEnd, c.range.begin);
      }
      if (covered) continue;
      Captured part{{at, gapEnd},
                    std::vector<std::uint8_t>(bytes + at, bytes + gapEnd),
                    std::vector<std::uint8_t>(bytes + at, bytes + gapEnd)};
      captured_.push_back(std::move(part));
      at = gapEnd;
    }
  }
}

std::vector<std::uint8_t> SheetDocument::capturedRuns() const {
  std::vector<const Captured*> order;
  order.reserve(captured_.size());
  for (const Captured& c : captured_) order.push_back(&c);
  std::sort(order.begin(), order.end(),
            [](const Captured* a, const Captured* b) { return a->range.begin < b->range.begin; });
  std::vector<std::uint8_t> runs;
  for (const Captured* c : order) {
    const std::size_t size = c->before.size();
    std::size_t i = 0;
    while (i < size) {
      if (c->before[i] == c->after[i]) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < size && c->before[j] != c->after[j]) ++j;
      History::encodeRun(runs, static_cast<std::uint32_t>(c->range.begin + i), c->before.data() + i,
                         c->after.data() + i, static_cast<std::uint32_t>(j - i));
      i = j;
    }
  }
  return runs;
}

bool SheetDocument::canUndo() const { return history_.undoable() != history_.size(); }
bool SheetDocument::canRedo() const { return history_.redoable() != history_.size(); }

std::string SheetDocument::undoText() const {
  const std::size_t s = history_.undoable();
  return s == history_.size() ? "Undo" : "Undo " + std::string(history_.name(s));
}

std::string SheetDocument::redoText() const {
  const std::size_t s = history_.redoable();
  return s == history_.size() ? "Redo" : "Redo " + std::string(history_.name(s));
}

std::vector<std::uint8_t> SheetDocument::stepRuns(std::size_t step) const {
  if (!history_.stored(step)) {
    const std::span<const std::uint8_t> runs = history_.encodedRuns(step);
    return {runs.begin(), runs.end()};
  }
  return journal_.readRuns(history_.storedAt(step), history_.runsSize(step));
}

void SheetDocument::moveOne(bool back) {
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  file_.beginEdit(path_);
  EditGuard guard{file_};
  reconcile(bufferHash(), true, Outside::Keep);
  const std::size_t step = back ? history_.undoable() : history_.redoable();
  if (step == history_.size()) return;
  const std::string verb = back ? "undo " : "redo ";
  const std::vector<std::uint8_t> encoded = stepRuns(step);
  if (encoded.size() != history_.runsSize(step))
    throw std::runtime_error("Cannot " + verb + std::string(history_.name(step)) +
                             ": its bytes cannot be read from " + journal_.path());
  const std::vector<ByteRun> runs = History::decodeRuns(encoded);
  if (const std::size_t differing = bytesChangedOutside(buffer_, runs, back))
    throw HistoryConflict("Cannot " + verb + std::string(history_.name(step)) +
                          ": the sheet was changed outside the editor at " +
                          std::to_string(differing) + " of its bytes");
  const Previous previous = putStepBytes(buffer_, runs, back);
  const std::uint64_t after = bufferHash();
  const std::size_t position = back ? step : step + 1;
  const bool journalled = journal_.appendMove(position, knownHash_, after);
  // An undo is a command of its own: it ends flushed, as a gesture does.
  commitOrRollBack(
      previous, options_.flushSteps ? sheet::SheetFile::Flush::Yes : sheet::SheetFile::Flush::No);
  if (journalled)
    journal_.takeTail(history_);
  else
    history_.setPosition(position);
  knownHash_ = after;
  ++revision_;
}

void SheetDocument::movePosition(std::size_t position) {
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  file_.readWhole(path_);
  reconcile(bufferHash(), false, Outside::Keep);
  if (journal_.appendMove(position, knownHash_, knownHash_))
    journal_.takeTail(history_);
  else
    history_.setPosition(position);
  ++revision_;
}

void SheetDocument::undo() {
  if (gesture_) endGesture();
  if (!canUndo()) return;
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  moveOne(true);
  journal_.keepUnderCap(history_);
}

void SheetDocument::redo() {
  if (gesture_) endGesture();
  if (!canRedo()) return;
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  moveOne(false);
  journal_.keepUnderCap(history_);
}

void SheetDocument::moveTo(std::size_t row) {
  if (gesture_) endGesture();
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  struct Cap {
    SheetDocument& document;
    ~Cap() { document.journal_.keepUnderCap(document.history_); }
  } cap{*this};
  row = std::min(row, history_.size());
  while (history_.position() > row) {
    const std::size_t step = history_.undoable();
    if (step == history_.size() || step < row) {
      movePosition(row);
      break;
    }
    moveOne(true);
  }
  while (history_.position() < row) {
    const std::size_t step = history_.redoable();
    if (step == history_.size() || step >= row) {
      movePosition(row);
      break;
    }
    moveOne(false);
  }
}

void SheetDocument::recordGroup(std::string_view name, GroupId group) {
  if (!isOpen()) throw std::runtime_error("No sheet is open");
  if (gesture_) endGesture();
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  file_.readWhole(path_);
  reconcile(bufferHash(), false, Outside::Record);
  const std::size_t index = history_.position();
  const std::string stepName = std::string(name) + options_.nameSuffix;
  journal_.takeGroups(history_, knownHash_);
  if (journal_.appendStep(StepKind::Edit, index, knownHash_, knownHash_, stepName, {}, group)) {
    journal_.takeTail(history_);
  } else {
    history_.setPosition(index);
    history_.push(StepKind::Edit, stepName, {}, group);
  }
  ++revision_;
}

SheetDocument::GroupUndo SheetDocument::undoGroup(GroupId group) {
  if (gesture_) endGesture();
  const auto stepOfGroup = [&](std::size_t step) {
    return step < history_.size() && history_.kind(step) == StepKind::Edit &&
           history_.group(step) == group;
  };
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  // A sheet written since by a program that keeps no journal gets its row here, after the
  // group's step: that tells it from a step another program of ours made.
  noticeOutsideChange();
  std::size_t present = history_.position();
  if (present > 0 && stepOfGroup(present - 1)) {
    moveOne(true);
    journal_.keepUnderCap(history_);
    return GroupUndo::Undone;
  }
  while (present > 0 && history_.kind(present - 1) == StepKind::Outside) --present;
  if (present < history_.position() && present > 0 && stepOfGroup(present - 1))
    return GroupUndo::ChangedOutside;
  if (stepOfGroup(history_.position())) return GroupUndo::AlreadyUndone;
  for (std::size_t step = 0; step < history_.size(); ++step)
    if (stepOfGroup(step)) return GroupUndo::MovedOn;
  // Opening found the sheet changed since its journal's last step and set the journal aside.
  return firstRow_ == kRestartedRow ? GroupUndo::ChangedOutside : GroupUndo::NotFound;
}

bool SheetDocument::noticeOutsideChange() {
  if (!isOpen()) return false;
  SheetLock::Hold hold(lock_, path_, options_.lockWait);
  file_.readWhole(path_);
  return reconcile(bufferHash(), false, Outside::Record);
}

void SheetDocument::recordOutside(std::uint64_t before, std::uint64_t hash) {
  const std::size_t index = history_.position();
  if (journal_.appendStep(StepKind::Outside, index, before, hash, kOutsideChange, {})) {
    journal_.takeTail(history_);
  } else {
    history_.setPosition(index);
    history_.push(StepKind::Outside, kOutsideChange, {});
  }
  knownHash_ = hash;
}

std::vector<std::string> SheetDocument::rows() const {
  std::vector<std::string> rows;
  rows.reserve(history_.size() + 1);
  rows.push_back(firstRow_);
  for (std::size_t i = 0; i < history_.size(); ++i) rows.emplace_back(history_.name(i));
  return rows;
}

void SheetDocument::noteStep(std::size_t step, std::string_view note) {
  if (step >= history_.size()) return;
  history_.setNote(step, note);
  ++revision_;
}

std::vector<std::string> SheetDocument::rowNotes() const {
  std::vector<std::string> notes;
  notes.reserve(history_.size() + 1);
  notes.emplace_back();
  for (std::size_t i = 0; i < history_.size(); ++i) notes.emplace_back(history_.note(i));
  return notes;
}

std::string SheetDocument::journalProblem() const {
  if (journal_.problem().empty()) return {};
  return "History is not being saved: " + journal_.problem();
}

}  // namespace document
