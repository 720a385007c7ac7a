#include "document/Gesture.h"

#include <utility>

namespace document {

Gesture::Gesture(SheetDocument& document) : document_(document) { document_.beginGesture(); }

Gesture::~Gesture() {
  if (!open_) return;
  // Nothing may leave a destructor: a cancel that cannot write leaves the gesture's step, which
  // an undo takes back.
  try {
    cancel();
  } catch (...) {
  }
}

void Gesture::apply(std::string_view name, const ByteRanges& writes,
                    const SheetDocument::Change& change) {
  document_.apply(name, writes, change);
}

void Gesture::name(std::string name) { document_.nameGesture(std::move(name)); }

void Gesture::commit() {
  if (!std::exchange(open_, false)) return;
  document_.endGesture();
}

void Gesture::cancel() {
  if (!std::exchange(open_, false)) return;
  document_.cancelGesture();
}

}  // namespace document
