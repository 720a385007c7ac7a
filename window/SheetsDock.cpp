#include "window/SheetsDock.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "document/ContentHash.h"
#include "editor/PaletteEditor.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"
#include "window/LocalPath.h"

namespace window {
namespace {

// Half the sheet's size: eight sheets side by side on a wide dock.
constexpr QSize kThumbnailSize(sheet::kSheetWidth / 2, sheet::kSheetHeight / 2);
constexpr int kThumbnailStep = 2;
// Anything larger than a sheet and a byte is no sheet; reading it whole would be waste.
constexpr qint64 kLongestRead = static_cast<qint64>(sheet::kSheetSize) + 1;
// What a kept thumbnail says of itself: the hash of the sheet it was drawn from, and of its own
// pixels, so that a file cut short or written by another hand is never shown for a sheet.
constexpr const char* kSheetHashText = "Sheet";
constexpr const char* kPixelsHashText = "Pixels";

QString hexOf(std::uint64_t hash) {
  return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QList<QRgb> coloursOf(const std::uint8_t* sheet) {
  QList<QRgb> colours(static_cast<qsizetype>(sheet::kPaletteEntries));
  const std::uint8_t* entry = sheet + sheet::kPaletteOffset;
  for (QRgb& colour : colours) {
    colour = qRgb(entry[2], entry[1], entry[0]);
    entry += sheet::kEntrySize;
  }
  return colours;
}

QString pixelsHashOf(const QImage& thumbnail) {
  return hexOf(document::contentHash(thumbnail.constBits(),
                                     static_cast<std::size_t>(thumbnail.sizeInBytes())));
}

// True when `kept`, read from the cache, is the thumbnail of the sheet whose hash is `sheetHash`
// and whose palette is `colours`.
bool isThumbnailOf(const QImage& kept, const QString& sheetHash, const QList<QRgb>& colours) {
  return kept.size() == kThumbnailSize && kept.format() == QImage::Format_Indexed8 &&
         kept.text(kSheetHashText) == sheetHash && kept.colorTable() == colours &&
         kept.text(kPixelsHashText) == pixelsHashOf(kept);
}

// Writes the thumbnail under `name` in the cache, whole or not at all: it is written beside and
// renamed into place, so a reader never finds it half written. Nothing is flushed to the disk: a
// thumbnail a crash loses is only drawn again, and a cache that cannot be written only costs the
// next opening its speed.
void keep(const QImage& thumbnail, const QString& sheetHash, const QString& cache,
          const QString& name) {
  QImage marked = thumbnail;
  marked.setText(kSheetHashText, sheetHash);
  marked.setText(kPixelsHashText, pixelsHashOf(thumbnail));
  const QString kept = QDir(cache).filePath(name);
  QTemporaryFile out(kept + QStringLiteral(".XXXXXX"));
  if (!out.open()) {
    QDir().mkpath(cache);
    if (!out.open()) return;
  }
  if (!marked.save(&out, "PNG") || !out.flush()) return;
  // rename(2), not QFile's, which refuses to replace a kept file found wrong.
  if (std::rename(QFile::encodeName(out.fileName()).constData(),
                  QFile::encodeName(kept).constData()) == 0)
    out.setAutoRemove(false);
}

// One file of the folder, as a worker thread makes it known: the thumbnail from the cache when
// the file's content was seen before, else drawn and kept; `drawn` says which.
SheetEntry lookAt(const QString& path, const QString& cache, bool& drawn) {
  drawn = false;
  SheetEntry entry;
  entry.path = path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    entry.refusal = QStringLiteral("cannot be read: %1").arg(file.errorString());
    return entry;
  }
  const qint64 length = file.size();
  const QByteArray bytes = file.read(kLongestRead);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const std::string problem = sheet::sheetProblem(data, static_cast<std::size_t>(bytes.size()),
                                                  static_cast<std::uint64_t>(length));
  if (!problem.empty()) {
    entry.refusal = QString::fromStdString(problem);
    entry.convertible = editor::PaletteEditor::canMakeSheetFrom(toLocalPath(path));
    return entry;
  }
  const QString sheetHash =
      hexOf(document::contentHash(data, static_cast<std::size_t>(bytes.size())));
  const QString name = sheetHash + QStringLiteral(".png");
  QImage kept;
  if (kept.load(QDir(cache).filePath(name), "PNG") &&
      isThumbnailOf(kept, sheetHash, coloursOf(data))) {
    entry.thumbnail = kept;
    return entry;
  }
  entry.thumbnail = SheetsDock::thumbnailOf(bytes);
  drawn = true;
  keep(entry.thumbnail, sheetHash, cache, name);
  return entry;
}

}  // namespace

// The files still to look at and what the workers found, shared by the dock and its workers. A
// folder opened anew gets a Work of its own: the workers of the last one finish the file in hand
// and find nothing more to do, and what they found is never shown. Each look at a file has a
// ticket of its own, and only the result of the file's latest look is shown: a file that went
// and came back may have a look from before on its way.
struct SheetsDock::Work {
  struct Look {
    QString path;
    std::uint64_t ticket = 0;
  };
  struct Found {
    SheetEntry entry;
    std::uint64_t ticket = 0;
  };
  QString cache;
  std::atomic<int>* decoded = nullptr;
  std::mutex lock;
  std::deque<Look> todo;
  std::vector<Found> found;
  int workers = 0;
};

SheetsDock::SheetsDock(QWidget* parent) : QDockWidget(QStringLiteral("Sheets"), parent) {
  setObjectName("SheetsDock");
  SheetsList = new QListWidget(this);
  SheetsList->setObjectName("SheetsList");
  SheetsList->setViewMode(QListView::IconMode);
  SheetsList->setIconSize(kThumbnailSize);
  SheetsList->setResizeMode(QListView::Adjust);
  SheetsList->setMovement(QListView::Static);
  SheetsList->setUniformItemSizes(true);
  SheetsList->setWordWrap(true);
  // Several sheets chosen at once are what Edit > Apply rows to sheets works on.
  SheetsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SheetsList->setToolTip(QStringLiteral("Double-click a sheet to open it"));
  setWidget(SheetsList);
  SheetsList->viewport()->installEventFilter(this);
  connect(SheetsList->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &SheetsDock::inViewFirst);

  waiting_ = QImage(kThumbnailSize, QImage::Format_Indexed8);
  waiting_.setColorTable({palette().color(QPalette::Base).rgb()});
  waiting_.fill(0);
  refused_ = QImage(kThumbnailSize, QImage::Format_Indexed8);
  refused_.setColorTable({palette().color(QPalette::Mid).rgb()});
  refused_.fill(0);

  pool_ = new QThreadPool(this);
  work_ = newWork();

  auto* make = new QAction(QStringLiteral("Make a sheet from it\u2026"), SheetsList);
  make->setObjectName("SheetsMakeSheet");
  SheetsList->addAction(make);
  SheetsList->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(make, &QAction::triggered, this, [this] {
    const QListWidgetItem* item = SheetsList->currentItem();
    if (item == nullptr) return;
    const QString path = item->data(Qt::UserRole).toString();
    const auto found = entries_.find(path);
    if (found != entries_.end() && found->second.convertible) emit makeSheetRequested(path);
  });
  connect(SheetsList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const QString path = item->data(Qt::UserRole).toString();
    const auto found = entries_.find(path);
    if (found != entries_.end() && found->second.refusal.isEmpty()) emit openRequested(path);
  });

  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    // A file replaced by a rename drops out of the watch: watch the new one under its name.
    if (QFileInfo::exists(path) && !watcher_->files().contains(path)) watcher_->addPath(path);
    if (items_.count(path) != 0) look(path);
  });
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rescan(); });
}

SheetsDock::~SheetsDock() {
  // The workers report to the dock and count into it: none may outlive it.
  {
    const std::lock_guard<std::mutex> hold(work_->lock);
    work_->todo.clear();
  }
  pool_->waitForDone();
}

std::shared_ptr<SheetsDock::Work> SheetsDock::newWork() {
  auto work = std::make_shared<Work>();
  work->cache = cacheFolder();
  work->decoded = &decoded_;
  return work;
}

std::vector<std::string> SheetsDock::sheetPaths(bool selectedOnly) const {
  std::vector<std::string> paths;
  for (int row = 0; row < SheetsList->count(); ++row) {
    const QListWidgetItem* item = SheetsList->item(row);
    if (selectedOnly && !item->isSelected()) continue;
    const auto found = entries_.find(item->data(Qt::UserRole).toString());
    if (found != entries_.end() && found->second.refusal.isEmpty())
      paths.push_back(toLocalPath(found->first));
  }
  return paths;
}

QString SheetsDock::cacheFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
      .filePath(QStringLiteral("palette-editor/thumbs"));
}

QImage SheetsDock::thumbnailOf(const QByteArray& bytes) {
  if (bytes.size() < static_cast<qsizetype>(sheet::kSheetSize)) return {};
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  QImage thumbnail(kThumbnailSize, QImage::Format_Indexed8);
  thumbnail.setColorTable(coloursOf(data));
  // Every other pixel of every other row, straight from the stored rows (the bottom row first).
  for (int y = 0; y < kThumbnailSize.height(); ++y) {
    const std::uint8_t* from = data + sheet::storedRowOffset(sheet::storedRowOfImageRow(
                                          static_cast<std::size_t>(y) * kThumbnailStep));
    uchar* to = thumbnail.scanLine(y);
    for (int x = 0; x < kThumbnailSize.width(); ++x) to[x] = from[x * kThumbnailStep];
  }
  return thumbnail;
}

void SheetsDock::openFolder(const QString& folder) {
  folder_ = QDir(folder).absolutePath();
  {
    const std::lock_guard<std::mutex> hold(work_->lock);
    work_->todo.clear();
  }
  work_ = newWork();
  pending_.clear();
  again_.clear();
  entries_.clear();
  items_.clear();
  SheetsList->clear();
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  setWindowTitle(QStringLiteral("Sheets \u2014 %1").arg(QDir(folder_).dirName()));
  rescan();
}

namespace {

// The files of `folder` and of its folders down to the depth limit, and the folders looked into.
// Symbolic links are not followed, so a link back up the tree is no loop.
void walk(const QString& folder, int depth, QStringList& files, QStringList& folders) {
  folders << folder;
  const QFileInfoList found = QDir(folder).entryInfoList(
      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
  for (const QFileInfo& info : found) {
    if (!info.isDir())
      files << info.filePath();
    else if (depth < SheetsDock::kDepthLimit)
      walk(info.filePath(), depth + 1, files, folders);
  }
}

}  // namespace

void SheetsDock::rescan() {
  if (folder_.isEmpty()) return;
  QStringList found;
  QStringList folders;
  walk(folder_, 0, found, folders);
  found.sort();
  const QSet<QString> present(found.begin(), found.end());
  for (auto it = items_.begin(); it != items_.end();) {
    if (present.contains(it->first)) {
      ++it;
      continue;
    }
    watcher_->removePath(it->first);
    entries_.erase(it->first);
    pending_.erase(it->first);
    again_.erase(it->first);
    delete it->second;
    it = items_.erase(it);
  }
  QStringList added;
  for (const QString& path : found) {
    if (items_.count(path) != 0) continue;
    auto* item = new QListWidgetItem(QDir(folder_).relativeFilePath(path));
    item->setData(Qt::UserRole, path);
    item->setData(Qt::DecorationRole, waiting_);
    // In the order of their names: the list's rows follow the map's.
    const auto at = items_.emplace(path, item).first;
    SheetsList->insertItem(std::next(at) == items_.end()
                               ? SheetsList->count()
                               : static_cast<int>(std::distance(items_.begin(), at)),
                           item);
    added << path;
  }
  if (!added.isEmpty()) {
    watcher_->addPaths(added);
    queue(added);
  }
  const QStringList watched = watcher_->directories();
  const QSet<QString> known(watched.begin(), watched.end());
  QStringList unwatched;
  for (const QString& f : folders)
    if (!known.contains(f)) unwatched << f;
  if (!unwatched.isEmpty()) watcher_->addPaths(unwatched);
}

void SheetsDock::look(const QString& path) {
  // A file read while it changes again is read once more when the first reading is in.
  if (pending_.count(path) != 0) {
    again_.insert(path);
    return;
  }
  queue({path});
}

void SheetsDock::queue(const QStringList& paths) {
  const std::shared_ptr<Work> work = work_;
  int start = 0;
  {
    const std::lock_guard<std::mutex> hold(work->lock);
    for (const QString& path : paths) {
      pending_[path] = ++tickets_;
      work->todo.push_back({path, tickets_});
    }
    start = std::min(pool_->maxThreadCount() - work->workers, static_cast<int>(work->todo.size()));
    work->workers += std::max(start, 0);
  }
  for (int i = 0; i < start; ++i)
    pool_->start([this, work] {
      for (;;) {
        Work::Look look;
        {
          const std::lock_guard<std::mutex> hold(work->lock);
          if (work->todo.empty()) {
            --work->workers;
            return;
          }
          look = std::move(work->todo.front());
          work->todo.pop_front();
        }
        bool drawn = false;
        Work::Found found{lookAt(look.path, work->cache, drawn), look.ticket};
        if (drawn) ++*work->decoded;
        bool first = false;
        {
          const std::lock_guard<std::mutex> hold(work->lock);
          first = work->found.empty();
          work->found.push_back(std::move(found));
        }
        // One call takes all that came in before it runs: the list is updated, and laid out
        // and painted, once for many thumbnails.
        if (first)
          QMetaObject::invokeMethod(
              this, [this, work] { takeFound(work); }, Qt::QueuedConnection);
      }
    });
}

void SheetsDock::takeFound(const std::shared_ptr<Work>& work) {
  if (work != work_) return;
  std::vector<Work::Found> found;
  {
    const std::lock_guard<std::mutex> hold(work->lock);
    found.swap(work->found);
  }
  for (Work::Found& result : found) {
    const QString path = result.entry.path;
    // Gone from the folder since (the rescan that saw it go has dropped its item), or looked at
    // again since it went and came back.
    const auto awaited = pending_.find(path);
    if (awaited == pending_.end() || awaited->second != result.ticket) continue;
    pending_.erase(awaited);
    entries_[path] = std::move(result.entry);
    show(entries_[path]);
    if (again_.erase(path) != 0) look(path);
  }
}

QList<QListWidgetItem*> SheetsDock::itemsInView() const {
  QList<QListWidgetItem*> shown;
  const QRect view = SheetsList->viewport()->rect();
  for (int row = 0; row < SheetsList->count(); ++row) {
    QListWidgetItem* item = SheetsList->item(row);
    const QRect place = SheetsList->visualItemRect(item);
    // Row after row from the top: the first below the view ends it.
    if (place.top() > view.bottom()) break;
    if (place.intersects(view)) shown << item;
  }
  return shown;
}

void SheetsDock::inViewFirst() {
  QSet<QString> shown;
  for (const QListWidgetItem* item : itemsInView()) {
    const QString path = item->data(Qt::UserRole).toString();
    if (pending_.count(path) != 0) shown.insert(path);
  }
  if (shown.isEmpty()) return;
  const std::lock_guard<std::mutex> hold(work_->lock);
  std::stable_partition(work_->todo.begin(), work_->todo.end(),
                        [&](const Work::Look& look) { return shown.contains(look.path); });
}

bool SheetsDock::viewComplete() const {
  const QList<QListWidgetItem*> shown = itemsInView();
  return std::all_of(shown.begin(), shown.end(), [this](const QListWidgetItem* item) {
    return entries_.count(item->data(Qt::UserRole).toString()) != 0;
  });
}

bool SheetsDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SheetsList->viewport() && event->type() == QEvent::Paint) emit listPainting();
  return QDockWidget::eventFilter(watched, event);
}

QListWidgetItem* SheetsDock::itemOf(const QString& path) const {
  const auto found = items_.find(path);
  return found == items_.end() ? nullptr : found->second;
}

void SheetsDock::show(const SheetEntry& entry) {
  QListWidgetItem* item = itemOf(entry.path);
  if (item == nullptr) return;
  // The picture itself, not a pixmap of it: the list converts the few in view as it paints them,
  // and the 8-bit picture is all the dock keeps of a sheet.
  if (entry.refusal.isEmpty()) {
    item->setData(Qt::DecorationRole, entry.thumbnail);
    item->setToolTip(entry.path);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::ForegroundRole, QVariant());
  } else {
    item->setData(Qt::DecorationRole, refused_);
    item->setToolTip(entry.convertible
                         ? entry.refusal +
                               QStringLiteral("\nRight-click: Make a sheet from it\u2026")
                         : entry.refusal);
    // Greyed, but still selectable for the offer to make a sheet of it.
    item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
  }
  QFont style = item->font();
  style.setBold(entry.path == open_);
  item->setFont(style);
}

void SheetsDock::markOpen(const QString& path) {
  open_ = QFileInfo(path).absoluteFilePath();
  for (int i = 0; i < SheetsList->count(); ++i) {
    QListWidgetItem* item = SheetsList->item(i);
    QFont style = item->font();
    style.setBold(item->data(Qt::UserRole).toString() == open_);
    item->setFont(style);
  }
}

bool SheetsDock::busy() const { return !pending_.empty(); }

}  // namespace window
