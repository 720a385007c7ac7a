#pragma once

#include <QDockWidget>
#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QListWidget;
class QListWidgetItem;
class QThreadPool;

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
// files that are not sheets greyed with the reason on hover. The names show at once; the
// thumbnails are made on worker threads, those in view first, and kept on disk under the user's
// cache folder by the file's content, so a folder seen before shows at once; a file another
// program changes gets its thumbnail again. A double click opens a sheet; the open one is marked.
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
  // The sheets listed, by path in the list's order: all of them, or those selected.
  std::vector<std::string> sheetPaths(bool selectedOnly) const;
  // True while thumbnails are still being made.
  bool busy() const;
  // Where the thumbnails are kept: $XDG_CACHE_HOME/palette-editor/thumbs.
  static QString cacheFolder();
  // The thumbnail of the sheet `bytes` holds, at half size, as the list shows it: an 8-bit
  // picture on the sheet's own palette, a quarter of the memory of a 32-bit one.
  static QImage thumbnailOf(const QByteArray& bytes);
  // True when every file whose place in the list is in view shows its thumbnail or its reason:
  // what the user waits for after opening a folder.
  bool viewComplete() const;
  // How many thumbnails the workers have drawn from their sheets since the dock was made, rather
  // than taken from the cache.
  int decodedCount() const { return decoded_.load(); }

 signals:
  void openRequested(const QString& path);
  void makeSheetRequested(const QString& picturePath);
  // The list is about to be painted: what viewComplete() says now is what the paint shows.
  void listPainting();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Work;

  std::shared_ptr<Work> newWork();
  void rescan();
  void look(const QString& path);
  // Hands `paths` to the workers, after those already waiting.
  void queue(const QStringList& paths);
  // Takes what the workers of `work` found since the last time.
  void takeFound(const std::shared_ptr<Work>& work);
  // Moves the files in view to the front of the workers' queue.
  void inViewFirst();
  QList<QListWidgetItem*> itemsInView() const;
  void show(const SheetEntry& entry);
  QListWidgetItem* itemOf(const QString& path) const;

  QString folder_;
  QString open_;
  QListWidget* SheetsList = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QThreadPool* pool_ = nullptr;
  // The picture of a file whose thumbnail is yet to come, and of a file that is no sheet: one
  // each for every item.
  QImage waiting_;
  QImage refused_;
  std::map<QString, SheetEntry> entries_;
  // Every file of the folder, in name order, as the list shows them.
  std::map<QString, QListWidgetItem*> items_;
  // The files the workers have still to report on, each with the ticket of its latest look, and
  // those among them that changed again after their reading began.
  std::map<QString, std::uint64_t> pending_;
  std::set<QString> again_;
  std::uint64_t tickets_ = 0;
  std::shared_ptr<Work> work_;
  std::atomic<int> decoded_{0};
};

}  // namespace window
