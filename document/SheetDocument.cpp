#include "document/SheetDocument.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "document/ContentHash.h"
#include "sheet/Palette.h"
#include "sheet/SheetLayout.h"

namespace document {
namespace {

constexpr const char* kOutsideChange = "Changed outside the editor";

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

std::uint64_t hashOf(const sheet::SheetBuffer& buffer) {
  return contentHash(buffer.data(), static_cast<std::size_t>(std::max(buffer.bytesRead, 0)));
}

}  // namespace

ByteRange entryBytes(std::uint8_t index) {
  return {sheet::entryOffset(index), sheet::entryOffset(index) + sheet::kEntrySize};
}

ByteRange rowBytes(int row) {
  return {sheet::rowOffset(row), sheet::rowOffset(row) + sheet::kRowSize};
}

ByteRange paletteBytes() {
  return {sheet::kPaletteOffset, sheet::kPaletteOffset + sheet::kPaletteSize};
}

ByteRange pixelBytes() { return {sheet::kPixelOffset, sheet::kSheetSize}; }

SheetDocument::SheetDocument(sheet::SheetBuffer& buffer, Options options)
    : buffer_(buffer), file_(buffer), options_(std::move(options)) {
  if (options_.journalFolder.empty()) options_.journalFolder = HistoryJournal::defaultFolder();
  journal_.setCap(options_.journalCap);
}

SheetDocument::~SheetDocument() = default;

void SheetDocument::open(const std::string& path) {
  file_.readWhole(path);
  const std::uint64_t hash = hashOf(buffer_);
  gesture_ = false;
  wrote_ = false;
  captured_.clear();
  path_ = path;
  knownHash_ = hash;
  hashPending_ = false;
  ++revision_;
  const std::string canonical = canonicalPath(path);
  const sheet::FileIdentity identity = sheet::identityOf(path).value_or(sheet::FileIdentity{});
  const HistoryJournal::Opened opened =
      journal_.open(options_.journalFolder, canonical, identity, hash, history_);
  firstRow_ = opened == HistoryJournal::Opened::Restarted
                  ? "History restarted: the sheet changed outside the editor"
                  : "Opened " + fileNameOf(path);
}

void SheetDocument::beginGesture() {
  if (gesture_) return;
  gesture_ = true;
  wrote_ = false;
  gestureNamed_ = false;
  gestureName_.clear();
  captured_.clear();
}

void SheetDocument::nameGesture(std::string name) {
  gestureName_ = std::move(name);
  gestureNamed_ = true;
}

void SheetDocument::endGesture() {
  if (!gesture_) return;
  gesture_ = false;
  const bool wrote = std::exchange(wrote_, false);
  finishStep();
  if (wrote && options_.flushSteps) sheet::SheetFile::flush(path_);
}

void SheetDocument::apply(std::string_view name, const ByteRanges& writes, const Change& change) {
  if (!isOpen()) throw std::runtime_error("No sheet is open");
  const bool ownStep = !gesture_;
  beginGesture();
  try {
    file_.beginEdit(path_);
    capture(writes, true);
    try {
      change(buffer_);
    } catch (...) {
      file_.abandonEdit();
      throw;
    }
    capture(writes, false);
    // Counted as written before the commit: a commit that fails midway may still have changed
    // the file, and the end of the gesture must flush and record what it did.
    wrote_ = true;
    file_.commitEdit();
    // Hashed once the gesture ends: a drag writes many times and the step needs the last only.
    // The buffer is the document's own, so it still holds these bytes then.
    hashPending_ = true;
    if (!gestureNamed_) gestureName_ = name;
  } catch (...) {
    if (ownStep) {
      gesture_ = false;
      wrote_ = false;
      finishStep();
    }
    throw;
  }
  if (ownStep) endGesture();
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
  // Each byte is captured once per gesture, with its value before the gesture's first change.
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

void SheetDocument::settleHash() {
  if (!hashPending_) return;
  knownHash_ = hashOf(buffer_);
  hashPending_ = false;
}

void SheetDocument::finishStep() {
  settleHash();
  std::sort(captured_.begin(), captured_.end(),
            [](const Captured& a, const Captured& b) { return a.range.begin < b.range.begin; });
  std::vector<std::uint8_t> runs;
  for (const Captured& c : captured_) {
    const std::size_t size = c.before.size();
    std::size_t i = 0;
    while (i < size) {
      if (c.before[i] == c.after[i]) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < size && c.before[j] != c.after[j]) ++j;
      History::encodeRun(runs, static_cast<std::uint32_t>(c.range.begin + i), c.before.data() + i,
                         c.after.data() + i, static_cast<std::uint32_t>(j - i));
      i = j;
    }
  }
  captured_.clear();
  if (runs.empty()) return;
  history_.push(StepKind::Edit, gestureName_ + options_.nameSuffix, runs);
  ++revision_;
  journal_.appendStep(history_, history_.size() - 1, knownHash_);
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

void SheetDocument::moveOne(bool back) {
  const std::size_t step = back ? history_.undoable() : history_.redoable();
  if (step == history_.size()) return;
  const std::vector<ByteRun> runs = history_.runs(step);
  settleHash();
  file_.beginEdit(path_);
  std::size_t differing = 0;
  for (const ByteRun& run : runs) {
    const std::span<const std::uint8_t> expected = back ? run.after : run.before;
    for (std::size_t i = 0; i < expected.size(); ++i)
      differing += buffer_[run.offset + i] != expected[i];
  }
  if (differing != 0) {
    file_.abandonEdit();
    throw HistoryConflict(std::string("Cannot ") + (back ? "undo " : "redo ") +
                          std::string(history_.name(step)) +
                          ": the sheet was changed outside the editor at " +
                          std::to_string(differing) + " of its bytes");
  }
  for (const ByteRun& run : runs) {
    const std::span<const std::uint8_t> wanted = back ? run.before : run.after;
    std::memcpy(buffer_.data() + run.offset, wanted.data(), wanted.size());
  }
  // An undo is a command of its own: it ends flushed, as a gesture does.
  file_.commitEdit(options_.flushSteps ? sheet::SheetFile::Flush::Yes : sheet::SheetFile::Flush::No);
  knownHash_ = hashOf(buffer_);
  history_.setPosition(back ? step : step + 1);
  ++revision_;
}

void SheetDocument::undo() {
  if (gesture_) endGesture();
  if (!canUndo()) return;
  moveOne(true);
  journal_.appendMove(history_, knownHash_);
}

void SheetDocument::redo() {
  if (gesture_) endGesture();
  if (!canRedo()) return;
  moveOne(false);
  journal_.appendMove(history_, knownHash_);
}

void SheetDocument::moveTo(std::size_t row) {
  if (gesture_) endGesture();
  row = std::min(row, history_.size());
  const std::size_t start = history_.position();
  struct Journal {
    SheetDocument& document;
    std::size_t start;
    ~Journal() {
      if (document.history_.position() != start)
        document.journal_.appendMove(document.history_, document.knownHash_);
    }
  } journal{*this, start};
  while (history_.position() > row) {
    const std::size_t step = history_.undoable();
    if (step == history_.size() || step < row) {
      history_.setPosition(row);
      ++revision_;
      break;
    }
    moveOne(true);
  }
  while (history_.position() < row) {
    const std::size_t step = history_.redoable();
    if (step == history_.size() || step >= row) {
      history_.setPosition(row);
      ++revision_;
      break;
    }
    moveOne(false);
  }
}

bool SheetDocument::noticeOutsideChange() {
  if (!isOpen()) return false;
  settleHash();
  file_.readWhole(path_);
  const std::uint64_t hash = hashOf(buffer_);
  if (hash == knownHash_) return false;
  recordOutside(hash);
  return true;
}

void SheetDocument::recordOutside(std::uint64_t hash) {
  knownHash_ = hash;
  history_.push(StepKind::Outside, kOutsideChange, {});
  ++revision_;
  journal_.appendStep(history_, history_.size() - 1, hash);
}

std::vector<std::string> SheetDocument::rows() const {
  std::vector<std::string> rows;
  rows.reserve(history_.size() + 1);
  rows.push_back(firstRow_);
  for (std::size_t i = 0; i < history_.size(); ++i) rows.emplace_back(history_.name(i));
  return rows;
}

std::string SheetDocument::journalProblem() const {
  if (journal_.problem().empty()) return {};
  return "History is not being saved: " + journal_.problem();
}

}  // namespace document
