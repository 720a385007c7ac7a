/*
 * Keeps the undo history as a list of small step records whose variable-length data lies in two
 * shared arenas, one for names and notes, one for encoded byte runs. A step's runs are either in
 * the runs arena or, once stored, at an offset in a journal, and `runsAt` changes meaning with the
 * `stored` flag. Pushing cuts off the steps past the current position but holds them aside, so
 * that the push can be taken back until the next truncation or discard. Arena space is reclaimed
 * only from the end, or all at once when no step has runs in memory.
 */
#include "document/History.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sheet/SheetLayout.h"

namespace document {

std::uint32_t History::keepName(std::string_view name) {
  const auto at = static_cast<std::uint32_t>(names_.size());
  names_.insert(names_.end(), name.begin(), name.end());
  return at;
}

// The note goes directly behind the name, so one offset and two sizes find both. Neither view may
// point into `names_`, because the inserts can reallocate it; callers copy the part they keep
// first.
void History::keepNamed(Step& s, std::string_view name, std::string_view note) {
  s.nameAt = keepName(name);
  names_.insert(names_.end(), note.begin(), note.end());
  s.nameSize = static_cast<std::uint32_t>(name.size());
  s.noteSize = static_cast<std::uint32_t>(note.size());
}

// Makes the last truncation final. If dropped steps began at 10 and 30 in the arena, it is cut to
// 10, unless a remaining in-memory step lies at or past 10; then the bytes stay until the arena
// empties.
void History::discardDropped() {
  if (dropped_.empty()) return;
  // Steps enter the arenas in order, so what the dropped ones held is at the runs arena's end
  // or before steps that are gone too.
  std::uint64_t runsEnd = runs_.size();
  for (const Step& step : dropped_) {
    if (step.stored) continue;
    --inMemory_;
    runsEnd = std::min(runsEnd, step.runsAt);
  }
  dropped_.clear();
  bool laterInMemory = false;
  for (const Step& step : steps_)
    laterInMemory = laterInMemory || (!step.stored && step.runsAt >= runsEnd);
  if (inMemory_ == 0)
    runs_.clear();
  else if (!laterInMemory)
    runs_.resize(static_cast<std::size_t>(runsEnd));
}

// Only the latest cut is held aside: steps dropped earlier are discarded first, even when nothing
// is cut now. The newly dropped ones keep their arena bytes and still count in `inMemory_`.
void History::truncateAt(std::size_t end) {
  discardDropped();
  if (end >= steps_.size()) return;
  dropped_.assign(steps_.begin() + static_cast<std::ptrdiff_t>(end), steps_.end());
  steps_.resize(end);
}

History::Step& History::pushNamed(StepKind kind, std::string_view name) {
  positionBeforePush_ = position_;
  truncateAt(position_);
  Step& step = steps_.emplace_back();
  step.kind = kind;
  step.nameAt = keepName(name);
  step.nameSize = static_cast<std::uint32_t>(name.size());
  position_ = steps_.size();
  return step;
}

void History::push(StepKind kind, std::string_view name, std::span<const std::uint8_t> encoded,
                   GroupId group) {
  Step& step = pushNamed(kind, name);
  step.group = group;
  step.runsAt = runs_.size();
  step.runsSize = static_cast<std::uint32_t>(encoded.size());
  runs_.insert(runs_.end(), encoded.begin(), encoded.end());
  // The limit lets the offsets through; the call is here for the sum of the run lengths.
  validateRuns(encoded, UINT32_MAX, &step.changedBytes);
  ++inMemory_;
}

void History::pushStored(StepKind kind, std::string_view name, std::uint64_t journalAt,
                         std::uint32_t runsSize, std::uint32_t changedBytes, GroupId group) {
  Step& step = pushNamed(kind, name);
  step.group = group;
  step.runsAt = journalAt;
  step.runsSize = runsSize;
  step.changedBytes = changedBytes;
  step.stored = true;
}

void History::renameLast(std::string_view name) {
  Step& s = steps_.back();
  // A copy, since the view would point into the arena that is about to shrink and grow.
  const std::string note(this->note(steps_.size() - 1));
  if (s.nameAt + s.nameSize + s.noteSize == names_.size()) names_.resize(s.nameAt);
  keepNamed(s, name, note);
}

void History::replaceLast(std::string_view name, std::span<const std::uint8_t> encoded) {
  renameLast(name);
  Step& s = steps_.back();
  if (!s.stored && s.runsAt + s.runsSize == runs_.size()) {
    runs_.resize(static_cast<std::size_t>(s.runsAt));
  } else if (s.stored) {
    // The step had its runs in the journal and now counts as in memory again; one already in
    // memory is counted.
    ++inMemory_;
  }
  s.stored = false;
  s.runsAt = runs_.size();
  s.runsSize = static_cast<std::uint32_t>(encoded.size());
  runs_.insert(runs_.end(), encoded.begin(), encoded.end());
  validateRuns(encoded, UINT32_MAX, &s.changedBytes);
  position_ = steps_.size();
}

void History::replaceLastStored(std::string_view name, std::uint64_t journalAt,
                                std::uint32_t runsSize, std::uint32_t changedBytes) {
  renameLast(name);
  Step& s = steps_.back();
  if (!s.stored) {
    if (s.runsAt + s.runsSize == runs_.size()) runs_.resize(static_cast<std::size_t>(s.runsAt));
    if (--inMemory_ == 0 && dropped_.empty()) runs_.clear();
  }
  s.stored = true;
  s.runsAt = journalAt;
  s.runsSize = runsSize;
  s.changedBytes = changedBytes;
  position_ = steps_.size();
}

// Reverses the last push. With 5 steps and position 3, a push drops 2 and leaves 4 steps at
// position 4; this brings back 5 steps at position 3. The dropped steps' bytes lie before the
// pushed step's, so trimming the arenas leaves them intact.
void History::takeBackLast() {
  if (steps_.empty()) return;
  const Step& last = steps_.back();
  if (!last.stored) {
    if (last.runsAt + last.runsSize == runs_.size())
      runs_.resize(static_cast<std::size_t>(last.runsAt));
    --inMemory_;
  }
  if (last.nameAt + last.nameSize + last.noteSize == names_.size()) names_.resize(last.nameAt);
  steps_.pop_back();
  steps_.insert(steps_.end(), dropped_.begin(), dropped_.end());
  dropped_.clear();
  position_ = std::min(positionBeforePush_, steps_.size());
}

void History::rename(std::size_t step, std::string_view name) {
  if (step + 1 == steps_.size()) {
    renameLast(name);
    return;
  }
  // Other steps' text may follow in the arena, so the old name's bytes are left behind and the new
  // text is appended.
  Step& s = steps_[step];
  keepNamed(s, name, std::string(note(step)));
}

void History::setNote(std::size_t step, std::string_view note) {
  Step& s = steps_[step];
  const std::string name(this->name(step));
  if (s.nameAt + s.nameSize + s.noteSize == names_.size()) names_.resize(s.nameAt);
  keepNamed(s, name, note);
}

std::string_view History::note(std::size_t step) const {
  const Step& s = steps_[step];
  return {names_.data() + s.nameAt + s.nameSize, s.noteSize};
}

// For a step already stored only the journal offset moves. Otherwise its bytes are trimmed if they
// end the arena; storing three steps oldest first frees the third's at once and the others' when
// the count reaches 0.
void History::store(std::size_t step, std::uint64_t journalAt) {
  Step& s = steps_[step];
  if (s.stored) {
    s.runsAt = journalAt;
    return;
  }
  if (s.runsAt + s.runsSize == runs_.size()) runs_.resize(static_cast<std::size_t>(s.runsAt));
  s.runsAt = journalAt;
  s.stored = true;
  if (--inMemory_ == 0 && dropped_.empty()) runs_.clear();
}

void History::clear() {
  steps_.clear();
  dropped_.clear();
  names_.clear();
  runs_.clear();
  inMemory_ = 0;
  position_ = 0;
}

void History::dropOldest(std::size_t count) {
  discardDropped();
  count = std::min(count, steps_.size());
  if (count == 0) return;
  // What the dropped steps held in memory stays until the arena empties: dropping the oldest
  // steps happens only when the journal is rewritten, which stores every step.
  for (std::size_t i = 0; i < count; ++i) inMemory_ -= !steps_[i].stored;
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(count));
  if (inMemory_ == 0) runs_.clear();
  // The position follows its step: 5 becomes 2 when 3 steps go, and 2 becomes 0.
  position_ = position_ > count ? position_ - count : 0;
}

void History::dropFrom(std::size_t end) {
  const std::size_t position = std::min(position_, end);
  truncateAt(end);
  // Discarding at once means `takeBackLast` cannot bring these steps back.
  discardDropped();
  position_ = std::min(position, steps_.size());
}

void History::setPosition(std::size_t position) { position_ = std::min(position, steps_.size()); }

std::string_view History::name(std::size_t step) const {
  const Step& s = steps_[step];
  return {names_.data() + s.nameAt, s.nameSize};
}

std::span<const std::uint8_t> History::encodedRuns(std::size_t step) const {
  const Step& s = steps_[step];
  // `runsAt` is a journal offset here and must not index the arena; the caller gets an empty span.
  if (s.stored) return {};
  return {runs_.data() + s.runsAt, s.runsSize};
}

// The runs returned point into `encoded`, which must outlive them. Lengths are not checked against
// the data, so the input must already have passed `validateRuns`.
std::vector<ByteRun> History::decodeRuns(std::span<const std::uint8_t> encoded) {
  std::vector<ByteRun> out;
  std::size_t at = 0;
  while (at + kRunHeaderSize <= encoded.size()) {
    const std::uint32_t offset = sheet::readLe32(encoded.data() + at);
    const std::uint32_t length = sheet::readLe32(encoded.data() + at + 4);
    at += kRunHeaderSize;
    out.push_back({offset, encoded.subspan(at, length), encoded.subspan(at + length, length)});
    at += 2 * static_cast<std::size_t>(length);
  }
  return out;
}

// Steps of other kinds are passed over: with an edit at 0, another kind at 1 and position 2, the
// result is 0. The step count, never a valid index, means there is none.
std::size_t History::undoable() const {
  for (std::size_t i = position_; i > 0; --i)
    if (steps_[i - 1].kind == StepKind::Edit) return i - 1;
  return steps_.size();
}

std::size_t History::redoable() const {
  for (std::size_t i = position_; i < steps_.size(); ++i)
    if (steps_[i].kind == StepKind::Edit) return i;
  return steps_.size();
}

std::size_t History::memoryBytes() const {
  return (steps_.capacity() + dropped_.capacity()) * sizeof(Step) + names_.capacity() +
         runs_.capacity();
}

// Appends offset, length, old bytes, then new bytes, so a run of 3 bytes takes the header plus 6.
// `before` and `after` must not point into `out`, which may reallocate.
void History::encodeRun(std::vector<std::uint8_t>& out, std::uint32_t offset,
                        const std::uint8_t* before, const std::uint8_t* after,
                        std::uint32_t length) {
  const std::size_t at = out.size();
  out.resize(at + kRunHeaderSize + 2 * static_cast<std::size_t>(length));
  sheet::writeLe32(out.data() + at, offset);
  sheet::writeLe32(out.data() + at + 4, length);
  std::memcpy(out.data() + at + kRunHeaderSize, before, length);
  std::memcpy(out.data() + at + kRunHeaderSize + length, after, length);
}

// Returns the number of runs, 0 for empty input, or -1, leaving `changedBytes` untouched. With
// limit 100, offset 98 and length 3 fail because 101 exceeds it.
long long History::validateRuns(std::span<const std::uint8_t> encoded, std::uint64_t limit,
                                std::uint32_t* changedBytes) {
  std::size_t at = 0;
  long long count = 0;
  std::uint64_t changed = 0;
  while (at < encoded.size()) {
    if (encoded.size() - at < kRunHeaderSize) return -1;
    // Widened to 64 bits so that neither the sum nor the doubling below can wrap.
    const std::uint64_t offset = sheet::readLe32(encoded.data() + at);
    const std::uint64_t length = sheet::readLe32(encoded.data() + at + 4);
    at += kRunHeaderSize;
    if (length == 0 || offset + length > limit || 2 * length > encoded.size() - at) return -1;
    at += 2 * length;
    changed += length;
    ++count;
  }
  if (changedBytes != nullptr) *changedBytes = static_cast<std::uint32_t>(changed);
  return count;
}

}  // namespace document
