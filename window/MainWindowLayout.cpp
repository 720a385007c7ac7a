// Where the window and its docks go: the default layout on the screen's free area, and the layout
// of the last run, kept in the user's settings.

#include <QAction>
#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QToolBar>
#include <optional>

#include "window/HistoryDock.h"
#include "window/MainWindow.h"
#include "window/RampDock.h"
#include "window/SheetForm.h"
#include "window/SheetsDock.h"
#include "window/TeamsDock.h"
#include "window/VariantsDock.h"
#include "window/ZoomDock.h"

namespace window {
namespace {

// The same file as the recent sheets'.
const QString kSettingsName = QStringLiteral("palette-editor");
const QString kGeometryKey = QStringLiteral("layout/geometry");
const QString kStateKey = QStringLiteral("layout/state");
// Bumped when the docks change so much that an old saved state would misplace them.
constexpr int kLayoutVersion = 1;

// The History dock's share of the right-hand column, below the Zoom dock.
constexpr int kZoomShare = 7;
constexpr int kHistoryShare = 3;

// What QWidget::saveGeometry keeps of a window, in the format it has written since Qt 5.12.
constexpr quint32 kGeometryMagic = 0x1D9D0CB;
constexpr quint16 kGeometryFormat = 3;

struct SavedGeometry {
  QRect frame;   // with the window manager's frame
  QRect normal;  // the window's own area, as it is when neither maximized nor full screen
  bool maximized = false;
  bool fullScreen = false;
  QRect area;  // the window's own area as it was
};

std::optional<SavedGeometry> readGeometry(const QByteArray& bytes) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_4_0);
  quint32 magic = 0;
  quint16 major = 0;
  quint16 minor = 0;
  qint32 screenNumber = 0;
  quint8 maximized = 0;
  quint8 fullScreen = 0;
  qint32 screenWidth = 0;
  SavedGeometry saved;
  in >> magic >> major >> minor >> saved.frame >> saved.normal >> screenNumber >> maximized >>
      fullScreen >> screenWidth >> saved.area;
  if (in.status() != QDataStream::Ok || magic != kGeometryMagic || major != kGeometryFormat)
    return std::nullopt;
  saved.maximized = maximized != 0;
  saved.fullScreen = fullScreen != 0;
  return saved;
}

}  // namespace

QRect MainWindow::availableArea() const {
  const QScreen* place = screen();
  if (place == nullptr) place = QGuiApplication::primaryScreen();
  return place == nullptr ? QRect() : place->availableGeometry();
}

void MainWindow::rememberLayout() { layoutRemembered_ = true; }

void MainWindow::resetLayout() {
  const QRect room = availableArea();
  if (room.isValid()) {
    // The window's frame, where a window manager draws one, comes out of the room.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    setGeometry(room.marginsRemoved(frame));
  }
  form_->resetPlaces();
  toolBar_->show();
  addToolBar(Qt::TopToolBarArea, toolBar_);

  for (QDockWidget* dock :
       {static_cast<QDockWidget*>(zoomDock_), static_cast<QDockWidget*>(historyDock_),
        static_cast<QDockWidget*>(variantsDock_), static_cast<QDockWidget*>(teamsDock_),
        static_cast<QDockWidget*>(rampDock_)}) {
    // Asked of a docked dock, setFloating lays it out again all the same.
    if (dock->isFloating()) dock->setFloating(false);
    removeDockWidget(dock);
  }
  addDockWidget(Qt::RightDockWidgetArea, zoomDock_);
  splitDockWidget(zoomDock_, historyDock_, Qt::Vertical);
  tabifyDockWidget(historyDock_, variantsDock_);
  tabifyDockWidget(variantsDock_, teamsDock_);
  tabifyDockWidget(teamsDock_, rampDock_);
  // The Zoom dock at first, the others when asked for, each at its place below it.
  zoomDock_->show();
  historyDock_->hide();
  variantsDock_->hide();
  teamsDock_->hide();
  rampDock_->hide();
  // The folder's sheets at the left of the form, when asked for.
  if (sheetsDock_->isFloating()) sheetsDock_->setFloating(false);
  removeDockWidget(sheetsDock_);
  addDockWidget(Qt::LeftDockWidgetArea, sheetsDock_);
  sheetsDock_->hide();

  // The form keeps its whole width, and room for its vertical scroll bar, where the window has
  // it; the Zoom dock takes what is left beyond the separator between them.
  const int formWidth =
      form_->sizeHint().width() + formArea_->verticalScrollBar()->sizeHint().width();
  const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  const int free = std::max(width() - formWidth - separator, zoomDock_->minimumSizeHint().width());
  resizeDocks({zoomDock_}, {free}, Qt::Horizontal);
  const int column = height();
  resizeDocks({zoomDock_, historyDock_},
              {column * kZoomShare / (kZoomShare + kHistoryShare),
               column * kHistoryShare / (kZoomShare + kHistoryShare)},
              Qt::Vertical);
  for (const char* id : {"Spritesheet1", "Palette9", "Zoom1"})
    actions_->action(id)->setChecked(true);
  for (const char* id : {"History1", "Variants1", "Teams1", "Ramp1", "Sheets1"})
    actions_->action(id)->setChecked(false);
}

bool MainWindow::restoreSavedLayout() {
  QSettings settings(kSettingsName, kSettingsName);
  const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
  const QByteArray state = settings.value(kStateKey).toByteArray();
  const std::optional<SavedGeometry> saved = readGeometry(geometry);
  if (!saved || state.isEmpty()) return false;
  // A layout saved on a larger screen, or one no longer attached, would put the window where it
  // cannot be reached whole. A maximized window fills any screen: its normal area must fit.
  const bool filling = saved->maximized || saved->fullScreen;
  const QRect room = availableArea();
  if (room.isValid() && !room.contains(filling ? saved->normal : saved->frame)) return false;
  if (!restoreState(state, kLayoutVersion)) return false;
  // Not restoreGeometry for a window of its own size: not knowing the frame yet, it guesses one
  // and moves a window that fills the free area down by a title bar, off the screen's bottom.
  if (filling)
    restoreGeometry(geometry);
  else
    setGeometry(saved->area);
  return true;
}

}  // namespace window

namespace window {

void MainWindow::saveLayout() {
  QSettings settings(kSettingsName, kSettingsName);
  settings.setValue(kGeometryKey, saveGeometry());
  settings.setValue(kStateKey, saveState(kLayoutVersion));
}

}  // namespace window
