#include "window/LaidOutTexts.h"

#include <QTransform>

namespace window {

const QStaticText& LaidOutTexts::get(const QString& text, const QFont& font) {
  if (texts_.size() > kMostTexts || font != font_) {
    texts_.clear();
    font_ = font;
  }
  auto found = texts_.find(text);
  if (found == texts_.end()) {
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), font);
    found = texts_.insert(text, laid);
  }
  return *found;
}

}  // namespace window
