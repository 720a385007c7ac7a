#pragma once

// The form's controls as the layout names them: each made at its place, with its object name.

#include <QHash>
#include <QLabel>
#include <QRect>
#include <QStaticText>
#include <QString>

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
// A level number, right-aligned and opaque. A drag changes it at every notification, and a label
// lays out and shapes its text anew at each paint; the 32 levels' texts are laid out once here.
class LevelText : public QLabel {
 public:
  using QLabel::QLabel;
  // The width the text takes, from the same layout the paint draws.
  int textWidth(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QStaticText& laidOut(const QString& text);

  QHash<QString, QStaticText> texts_;
};

LevelText* makeLevelText(QWidget* parent, const char* name, const QRect& place);

}  // namespace window
