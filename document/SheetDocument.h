#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/History.h"
#include "document/HistoryJournal.h"
#include "document/SheetLock.h"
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
// Every change is a transaction under the sheet's lock (SheetLock): the sheet is read, the
// journal caught up with whatever another program of ours did meanwhile, the change made in the
// buffer, its record written to the journal and flushed, and only then the sheet written in
// place. A crash at any instant therefore leaves either the old sheet with a record the next open
// drops, the new sheet with its record, or a torn sheet that the record puts back as it was.
//
// `apply` runs one such cycle and records the bytes the change wrote, with their old and new
// values, by comparing the buffer before and after it in the ranges the change says it may
// write. A gesture (a press and its release, a slider drag) gathers all its cycles into one
// step: each cycle's record holds the step as it stands. Its first record is flushed; a later
// one only when it changes a byte that no flushed record of the gesture holds the old value of
// (HistoryJournal.h), so that a drag of one colour waits for the disk at its first notification
// and at its end alone. Outside a gesture each `apply` is a step of its own. When a step ends,
// its records and then the sheet are flushed to the disk; a crash before that loses at most the
// gesture's writes since the last state a record on the disk describes, or the whole gesture.
//
// Undo and redo are cycles of their own that first verify that every byte of the step still
// holds what the step left there: a byte another program changed is never overwritten, and
// bytes outside the step's runs are never written at all.
//
// Two programs on one sheet see each other's steps: each cycle reads what the other appended to
// the journal before it appends its own, so both histories hold every step in the order they
// happened, each undoable by either.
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
    // once at its end (SheetFile::flush) turns it off. The journal's records are flushed always,
    // a gesture's by its end at the latest.
    bool flushSteps = true;
    // How long a change waits for another program's lock on the sheet before SheetBusy.
    std::chrono::milliseconds lockWait = SheetLock::kDefaultWait;
  };

  SheetDocument(sheet::SheetBuffer& buffer, Options options);
  explicit SheetDocument(sheet::SheetBuffer& buffer) : SheetDocument(buffer, Options{}) {}
  ~SheetDocument();
  SheetDocument(const SheetDocument&) = delete;
  SheetDocument& operator=(const SheetDocument&) = delete;

  // Opens the sheet at `path` (refusing a file that is not one) and its journal: the history of
  // earlier sessions comes back when the sheet still holds what they left, and a sheet a crash
  // left half written is put back as it was.
  void open(const std::string& path);
  // Makes `bytes`, a whole sheet, the file at `path` and opens it with a history of its own,
  // whose first row is `firstRow` ("Made from knight.png"), as later opens show it too. The file
  // is written beside its name and renamed to it once it is whole on the disk: a failure leaves
  // what the name held, and the sheet open so far stays open. A journal from an earlier sheet of
  // that name is set aside. With Creation::New a name that holds a file is refused (FileError,
  // EEXIST), however late it was taken; with Creation::Replace a regular file there is replaced,
  // unless it is one of `keep`. Throws SheetBusy when another program holds the lock of a sheet
  // of that name.
  enum class Creation { New, Replace };
  void create(const std::string& path, std::span<const std::uint8_t> bytes,
              const std::string& firstRow, Creation creation,
              const std::vector<sheet::FileIdentity>& keep = {});
  bool isOpen() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  void beginGesture();
  // Ends the gesture: its step gets its final name, the journal and then the sheet are flushed.
  // A failing flush of the sheet throws after the step is recorded.
  void endGesture();
  // Ends the gesture without a step: the bytes it changed go back to what they held before it
  // (where they still hold what it left), and the steps it dropped come back. Another program's
  // step made since the gesture's last change keeps the gesture's step, which an undo takes back.
  void cancelGesture();
  bool inGesture() const { return gesture_; }
  // The current gesture's step name, in place of the names of its changes.
  void nameGesture(std::string name);

  // One edit cycle writing only inside `writes`. The step takes `name` unless the gesture has
  // been named. Throws SheetBusy, leaving everything as it was, when another program holds the
  // sheet's lock longer than the options' wait. True when the change wrote a byte that now holds
  // another value than before it. A step of `group` (not 0) belongs to it in the journal, and an
  // undo of the group can find it there.
  bool apply(std::string_view name, const ByteRanges& writes, const Change& change,
             GroupId group = 0);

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

  // A step that changes no byte of this sheet and stands in its history for `group`'s steps in
  // other sheets ("Apply rows 0–7 to 38 sheets"): undoing or redoing it here moves the position
  // alone, and whoever shows the history undoes the group where the steps are.
  void recordGroup(std::string_view name, GroupId group);

  // What became of a group's step in this sheet at `undoGroup`.
  enum class GroupUndo {
    Undone,
    // Another program wrote the sheet since the step, or the history restarted over such a
    // change: the sheet no longer holds what the step left.
    ChangedOutside,
    // Steps were made or undone since: the group's step is no longer the present one.
    MovedOn,
    // The group's step is the one a redo would redo.
    AlreadyUndone,
    // No step of the group is in the history.
    NotFound,
  };
  // Undoes the step of `group` when it is the present step (the one before the position) and the
  // sheet still holds what it left, as one undo; otherwise changes nothing and says why. An
  // outside change it finds becomes a row of its own, as noticeOutsideChange makes it. Throws as
  // undo does.
  GroupUndo undoGroup(GroupId group);

  // Reads the file and the journal again: another program's steps join the history, and a sheet
  // holding something else than the history says gets a "Changed outside the editor" row. True
  // when the history or the sheet changed.
  bool noticeOutsideChange();

  // Whether another program holds the sheet's lock right now.
  bool lockedElsewhere() const { return lock_.busyElsewhere(); }

  const History& history() const { return history_; }
  // The runs of a step, read from the journal when they are kept there.
  std::vector<std::uint8_t> stepRuns(std::size_t step) const;
  // Changes whenever the rows, the position or the journal's state may have changed: a window
  // redraws its list only then.
  std::uint64_t revision() const { return revision_; }
  // The rows a History panel lists: the first one, then one per step.
  std::vector<std::string> rows() const;
  // Keeps `note` with step `step` (an index of history()) for the History panel: in memory
  // only, as the journal keeps no notes, so a history read again from the journal has none.
  void noteStep(std::size_t step, std::string_view note);
  // A note for each of rows(): empty for the first row and for a step without one.
  std::vector<std::string> rowNotes() const;
  // The content hash of what the editor last wrote to or read from the sheet.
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

  // Takes the lock of the sheet `open` opens; when that fails, the sheet open before keeps its
  // own.
  void takeLock(const std::string& path, const std::string& canonical);
  // Forgets the sheet open before: its gesture and its history.
  void forgetSheet();
  // Settles the journal `open` read against the sheet whose hash is `hash` (a new one when the
  // sheet is put back from the last record): a journal that no longer describes the sheet is set
  // aside and the history starts anew, one of the first version is written anew.
  void settleJournal(std::uint64_t& hash);

  // True when the change wrote a byte that now holds another value.
  bool cycle(std::string_view name, const ByteRanges& writes, const Change& change, GroupId group);
  // Runs `change` on the buffer, returning the runs of the step so far: each byte the change may
  // write and the step's cycles changed, with its value before the first of them and after this.
  std::vector<std::uint8_t> captureChange(const ByteRanges& writes, const Change& change);
  // The step a cycle wrote into the history: from its record when the journal took one, kept in
  // memory alone when not.
  void keepStep(bool journalled, std::size_t index, const std::string& name,
                const std::vector<std::uint8_t>& runs, GroupId group);
  void capture(const ByteRanges& writes, bool before);
  std::vector<std::uint8_t> capturedRuns() const;
  // What a sheet that holds something else than the history says becomes: a row of its own, or,
  // inside a command, nothing (the command's own checks decide, as they did before the sheet
  // was read again).
  enum class Outside { Record, Keep };
  // Brings the history up to the sheet (whose hash is `hash`, in the buffer): another program's
  // records, the last record's fate, a change made outside. True when anything changed.
  bool reconcile(std::uint64_t hash, bool editing, Outside outside);
  // What became of the journal's last record, read but not yet taken, against the sheet whose
  // hash is `hash` (in the buffer): taken, dropped (its change never reached the sheet), the
  // sheet put back from it (`hash` becomes the new one), or none of these.
  enum class TailFate { None, Taken, Dropped, Repaired, Unexplained };
  TailFate settleTail(std::uint64_t& hash, bool editing);
  // Writes the buffer over the sheet; when that fails, writes `previous` back and takes the
  // journal's record back, then throws.
  void commitOrRollBack(
      const std::vector<std::pair<ByteRange, std::vector<std::uint8_t>>>& previous,
      sheet::SheetFile::Flush flush);
  void closeStep();
  // The gesture is over without its end: no step to name, nothing to flush.
  void dropGesture();
  void moveOne(bool back);
  void movePosition(std::size_t position);
  void recordOutside(std::uint64_t before, std::uint64_t hash);
  void nameStep();
  void keepJournalUnderCap();
  std::uint64_t bufferHash() const;

  sheet::SheetBuffer& buffer_;
  sheet::SheetFile file_;
  Options options_;
  std::string path_;
  std::string firstRow_;
  History history_;
  HistoryJournal journal_;
  SheetLock lock_;
  std::string lockPath_;
  std::uint64_t knownHash_ = 0;
  std::uint64_t revision_ = 0;

  bool gesture_ = false;
  bool wrote_ = false;
  std::string gestureName_;
  bool gestureNamed_ = false;
  std::vector<Captured> captured_;
  // The gesture's step once a cycle has recorded it, and the name it was recorded with.
  bool stepOpen_ = false;
  std::size_t stepIndex_ = 0;
  GroupId stepGroup_ = 0;
  std::string recordedName_;
};

// The ranges the sheet commands write.
ByteRange entryBytes(std::uint8_t index);
ByteRange rowBytes(int row);
ByteRange pixelBytes();

}  // namespace document
