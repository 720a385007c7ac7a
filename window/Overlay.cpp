#include "window/Overlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <utility>

namespace window {

Overlay::Overlay(QWidget* under, Painter paint) : QWidget(under), paint_(std::move(paint)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(under->rect());
  under->installEventFilter(this);
}

void Overlay::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  paint_(painter, event->rect());
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

}  // namespace window
