#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

namespace window {

// Texts laid out once and drawn many times. A label shapes its text anew at every paint, and
// the texts a drag repaints at each of its steps (the level numbers, the Ramp plots' axes) are
// few: each is laid out once for the font it is drawn in.
class LaidOutTexts {
 public:
  // `text` laid out in `font`. Another font, or more texts than a few rows of levels and axes
  // hold, starts the texts anew.
  const QStaticText& get(const QString& text, const QFont& font);

 private:
  static constexpr qsizetype kMostTexts = 64;

  QHash<QString, QStaticText> texts_;
  QFont font_;
};

}  // namespace window
