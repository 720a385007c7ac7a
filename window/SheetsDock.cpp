#include "window/SheetsDock.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include "document/ContentHash.h"
#include "editor/PaletteEditor.h"
#include "sheet/SheetFile.h"
#include "sheet/SheetLayout.h"
#include "window/SheetPicture.h"

namespace window {
namespace {

// Half the sheet's size: eight sheets side by side on a wide dock.
constexpr QSize kThumbnailSize(sheet::kSheetWidth / 2, sheet::kSheetHeight / 2);
// Anything larger than a sheet and a byte is no sheet; reading it whole would be waste.
constexpr qint64 kLongestRead = static_cast<qint64>(sheet::kSheetSize) + 1;

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// One file of the folder, as a worker thread makes it known: the thumbnail from the cache when
// the file's content was seen before, else drawn and kept.
SheetEntry lookAt(const QString& path, const QString& cache) {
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
    entry.convertible = editor::PaletteEditor::canMakeSheetFrom(localPath(path));
    return entry;
  }
  const QString key = QStringLiteral("%1.png").arg(
      document::contentHash(data, static_cast<std::size_t>(bytes.size())), 16, 16,
      QLatin1Char('0'));
  const QString kept = QDir(cache).filePath(key);
  if (entry.thumbnail.load(kept) && entry.thumbnail.size() == kThumbnailSize) return entry;
  entry.thumbnail = SheetsDock::thumbnailOf(bytes);
  // A cache that cannot be written only costs the next opening its speed.
  QDir().mkpath(cache);
  entry.thumbnail.save(kept, "PNG");
  return entry;
}

}  // namespace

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
  SheetsList->setToolTip(QStringLiteral("Double-click a sheet to open it"));
  setWidget(SheetsList);
  SheetsList->viewport()->installEventFilter(this);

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
    look(path);
  });
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rescan(); });
}

SheetsDock::~SheetsDock() {
  // The workers hold no pointer to the dock; their results are dropped.
  for (auto& [path, watching] : pending_) {
    watching->disconnect(this);
    watching->waitForFinished();
  }
}

QString SheetsDock::cacheFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
      .filePath(QStringLiteral("palette-editor/thumbs"));
}

QImage SheetsDock::thumbnailOf(const QByteArray& bytes) {
  sheet::SheetBuffer buffer;
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(buffer.data()));
  buffer.bytesRead = static_cast<std::int32_t>(bytes.size());
  QImage whole;
  SheetPicture picture;
  picture.decode(buffer, whole);
  return whole.scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void SheetsDock::openFolder(const QString& folder) {
  folder_ = QDir(folder).absolutePath();
  entries_.clear();
  SheetsList->clear();
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  setWindowTitle(QStringLiteral("Sheets \u2014 %1").arg(QDir(folder_).dirName()));
  rescan();
}

void SheetsDock::rescan() {
  if (folder_.isEmpty()) return;
  // Symbolic links to folders are not followed, so a link back up the tree is no loop.
  QStringList found;
  QStringList folders{folder_};
  const int rootDepth = folder_.count(QLatin1Char('/'));
  QDirIterator walk(folder_, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    const QString path = walk.next();
    const QFileInfo info = walk.fileInfo();
    if (path.count(QLatin1Char('/')) - rootDepth > kDepthLimit) continue;
    if (info.isDir()) {
      folders << path;
    } else {
      found << path;
    }
  }
  found.sort();
  files_ = found;
  for (const QString& gone : QStringList(watcher_->files()))
    if (!found.contains(gone)) {
      watcher_->removePath(gone);
      entries_.erase(gone);
      delete itemOf(gone);
    }
  for (const QString& path : found) {
    if (entries_.count(path) != 0 || pending_.count(path) != 0) continue;
    watcher_->addPath(path);
    look(path);
  }
  for (const QString& f : folders)
    if (!watcher_->directories().contains(f)) watcher_->addPath(f);
}

void SheetsDock::look(const QString& path) {
  if (pending_.count(path) != 0) return;
  auto* watching = new QFutureWatcher<SheetEntry>(this);
  pending_[path] = watching;
  connect(watching, &QFutureWatcher<SheetEntry>::finished, this, [this, path, watching] {
    pending_.erase(path);
    const SheetEntry entry = watching->result();
    watching->deleteLater();
    if (!QFileInfo::exists(path)) return;
    entries_[path] = entry;
    show(entry);
  });
  watching->setFuture(QtConcurrent::run(lookAt, path, cacheFolder()));
}

QListWidgetItem* SheetsDock::itemOf(const QString& path) const {
  for (int i = 0; i < SheetsList->count(); ++i)
    if (SheetsList->item(i)->data(Qt::UserRole).toString() == path) return SheetsList->item(i);
  return nullptr;
}

void SheetsDock::show(const SheetEntry& entry) {
  QListWidgetItem* item = itemOf(entry.path);
  if (item == nullptr) {
    item = new QListWidgetItem(QDir(folder_).relativeFilePath(entry.path));
    item->setData(Qt::UserRole, entry.path);
    // In the order of their names, wherever the workers finished.
    int at = 0;
    while (at < SheetsList->count() &&
           SheetsList->item(at)->data(Qt::UserRole).toString() < entry.path)
      ++at;
    SheetsList->insertItem(at, item);
  }
  if (entry.refusal.isEmpty()) {
    item->setIcon(QIcon(QPixmap::fromImage(entry.thumbnail)));
    item->setToolTip(entry.path);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  } else {
    QImage blank(kThumbnailSize, QImage::Format_RGB32);
    blank.fill(palette().color(QPalette::Mid));
    item->setIcon(QIcon(QPixmap::fromImage(blank)));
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

namespace window {

bool SheetsDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SheetsList->viewport() && event->type() == QEvent::Paint) emit listPainting();
  return QDockWidget::eventFilter(watched, event);
}

bool SheetsDock::viewComplete() const {
  const QRect view = SheetsList->viewport()->rect();
  int row = 0;
  for (; row < SheetsList->count(); ++row) {
    const QListWidgetItem* item = SheetsList->item(row);
    const QRect place = SheetsList->visualItemRect(item);
    if (place.top() >= view.bottom()) return true;
    if (!place.intersects(view)) continue;
    const QString path = item->data(Qt::UserRole).toString();
    if (row >= files_.size() || files_[row] != path || entries_.count(path) == 0) return false;
  }
  // The list ends in view: every file must be in it.
  return row == files_.size();
}

}  // namespace window
