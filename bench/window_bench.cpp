// What the user's drags cost on the real window: each notification is a whole edit of the file,
// the palette read back, the grid redraw, the sheet picture reload and the repaint that follows.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/WindowBenchSupport.h"
#include "window/HistoryDock.h"
#include "window/MainWindow.h"
#include "window/VariantsDock.h"
#include "window/ZoomDock.h"

namespace {

using bench::OpenWindow;

// Room for the form and the docks beside it, larger than the offscreen screen.
constexpr QSize kLargeWindow(1500, 1000);
constexpr QSize kWindowForEveryDock(1900, 1100);

// One notification of a drag (see measureSliderNotifications).
void BM_SliderNotification(benchmark::State& state) {
  OpenWindow window;
  bench::measureSliderNotifications(state, window);
}
BENCHMARK(BM_SliderNotification);

// The same notification with Windows > Variants shown: the eight whole-sheet thumbnails at 1:2
// follow every edit, patched where the edited entry shows.
void BM_SliderNotificationWithVariants(benchmark::State& state) {
  OpenWindow window;
  window.form().resize(kLargeWindow);
  window.form().findChild<QAction*>("Variants1")->trigger();
  if (!bench::fitVariants(window.form())) {
    state.SkipWithError("the variants panel does not show the whole sheet at 1:2");
    return;
  }
  bench::measureSliderNotifications(state, window);
}
BENCHMARK(BM_SliderNotificationWithVariants);

// The same notification with every dock shown beside the form and none behind another: the Zoom
// dock at 4x with the History dock below it, the variants at 1:2 to their right.
void BM_SliderNotificationAllPanels(benchmark::State& state) {
  OpenWindow window;
  window::MainWindow& shown = window.form();
  shown.resize(kWindowForEveryDock);
  for (const char* id : {"History1", "Variants1"}) shown.findChild<QAction*>(id)->trigger();
  // By default History and Variants share a place, in tabs.
  shown.splitDockWidget(shown.zoomDock(), shown.variantsDock(), Qt::Horizontal);
  if (!bench::fitVariants(shown)) {
    state.SkipWithError("the variants panel does not show the whole sheet at 1:2");
    return;
  }
  for (QDockWidget* dock : std::initializer_list<QDockWidget*>{
           shown.historyDock(), shown.zoomDock(), shown.variantsDock()}) {
    if (!dock->isVisible() || dock->visibleRegion().isEmpty() ||
        dock->geometry().intersects(shown.centralWidget()->geometry())) {
      state.SkipWithError("a dock is hidden or lies over the form");
      return;
    }
  }
  bench::measureSliderNotifications(state, window);
}
BENCHMARK(BM_SliderNotificationAllPanels);

// Alternates between two picker points whose red, green and blue levels all differ, so each move
// runs three slider changes.
void BM_PickerDragMove(benchmark::State& state) {
  OpenWindow window;
  editor::PaletteEditor& editor = window.form().editor();
  editor.pickerPress(0, 40);
  OpenWindow::settle();
  const int points[2][2] = {{70, 150}, {150, 40}};
  int i = 0;
  for (auto _ : state) {
    editor.pickerDrag(points[i][0], points[i][1]);
    OpenWindow::settle();
    i ^= 1;
  }
  editor.pickerRelease(points[i][0], points[i][1]);
}
BENCHMARK(BM_PickerDragMove);

// One notification of the hue slider in the middle of a drag over a whole palette row: the 16
// entries recoloured from the colours the drag began with, the edit cycle, the palette read back,
// the grid redraw, the sheet reload and the paint events that follow. Every step is a new angle.
void BM_HueShiftRowNotification(benchmark::State& state) {
  OpenWindow window;
  editor::PaletteEditor& editor = window.form().editor();
  // The first activation's start-up request opens the sheet once more, from the event loop, and
  // selects entry 0 alone; the row is selected after it.
  OpenWindow::settle();
  editor.selectRow();
  OpenWindow::settle();
  if (editor.selection().size() != 16) throw std::runtime_error("the row was not selected");
  editor.beginRangeDrag(editor::RangeSlider::Hue);
  int degrees = 0;
  for (auto _ : state) {
    degrees = degrees % 180 + 1;
    editor.setRangeLevel(editor::RangeSlider::Hue, degrees);
    OpenWindow::settle();
  }
  editor.endRangeDrag(editor::RangeSlider::Hue);
}
BENCHMARK(BM_HueShiftRowNotification);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // The editors opened here keep their histories, their settings (the recent sheets) and the file
  // dialog's state in a home of the run's own.
  bench::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / ".local" / "state").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.path() / ".cache").c_str(), 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
