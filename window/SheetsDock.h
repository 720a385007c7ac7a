#pragma once

#include <QDockWidget>
#include <QFutureWatcher>
#include <QImage>
#include <QString>
#include <map>
#include <string>

class QFileSystemWatcher;
class QListWidget;
class QListWidgetItem;

namespace window {

// What the Sheets dock knows of one file of the folder: its thumbnail, or why it is no sheet.
struct SheetEntry {
  QString path;
  QImage thumbnail;
  // Empty for a sheet.
  QString refusal;
  bool convertible = false;
};

// The Sheets dock: every sheet of a folder and its subfolders as a thumbnail with its name, the
// files that are not sheets greyed with the reason on hover. Thumbnails are made on worker
// threads and kept on disk under the user's cache folder by the file's content, so a folder seen
// before shows at once; a file another program changes gets its thumbnail again. A double click
// opens a sheet; the open one is marked.
class SheetsDock : public QDockWidget {
  Q_OBJECT

 public:
  // Folders this deep below the chosen one are looked into, no deeper.
  static constexpr int kDepthLimit = 4;

  explicit SheetsDock(QWidget* parent = nullptr);
  ~SheetsDock() override;

  void openFolder(const QString& folder);
  const QString& folder() const { return folder_; }
  // The sheet the window has open, marked in the list.
  void markOpen(const QString& path);
  // The entries as made so far, by path; the thumbnails come in as the workers finish.
  const std::map<QString, SheetEntry>& entries() const { return entries_; }
  // True while thumbnails are still being made.
  bool busy() const;
  // Where the thumbnails are kept: $XDG_CACHE_HOME/palette-editor/thumbs.
  static QString cacheFolder();
  // The thumbnail of the sheet `bytes` holds, at half size, as the list shows it.
  static QImage thumbnailOf(const QByteArray& bytes);
  // True when every file whose place in the list is in view shows its thumbnail or its reason:
  // what the user waits for after opening a folder.
  bool viewComplete() const;

 signals:
  void openRequested(const QString& path);
  void makeSheetRequested(const QString& picturePath);
  // The list is about to be painted: what viewComplete() says now is what the paint shows.
  void listPainting();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rescan();
  void look(const QString& path);
  void show(const SheetEntry& entry);
  QListWidgetItem* itemOf(const QString& path) const;

  QString folder_;
  QString open_;
  QListWidget* SheetsList = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  std::map<QString, SheetEntry> entries_;
  // Every file the last scan found, in name order.
  QStringList files_;
  std::map<QString, QFutureWatcher<SheetEntry>*> pending_;
};

}  // namespace window
