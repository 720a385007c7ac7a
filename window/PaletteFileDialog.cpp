#include "window/PaletteFileDialog.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string_view>

#include "palettefile/FormatTable.h"
#include "window/LocalPath.h"

namespace window {
namespace {

using palettefile::Format;
using palettefile::FormatInfo;

constexpr const char* kAllPalettes = "All palette files";
constexpr const char* kAllFiles = "All files (*)";

QString latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString patternOf(std::string_view extension) { return QStringLiteral("*.") + latin1(extension); }

QString filterText(const FormatInfo& f) {
  QStringList patterns;
  for (const std::string_view extension : f.extensions) patterns << patternOf(extension);
  return QStringLiteral("%1 (%2)").arg(latin1(f.name), patterns.join(' '));
}

const FormatInfo* filterNamed(const QString& filter) {
  for (const FormatInfo& f : palettefile::formats())
    if (filterText(f) == filter) return &f;
  return nullptr;
}

bool hasExtension(const FormatInfo& f, const QString& suffix) {
  return std::any_of(f.extensions.begin(), f.extensions.end(), [&](std::string_view extension) {
    return suffix.compare(latin1(extension), Qt::CaseInsensitive) == 0;
  });
}

}  // namespace

PaletteFileDialog::PaletteFileDialog(QWidget* parent, const editor::PaletteFileRequest& request)
    : QFileDialog(parent, QString::fromStdString(request.title), fromLocalPath(request.folder)) {
  setObjectName(kObjectName);
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  setNameFilters(filters(request.save));
  if (request.save) {
    connect(this, &QFileDialog::filterSelected, this, &PaletteFileDialog::followFilter);
    followFilter(selectedNameFilter());
    selectFile(QString::fromStdString(request.suggestedName));
  }
}

QStringList PaletteFileDialog::filters(bool save) {
  QStringList list;
  QStringList patterns;
  for (const FormatInfo& f : palettefile::formats()) {
    if (save && f.write == nullptr) continue;
    list << filterText(f);
    for (const std::string_view extension : f.extensions)
      if (!patterns.contains(patternOf(extension))) patterns << patternOf(extension);
  }
  if (!save) {
    list.prepend(
        QStringLiteral("%1 (%2)").arg(QString::fromLatin1(kAllPalettes), patterns.join(' ')));
    list << QString::fromLatin1(kAllFiles);
  }
  return list;
}

std::optional<palettefile::Format> PaletteFileDialog::formatOf(const QString& filter) {
  const FormatInfo* f = filterNamed(filter);
  if (f == nullptr) return std::nullopt;
  return f->format;
}

void PaletteFileDialog::accept() {
  // The filter may have been picked without the signal of a pick (by selectNameFilter).
  if (acceptMode() == QFileDialog::AcceptSave) followFilter(selectedNameFilter());
  QFileDialog::accept();
}

void PaletteFileDialog::followFilter(const QString& filter) {
  if (const FormatInfo* f = filterNamed(filter)) setDefaultSuffix(latin1(f->extensions.front()));
}

std::optional<editor::PaletteFileChoice> PaletteFileDialog::choose() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const QString path = QFileInfo(chosen.first()).absoluteFilePath();
  editor::PaletteFileChoice choice{toLocalPath(path), formatOf(selectedNameFilter())};
  // A name typed with the ending of another format means that format: "team.gpl" is a GIMP
  // palette whichever filter was picked.
  const FormatInfo* picked = filterNamed(selectedNameFilter());
  const std::optional<Format> byEnding = palettefile::formatFromExtension(choice.path);
  if (picked != nullptr && byEnding && palettefile::writable(*byEnding) &&
      !hasExtension(*picked, QFileInfo(path).suffix()))
    choice.format = std::nullopt;
  return choice;
}

}  // namespace window
