#pragma once

#include <QString>
#include <QStringList>

namespace window {

// File > Open recent: the last sheets opened, newest first, kept in the program's own settings
// (QSettings under "palette-editor") so that they outlive it.
class RecentSheets {
 public:
  static constexpr int kKept = 10;

  QStringList paths() const;
  // `path` was opened: it moves to the front, and the oldest past kKept drop off.
  void opened(const QString& path);
  void forget(const QString& path);

 private:
  static void store(const QStringList& paths);
};

}  // namespace window
