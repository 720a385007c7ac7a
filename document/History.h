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
// Each step is kept in one arena as its encoded runs (the same bytes the journal stores), so a
// history of many small steps costs a few dozen bytes a step and no allocation of its own.
class History {
 public:
  // Runs as encoded: for each run, offset and length (little-endian 32-bit each), then the
  // bytes before, then the bytes after.
  static constexpr std::size_t kRunHeaderSize = 8;

  struct Step {
    StepKind kind = StepKind::Edit;
    std::uint32_t nameAt = 0;
    std::uint32_t nameSize = 0;
    std::uint32_t runsAt = 0;
    std::uint32_t runsSize = 0;
    std::uint32_t runCount = 0;
    std::uint32_t changedBytes = 0;
  };

  // Appends a step at the position, dropping the steps after it, and moves the position past it.
  // `encodedRuns` is in the form above.
  void push(StepKind kind, std::string_view name, std::span<const std::uint8_t> encodedRuns);
  void clear();
  // Drops the `count` oldest steps; the position moves with the steps it stands after.
  void dropOldest(std::size_t count);

  std::size_t size() const { return steps_.size(); }
  std::size_t position() const { return position_; }
  void setPosition(std::size_t position);

  StepKind kind(std::size_t step) const { return steps_[step].kind; }
  std::string_view name(std::size_t step) const;
  std::span<const std::uint8_t> encodedRuns(std::size_t step) const;
  std::vector<ByteRun> runs(std::size_t step) const;
  std::size_t changedBytes(std::size_t step) const { return steps_[step].changedBytes; }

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
  // Checks that `encoded` is a well-formed list of runs inside a file of `limit` bytes; returns
  // the run count, or -1 when it is not.
  static long long validateRuns(std::span<const std::uint8_t> encoded, std::uint64_t limit,
                                std::uint32_t* changedBytes);

 private:
  std::vector<Step> steps_;
  std::vector<std::uint8_t> arena_;
  std::size_t position_ = 0;
};

}  // namespace document
