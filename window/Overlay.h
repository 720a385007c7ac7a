#pragma once

#include <QWidget>
#include <functional>

class QPainter;
class QPaintEvent;

namespace window {

// A transparent layer over a control: it draws marks on top of the control's picture without
// touching it (the editor reads some pictures back), covers the control whole as it resizes, and
// lets every mouse event through to it. Repainting the control repaints the marks over it.
class Overlay : public QWidget {
  Q_OBJECT

 public:
  // Draws the marks inside `part`, in the control's coordinates.
  using Painter = std::function<void(QPainter& painter, const QRect& part)>;

  Overlay(QWidget* under, Painter paint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Painter paint_;
};

}  // namespace window
