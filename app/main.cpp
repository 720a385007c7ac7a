#include <QApplication>
#include <csignal>

#include "window/TForm1.h"

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write would kill the program without a word; ignored,
  // the write fails with EFBIG and the error box says "File too large".
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("palette-editor"));
  QApplication::setApplicationVersion(QStringLiteral(PALETTE_EDITOR_VERSION));

  // The window asks for a sheet when it is first activated; closing it ends the event loop.
  TForm1 Form1;
  Form1.show();
  // Ask for the focus: without a window manager nothing else activates the window, and the
  // start-up request waits for its first activation.
  Form1.activateWindow();
  return QApplication::exec();
}
