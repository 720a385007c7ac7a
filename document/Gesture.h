#pragma once

#include <string>
#include <string_view>

#include "document/SheetDocument.h"

namespace document {

// One press, drag and release of the user's as one step of the history, begun when it is made.
// Each change it makes (`SheetDocument::apply`, or `apply` here) is written at once, as every
// change is; `commit` makes them one step under the gesture's name, `cancel` writes back the
// bytes they changed and leaves no step, the redo steps as they were. A gesture destroyed before
// either is cancelled: no way out of a gesture leaves half of it in the sheet, or a step nobody
// named.
class Gesture {
 public:
  explicit Gesture(SheetDocument& document);
  ~Gesture();
  Gesture(const Gesture&) = delete;
  Gesture& operator=(const Gesture&) = delete;

  void apply(std::string_view name, const ByteRanges& writes, const SheetDocument::Change& change);
  // The step's name, in place of the names of its changes.
  void name(std::string name);
  // The step ends, flushed to the disk. A failing flush throws after the step is recorded.
  void commit();
  // Takes the gesture's writes back. Throws as a change does (the sheet being changed by another
  // program, a failed write); the gesture is over either way.
  void cancel();
  bool open() const { return open_; }

 private:
  SheetDocument& document_;
  bool open_ = true;
};

}  // namespace document
