#include "document/History.h"

#include <algorithm>
#include <cstring>

#include "sheet/SheetLayout.h"

namespace document {

void History::push(StepKind kind, std::string_view name, std::span<const std::uint8_t> encoded) {
  if (position_ < steps_.size()) {
    arena_.resize(steps_[position_].nameAt);
    steps_.resize(position_);
  }
  Step step;
  step.kind = kind;
  step.nameAt = static_cast<std::uint32_t>(arena_.size());
  step.nameSize = static_cast<std::uint32_t>(name.size());
  arena_.insert(arena_.end(), name.begin(), name.end());
  step.runsAt = static_cast<std::uint32_t>(arena_.size());
  step.runsSize = static_cast<std::uint32_t>(encoded.size());
  arena_.insert(arena_.end(), encoded.begin(), encoded.end());
  const long long count = validateRuns(encoded, UINT32_MAX, &step.changedBytes);
  step.runCount = count < 0 ? 0 : static_cast<std::uint32_t>(count);
  steps_.push_back(step);
  position_ = steps_.size();
}

void History::clear() {
  steps_.clear();
  arena_.clear();
  position_ = 0;
}

void History::dropOldest(std::size_t count) {
  count = std::min(count, steps_.size());
  if (count == 0) return;
  const std::uint32_t cut =
      count < steps_.size() ? steps_[count].nameAt : static_cast<std::uint32_t>(arena_.size());
  arena_.erase(arena_.begin(), arena_.begin() + cut);
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(count));
  for (Step& step : steps_) {
    step.nameAt -= cut;
    step.runsAt -= cut;
  }
  position_ = position_ > count ? position_ - count : 0;
}

void History::setPosition(std::size_t position) { position_ = std::min(position, steps_.size()); }

std::string_view History::name(std::size_t step) const {
  const Step& s = steps_[step];
  return {reinterpret_cast<const char*>(arena_.data() + s.nameAt), s.nameSize};
}

std::span<const std::uint8_t> History::encodedRuns(std::size_t step) const {
  const Step& s = steps_[step];
  return {arena_.data() + s.runsAt, s.runsSize};
}

std::vector<ByteRun> History::runs(std::size_t step) const {
  std::vector<ByteRun> out;
  const std::span<const std::uint8_t> encoded = encodedRuns(step);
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
  return steps_.capacity() * sizeof(Step) + arena_.capacity();
}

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

long long History::validateRuns(std::span<const std::uint8_t> encoded, std::uint64_t limit,
                                std::uint32_t* changedBytes) {
  std::size_t at = 0;
  long long count = 0;
  std::uint64_t changed = 0;
  while (at < encoded.size()) {
    if (encoded.size() - at < kRunHeaderSize) return -1;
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
