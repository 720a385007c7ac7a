// The least a Qt Widgets program of this kind does: a main window that, once first activated,
// asks for a file in Qt's own file dialog, as the editor does. scripts/bench starts it beside the
// editor (both with StartProbe.cpp) and compares their start-up and memory.

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>

namespace {

class BareWindow : public QMainWindow {
 public:
  BareWindow() { setCentralWidget(new QLabel(QStringLiteral("A bare window"), this)); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && !asked_) {
      asked_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            QFileDialog dialog(this, QStringLiteral("Open"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.exec();
          },
          Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
  }

 private:
  bool asked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BareWindow window;
  window.show();
  window.activateWindow();
  return QApplication::exec();
}
