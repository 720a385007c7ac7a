#include "window/FormControls.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtMath>

#include "window/LevelSlider.h"
#include "window/PictureView.h"

namespace window {

QFrame* makePanel(QWidget* parent, const char* name, const QRect& place) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  // Set, not inherited: the workspace underneath has a darker role of its own.
  panel->setBackgroundRole(QPalette::Window);
  panel->setAutoFillBackground(true);
  panel->setGeometry(place);
  return panel;
}

QLabel* makeTitle(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* title = new QLabel(text, parent);
  title->setObjectName(name);
  title->setAlignment(Qt::AlignCenter);
  title->setAutoFillBackground(true);
  title->setBackgroundRole(QPalette::Highlight);
  title->setForegroundRole(QPalette::HighlightedText);
  title->setGeometry(place);
  return title;
}

PictureView* makeImage(QWidget* parent, const char* name, const QRect& place) {
  auto* image = new PictureView(parent);
  image->setObjectName(name);
  image->setGeometry(place);
  return image;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QRect& place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

LevelSlider* makeSlider(QWidget* parent, const char* name, const QRect& place) {
  auto* slider = new LevelSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(0, 31);
  slider->setValue(0);
  slider->setSingleStep(1);
  slider->setPageStep(2);
  slider->setTickPosition(QSlider::NoTicks);
  slider->setFocusPolicy(Qt::ClickFocus);  // reached by the mouse, skipped by Tab
  slider->setGeometry(place);
  return slider;
}

int LevelText::textWidth(const QString& text) {
  return qCeil(texts_.get(text, font()).size().width());
}

void LevelText::paintEvent(QPaintEvent*) {
  // The background is filled by the widget itself (autoFillBackground); the text sits at the top
  // right, as the label's alignment says.
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QStaticText& laid = texts_.get(text(), font());
  painter.drawStaticText(QPointF(width() - laid.size().width(), 0), laid);
}

LevelText* makeLevelText(QWidget* parent, const char* name, const QRect& place) {
  auto* label = new LevelText(QStringLiteral("0"), parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // Filling its own background makes the label opaque, so a new level repaints the label alone
  // instead of the panel's frame and background behind it as well.
  label->setAutoFillBackground(true);
  label->setGeometry(place);
  return label;
}

}  // namespace window
