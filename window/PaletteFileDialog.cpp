#include "window/PaletteFileDialog.h"

#include <QFile>
#include <QFileInfo>
#include <array>

namespace window {
namespace {

using palettefile::Format;

struct FormatFilter {
  Format format;
  const char* title;
  const char* suffix;
};

// In the order the dialog lists them; the writable ones first, JASC-PAL the one every tool reads.
constexpr std::array<FormatFilter, 8> kFilters = {{
    {Format::Jasc, "JASC-PAL", "pal"},
    {Format::Riff, "Microsoft RIFF palette", "pal"},
    {Format::Gpl, "GIMP palette", "gpl"},
    {Format::Act, "Adobe colour table", "act"},
    {Format::Hex, "Hex list", "hex"},
    {Format::PaintNet, "Paint.NET palette", "txt"},
    {Format::Bmp, "BMP image or sheet", "bmp"},
    {Format::Png, "Indexed PNG image", "png"},
}};

constexpr const char* kAllPalettes = "All palette files";
constexpr const char* kAllFiles = "All files (*)";

QString filterText(const FormatFilter& f) {
  return QStringLiteral("%1 (*.%2)")
      .arg(QString::fromLatin1(f.title), QString::fromLatin1(f.suffix));
}

const FormatFilter* filterNamed(const QString& filter) {
  for (const FormatFilter& f : kFilters)
    if (filterText(f) == filter) return &f;
  return nullptr;
}

}  // namespace

PaletteFileDialog::PaletteFileDialog(QWidget* parent, const editor::PaletteFileRequest& request)
    : QFileDialog(parent, QString::fromStdString(request.title),
                  QFile::decodeName(request.folder.c_str())) {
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
  for (const FormatFilter& f : kFilters) {
    if (save && !palettefile::writable(f.format)) continue;
    list << filterText(f);
    const QString pattern = QStringLiteral("*.%1").arg(QString::fromLatin1(f.suffix));
    if (!patterns.contains(pattern)) patterns << pattern;
  }
  if (!save) {
    list.prepend(
        QStringLiteral("%1 (%2)").arg(QString::fromLatin1(kAllPalettes), patterns.join(' ')));
    list << QString::fromLatin1(kAllFiles);
  }
  return list;
}

std::optional<palettefile::Format> PaletteFileDialog::formatOf(const QString& filter) {
  const FormatFilter* f = filterNamed(filter);
  if (f == nullptr) return std::nullopt;
  return f->format;
}

void PaletteFileDialog::accept() {
  // The filter may have been picked without the signal of a pick (by selectNameFilter).
  if (acceptMode() == QFileDialog::AcceptSave) followFilter(selectedNameFilter());
  QFileDialog::accept();
}

void PaletteFileDialog::followFilter(const QString& filter) {
  if (const FormatFilter* f = filterNamed(filter)) setDefaultSuffix(QString::fromLatin1(f->suffix));
}

std::optional<editor::PaletteFileChoice> PaletteFileDialog::choose() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const QString path = QFileInfo(chosen.first()).absoluteFilePath();
  editor::PaletteFileChoice choice{QFile::encodeName(path).toStdString(),
                                   formatOf(selectedNameFilter())};
  // A name typed with the ending of another format means that format: "team.gpl" is a GIMP
  // palette whichever filter was picked.
  const FormatFilter* picked = filterNamed(selectedNameFilter());
  const std::optional<Format> byEnding = palettefile::formatFromExtension(choice.path);
  if (picked != nullptr && byEnding && palettefile::writable(*byEnding) &&
      QFileInfo(path).suffix().compare(QString::fromLatin1(picked->suffix), Qt::CaseInsensitive) !=
          0)
    choice.format = std::nullopt;
  return choice;
}

}  // namespace window
