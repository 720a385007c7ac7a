#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/History.h"
#include "document/HistoryJournal.h"
#include "sheet/SheetFile.h"

namespace document {

using sheet::ByteRange;
using sheet::ByteRanges;

// An undo or redo refused because the bytes it would restore were changed by another program.
class HistoryConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The open sheet and its history: the one road by which every change reaches the file.
//
// `apply` runs one edit cycle (begin with the sheet check, the change, commit in place) and
// records the bytes the change wrote, with their old and new values, by comparing the buffer
// before and after it in the ranges the change says it may write. A gesture (a press and its
// release, a slider drag) gathers all its edit cycles into one step; outside a gesture each
// `apply` is a step of its own. When a step ends, the sheet is flushed to the disk and the step
// is appended to the journal.
//
// Undo and redo are edit cycles of their own that first verify that every byte of the step still
// holds what the step left there: a byte another program changed is never overwritten, and
// bytes outside the step's runs are never written at all.
//
// The buffer handed to the document is its own for as long as the document lives: the end of a
// gesture hashes what its last edit cycle left there.
class SheetDocument {
 public:
  using Change = std::function<void(sheet::SheetBuffer&)>;

  struct Options {
    // Where the journals are kept; HistoryJournal::defaultFolder() when empty.
    std::string journalFolder;
    std::uint64_t journalCap = HistoryJournal::kDefaultCap;
    // Added to every step name this document records, e.g. " (palette-tool)".
    std::string nameSuffix;
    // Whether the end of each step flushes the sheet to the disk. A batch of steps that flushes
    // once at its end (SheetFile::flush) turns it off.
    bool flushSteps = true;
  };

  SheetDocument(sheet::SheetBuffer& buffer, Options options);
  explicit SheetDocument(sheet::SheetBuffer& buffer) : SheetDocument(buffer, Options{}) {}
  ~SheetDocument();
  SheetDocument(const SheetDocument&) = delete;
  SheetDocument& operator=(const SheetDocument&) = delete;

  // Opens the sheet at `path` (refusing a file that is not one) and its journal: the history of
  // earlier sessions comes back when the sheet still holds what they left.
  void open(const std::string& path);
  bool isOpen() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  void beginGesture();
  // Ends the gesture: a gesture that wrote something becomes one step, the sheet is flushed and
  // the step journalled. A failing flush throws after the step is recorded.
  void endGesture();
  bool inGesture() const { return gesture_; }
  // The current gesture's step name, in place of the names of its changes.
  void nameGesture(std::string name);

  // One edit cycle writing only inside `writes`. The step takes `name` unless the gesture has
  // been named.
  void apply(std::string_view name, const ByteRanges& writes, const Change& change);

  bool canUndo() const;
  bool canRedo() const;
  // "Undo Copy row 3 to row 5", or "Undo" when there is nothing to undo.
  std::string undoText() const;
  std::string redoText() const;
  // Each throws HistoryConflict when the sheet was changed outside the editor at the step's
  // bytes; the file and the history then stay as they were.
  void undo();
  void redo();
  // Moves to the state after `row` steps (0: as opened).
  void moveTo(std::size_t row);

  // Reads the file again and, when it holds something other than what the editor last left
  // there, records a "Changed outside the editor" row. True when it did.
  bool noticeOutsideChange();

  const History& history() const { return history_; }
  // Changes whenever the rows, the position or the journal's state may have changed: a window
  // redraws its list only then.
  std::uint64_t revision() const { return revision_; }
  // The rows a History panel lists: the first one, then one per step.
  std::vector<std::string> rows() const;
  // The content hash of what the editor last wrote to or read from the sheet, as of the end of
  // the last gesture.
  std::uint64_t knownHash() const { return knownHash_; }
  // Empty while the history is being saved; otherwise "History is not being saved: <reason>".
  std::string journalProblem() const;
  const HistoryJournal& journal() const { return journal_; }

 private:
  struct Captured {
    ByteRange range;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
  };

  void capture(const ByteRanges& writes, bool before);
  void finishStep();
  void moveOne(bool back);
  void recordOutside(std::uint64_t hash);
  // Hashes what the last commit wrote, if that is still to be done.
  void settleHash();

  sheet::SheetBuffer& buffer_;
  sheet::SheetFile file_;
  Options options_;
  std::string path_;
  std::string firstRow_;
  History history_;
  HistoryJournal journal_;
  std::uint64_t knownHash_ = 0;
  bool hashPending_ = false;
  std::uint64_t revision_ = 0;

  bool gesture_ = false;
  bool wrote_ = false;
  std::string gestureName_;
  bool gestureNamed_ = false;
  std::vector<Captured> captured_;
};

// The ranges the sheet commands write.
ByteRange entryBytes(std::uint8_t index);
ByteRange rowBytes(int row);
ByteRange paletteBytes();
ByteRange pixelBytes();

}  // namespace document
