// Linked into a program beside its own main, this reports what a user waits for and what the
// program holds, and ends it, so that scripts/bench can compare the editor with a bare Qt window
// started the same way. PALETTE_START_PROBE chooses what:
//   startup  prints "shown" when the first file dialog is shown, and ends the program there;
//   memory   once the program has settled, shows every dock, lets them draw, prints
//            "rss <kB>" from /proc/self/status and ends the program.
// Without the variable the program runs as it would.

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileDialog>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Long enough for the window's first activation and its start file to open.
constexpr int kSettleMs = 1500;
constexpr int kDrawMs = 500;

class DialogWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QFileDialog*>(watched) != nullptr) {
      std::puts("shown");
      std::fflush(stdout);
      // What comes after the dialog is not start-up: no clean-up is waited for.
      std::_Exit(0);
    }
    return false;
  }
};

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void measureMemory() {
  QTimer::singleShot(kSettleMs, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QDockWidget* dock : top->findChildren<QDockWidget*>()) dock->show();
    QTimer::singleShot(kDrawMs, [] {
      std::printf("rss %ld\n", residentKilobytes());
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
}

void installProbe() {
  const char* mode = std::getenv("PALETTE_START_PROBE");
  if (mode == nullptr) return;
  if (std::strcmp(mode, "startup") == 0)
    qApp->installEventFilter(new DialogWatch(qApp));
  else if (std::strcmp(mode, "memory") == 0)
    measureMemory();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
