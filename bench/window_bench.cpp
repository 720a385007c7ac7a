// What the user's drags cost on the real window: each notification is a whole edit of the file,
// a Refresh, the grid redraw, the sheet picture reload and the repaint that follows.

#include <benchmark/benchmark.h>
#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/BenchSupport.h"
#include <QElapsedTimer>

#include "window/TForm1.h"

namespace {

// The window shown with a sheet open, as after the user answered the start-up dialog.
class OpenWindow {
 public:
  OpenWindow() : path_(bench::writeSampleSheet(folder_.path(), "bench.bmp")) {
    form_.setOpenFileChooser([this](const std::string&) {
      ++asked_;
      return std::optional(path_);
    });
    form_.show();
    // The first activation asks for a sheet. Offscreen it may come late, in the middle of a
    // measured gesture, and opening the sheet then would end the gesture: bring it now, and
    // wait for its request.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&form_, &activate);
    for (QElapsedTimer waited; asked_ == 0 && !waited.hasExpired(5000);) settle();
    if (asked_ == 0) form_.editor().Open1Click();
    if (form_.editor().currentPath() != path_) throw std::runtime_error("the sheet did not open");
    settle();
  }

  TForm1& form() { return form_; }

  // Handles every pending event, the paint events the change caused among them.
  static void settle() { QCoreApplication::processEvents(); }

 private:
  bench::TempFolder folder_;
  std::string path_;
  int asked_ = 0;
  TForm1 form_;
};

// One notification of a drag: the gesture is open, as between a press on the thumb and its
// release, so the notification writes and redraws but leaves the flush to the release.
void BM_SliderNotification(benchmark::State& state) {
  OpenWindow window;
  int level = 0;
  for (auto _ : state) {
    level = (level + 1) % 32;
    window.form().editor().SliderGestureBegan();
    window.form().editor().TrackBar2Change(level);
    OpenWindow::settle();
  }
  window.form().editor().SliderGestureEnded();
}
BENCHMARK(BM_SliderNotification);

// Alternates between two picker points whose red, green and blue levels all differ, so each move
// runs three slider changes.
void BM_PickerDragMove(benchmark::State& state) {
  OpenWindow window;
  editor::PaletteEditor& editor = window.form().editor();
  editor.Image3MouseDown(0, 40);
  OpenWindow::settle();
  const int points[2][2] = {{70, 150}, {150, 40}};
  int i = 0;
  for (auto _ : state) {
    editor.Image3MouseMove(points[i][0], points[i][1]);
    OpenWindow::settle();
    i ^= 1;
  }
  editor.Image3MouseUp(points[i][0], points[i][1]);
}
BENCHMARK(BM_PickerDragMove);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // The editors opened here keep their histories in a folder of the run's own.
  bench::TempFolder state;
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  // And the window's settings (its recent sheets) in one too.
  bench::TempFolder settings;
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
