/*
 * Keeps the list of recently opened sheets in QSettings, newest first; each change reads the
 * stored list, edits it and writes it back.
 */
#include "window/RecentSheets.h"

#include <QSettings>

namespace window {
namespace {

constexpr const char* kProgram = "palette-editor";
constexpr const char* kKey = "recentSheets";

QString name(const char* text) { return QString::fromLatin1(text); }

}  // namespace

QStringList RecentSheets::paths() const {
  const QSettings settings(name(kProgram), name(kProgram));
  QStringList kept = settings.value(name(kKey)).toStringList();
  // Empty entries go before the cut, so they take none of the kKept places.
  kept.removeAll(QString());
  return kept.mid(0, kKept);
}

void RecentSheets::opened(const QString& path) {
  QStringList kept = paths();
  // Removing the path first moves a reopened sheet to the front without a duplicate.
  kept.removeAll(path);
  kept.prepend(path);
  store(kept.mid(0, kKept));
}

void RecentSheets::forget(const QString& path) {
  QStringList kept = paths();
  kept.removeAll(path);
  store(kept);
}

void RecentSheets::store(const QStringList& paths) {
  QSettings settings(name(kProgram), name(kProgram));
  settings.setValue(name(kKey), paths);
}

}  // namespace window
