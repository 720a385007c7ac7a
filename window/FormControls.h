#pragma once

// The form's controls as the layout names them: each made at its place, with its object name.

#include <QLabel>
#include <QRect>
#include <QString>

#include "window/LaidOutTexts.h"

class QFrame;
class QPushButton;
class QWidget;

namespace window {

class LevelSlider;
class PictureView;

QFrame* makePanel(QWidget* parent, const char* name, const QRect& place);
// A panel's title bar in the highlight colours.
QLabel* makeTitle(QWidget* parent, const char* name, const QString& text, const QRect& place);
PictureView* makeImage(QWidget* parent, const char* name, const QRect& place);
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& place);
// A level slider: 0 to 31, no ticks, reached by the mouse and skipped by Tab.
LevelSlider* makeSlider(QWidget* parent, const char* name, const QRect& place);
// A level number, right-aligned and opaque, its texts laid out once: a drag changes it at every
// notification.
class LevelText : public QLabel {
 public:
  using QLabel::QLabel;
  // The width the text takes, from the same layout the paint draws.
  int textWidth(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LaidOutTexts texts_;
};

LevelText* makeLevelText(QWidget* parent, const char* name, const QRect& place);

}  // namespace window
