#pragma once

#include <QSlider>

namespace window {

// A level slider that can be let go of from outside: an error box swallows the release of the
// press that caused the error, and a press on the groove would otherwise go on repeating its step.
class LevelSlider : public QSlider {
  Q_OBJECT

 public:
  using QSlider::QSlider;

  // Ends a press as the mouse button's release would, and stops the step it repeats.
  void letGo();
};

}  // namespace window
