#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace document {

// A stretch of the sheet's bytes that one step changed, with the values before and after it.
struct ByteRun {
  std::uint32_t offset = 0;
  std::span<const std::uint8_t> before;
  std::span<const std::uint8_t> after;
};

// The id shared by the steps one operation made in many sheets' histories (applying palette rows
// to a folder of sheets), so that it can be undone as one; 0 for a step of no group.
using GroupId = std::uint64_t;

enum class StepKind : std::uint8_t {
  // A change the editor made: undoable.
  Edit = 1,
  // The file changed under the editor: shown, never undone.
  Outside = 2,
};

// The steps of one sheet's history, oldest first, and the position of the sheet's state among
// them: 0 before the first step, steps().size() after the last. Undoing moves the position back,
// redoing forward; a new step past the position drops the steps after it.
//
// A step's runs live in the sheet's journal once its record is there (`stored`): the history
// keeps only their place, so a history of ten thousand steps costs a few dozen bytes a step,
// however many bytes they changed. A step the journal could not take keeps its runs in memory,
// in an arena of their own.
class History {
 public:
  // Runs as encoded: for each run, offset and length (little-endian 32-bit each), then the
  // bytes before, then the bytes after.
  static constexpr std::size_t kRunHeaderSize = 8;

  struct Step {
    std::uint64_t runsAt = 0;
    std::uint32_t nameAt = 0;
    std::uint32_t nameSize = 0;
    std::uint32_t runsSize = 0;
    std::uint32_t changedBytes = 0;
    StepKind kind = StepKind::Edit;
    bool stored = false;
    // The note's bytes follow the name's in the names' arena.
    std::uint32_t noteSize = 0;
    GroupId group = 0;
  };

  // Appends a step at the position, dropping the steps after it, and moves the position past it.
  // `encodedRuns` is in the form above and stays in memory.
  void push(StepKind kind, std::string_view name, std::span<const std::uint8_t> encodedRuns,
            GroupId group = 0);
  // The same for a step whose `runsSize` bytes of runs are in the journal at `journalAt`.
  void pushStored(StepKind kind, std::string_view name, std::uint64_t journalAt,
                  std::uint32_t runsSize, std::uint32_t changedBytes, GroupId group = 0);
  // A gesture's later write: the last step, pushed by its first write, takes its new runs and
  // keeps its group.
  void replaceLast(std::string_view name, std::span<const std::uint8_t> encodedRuns);
  void replaceLastStored(std::string_view name, std::uint64_t journalAt, std::uint32_t runsSize,
                         std::uint32_t changedBytes);
  // A gesture that came back to where it began: its step goes and the steps its first write
  // dropped come back, the position where it was.
  void takeBackLast();
  void rename(std::size_t step, std::string_view name);
  // A sentence kept with the step, in memory alone ("4 colours past the row were dropped"); a
  // rename keeps it.
  void setNote(std::size_t step, std::string_view note);
  std::string_view note(std::size_t step) const;
  // The step's runs are now in the journal at `journalAt`: the memory they took goes.
  void store(std::size_t step, std::uint64_t journalAt);
  void clear();
  // Drops the `count` oldest steps; the position moves with the steps it stands after.
  void dropOldest(std::size_t count);
  // Drops the steps from `end` on; the position stays, or comes back to the new end.
  void dropFrom(std::size_t end);

  std::size_t size() const { return steps_.size(); }
  std::size_t position() const { return position_; }
  void setPosition(std::size_t position);

  StepKind kind(std::size_t step) const { return steps_[step].kind; }
  std::string_view name(std::size_t step) const;
  bool stored(std::size_t step) const { return steps_[step].stored; }
  std::uint64_t storedAt(std::size_t step) const { return steps_[step].runsAt; }
  std::uint32_t runsSize(std::size_t step) const { return steps_[step].runsSize; }
  // The runs of a step kept in memory; empty for a stored step.
  std::span<const std::uint8_t> encodedRuns(std::size_t step) const;
  std::size_t changedBytes(std::size_t step) const { return steps_[step].changedBytes; }
  GroupId group(std::size_t step) const { return steps_[step].group; }

  // The nearest edit step before the position (the one Undo undoes) and at or after it (the one
  // Redo redoes); size() when there is none.
  std::size_t undoable() const;
  std::size_t redoable() const;

  // Bytes held on the heap for the steps.
  std::size_t memoryBytes() const;

  // Appends the encoding of one run to `out`.
  static void encodeRun(std::vector<std::uint8_t>& out, std::uint32_t offset,
                        const std::uint8_t* before, const std::uint8_t* after,
                        std::uint32_t length);
  // The runs of an encoding that validateRuns accepted, as views into it.
  static std::vector<ByteRun> decodeRuns(std::span<const std::uint8_t> encoded);
  // Checks that `encoded` is a well-formed list of runs inside a file of `limit` bytes; returns
  // the run count, or -1 when it is not.
  static long long validateRuns(std::span<const std::uint8_t> encoded, std::uint64_t limit,
                                std::uint32_t* changedBytes);

 private:
  // Moves the steps from `end` on to `dropped_`, for takeBackLast.
  void truncateAt(std::size_t end);
  // Lets go of the steps truncateAt kept.
  void discardDropped();
  std::uint32_t keepName(std::string_view name);
  // Gives `s` the name `name` and the note `note`, the note's bytes right after the name's.
  void keepNamed(Step& s, std::string_view name, std::string_view note);
  // Appends a step of `kind` named `name` at the position, its runs still to be said.
  Step& pushNamed(StepKind kind, std::string_view name);
  // Puts `name` in place of the last step's, reusing its place when it is the arena's last.
  void renameLast(std::string_view name);

  std::vector<Step> steps_;
  // The steps the last push dropped, and the position before it.
  std::vector<Step> dropped_;
  std::size_t positionBeforePush_ = 0;
  std::vector<char> names_;
  std::vector<std::uint8_t> runs_;
  // Steps whose runs are in `runs_`; when none is, the arena is emptied.
  std::size_t inMemory_ = 0;
  std::size_t position_ = 0;
};

}  // namespace document
