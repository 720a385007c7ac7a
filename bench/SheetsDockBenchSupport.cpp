#include "bench/SheetsDockBenchSupport.h"

#include <malloc.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QTimer>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/SheetLayout.h"

namespace bench {
namespace {

constexpr int kSheetsPerFolder = 50;
constexpr QSize kWindow(1500, 1000);
constexpr int kDockWidth = 720;
constexpr int kLongestWaitMs = 20000;

std::vector<std::uint8_t> sheetBytes(int k) {
  using namespace sheet;
  std::vector<std::uint8_t> bytes(kSheetSize);
  writeSheetHeader(bytes.data());
  const auto salt = static_cast<std::size_t>(k);
  for (std::size_t i = kPaletteOffset; i < kPixelOffset; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 37 + salt * 11);
  for (std::size_t i = kPixelOffset; i < kSheetSize; ++i)
    bytes[i] = static_cast<std::uint8_t>((i / kRowStride) ^ i ^ salt);
  return bytes;
}

}  // namespace

void writeSheetsFolder(const std::filesystem::path& folder) {
  for (int k = 0; k < kFolderSheets; ++k) {
    const std::filesystem::path unit = folder / ("unit" + std::to_string(k / kSheetsPerFolder));
    std::filesystem::create_directories(unit);
    const std::vector<std::uint8_t> bytes = sheetBytes(k);
    std::ofstream out(unit / ("sheet" + std::to_string(1000 + k) + ".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write the folder of sheets");
  }
}

double residentBytes() {
  // The watchers and items the dock let go of at the last opening are deleted, and glibc's
  // arenas give back their free pages.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ::malloc_trim(0);
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').front().toDouble() * 1024;
  return 0;
}

void emptyThumbnailCache() { QDir(window::SheetsDock::cacheFolder()).removeRecursively(); }

DockWindow::DockWindow(const std::filesystem::path& folder) {
  form().setFolderChooser([folder] { return std::optional(folder.string()); });
  form().resize(kWindow);
  form().findChild<QAction*>("Sheets1")->trigger();
  OpenWindow::settle();
  form().resizeDocks({&dock()}, {kDockWidth}, Qt::Horizontal);
  OpenWindow::settle();
}

bool DockWindow::placed() { return dock().isVisible() && dock().width() >= kDockWidth * 3 / 4; }

double DockWindow::openUntilViewShown() {
  QEventLoop loop;
  bool shown = false;
  const QMetaObject::Connection painting =
      QObject::connect(&dock(), &window::SheetsDock::listPainting, &loop, [&] {
        if (!shown && dock().viewComplete()) {
          shown = true;
          loop.quit();
        }
      });
  QTimer::singleShot(kLongestWaitMs, &loop, &QEventLoop::quit);
  QElapsedTimer clock;
  clock.start();
  form().findChild<QAction*>("Openfolder1")->trigger();
  if (!shown) loop.exec();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  QObject::disconnect(painting);
  if (!shown) throw std::runtime_error("the Sheets dock never showed the sheets in view");
  return ms;
}

double DockWindow::finish() {
  QElapsedTimer waited;
  waited.start();
  while (dock().busy() || dock().entries().size() < static_cast<std::size_t>(kFolderSheets)) {
    if (waited.hasExpired(kLongestWaitMs))
      throw std::runtime_error("the Sheets dock never finished its thumbnails");
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  OpenWindow::settle();
  return static_cast<double>(waited.nsecsElapsed()) / 1e6;
}

int DockWindow::inView() {
  const auto* list = dock().findChild<QListWidget*>("SheetsList");
  int count = 0;
  for (int row = 0; row < list->count(); ++row)
    count += list->visualItemRect(list->item(row)).intersects(list->viewport()->rect()) ? 1 : 0;
  return count;
}

}  // namespace bench
