#include "editor/WindowHost.h"

namespace editor {

const char* modeName(EditMode mode) {
  switch (mode) {
    case EditMode::None:
      return "none";
    case EditMode::Single:
      return "single";
    case EditMode::Row:
      return "row";
  }
  return "none";
}

}  // namespace editor
