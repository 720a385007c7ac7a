#include "window/LevelSlider.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace window {

void LevelSlider::letGo() {
  // The release clears the pressed part and lets go of a dragged thumb; a slider that is not
  // pressed ignores it.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), mapToGlobal(QPointF()), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(this, &release);
  // A press that raised the error inside its own handler starts repeating only after the handler
  // returns, when no release can reach it any more.
  setRepeatAction(SliderNoAction);
}

}  // namespace window
