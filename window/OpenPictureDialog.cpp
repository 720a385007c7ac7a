#include "window/OpenPictureDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace window {

namespace {

// Room for a sheet at half size.
constexpr int kPreviewWidth = 136;
constexpr int kPreviewHeight = 252;

}  // namespace

OpenPictureDialog::OpenPictureDialog(QWidget* parent, const QString& startFolder)
    : QFileDialog(parent, QStringLiteral("Open"), startFolder) {
  setObjectName(kObjectName);
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilters(pictureFilters());

  auto* box = new QWidget(this);
  box->setObjectName("previewBox");
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(4, 0, 0, 0);
  preview_ = new QLabel(box);
  preview_->setObjectName("preview");
  preview_->setFixedSize(kPreviewWidth, kPreviewHeight);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  previewSize_ = new QLabel(box);
  previewSize_->setObjectName("previewSize");
  previewSize_->setTextFormat(Qt::PlainText);
  previewSize_->setAlignment(Qt::AlignCenter);
  column->addWidget(preview_);
  column->addWidget(previewSize_);
  column->addStretch();

  // Without the native dialog the layout is a grid: the preview takes a new column at the right
  // of the file list.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(box, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  connect(this, &QFileDialog::currentChanged, this, &OpenPictureDialog::showPreview);
  // A click in the list sets the current file, but a typed name only fills the name field.
  if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
      if (!text.isEmpty()) showPreview(directory().absoluteFilePath(text));
    });
  }
}

QStringList OpenPictureDialog::pictureFilters() {
  QStringList all;
  QStringList each;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    const QString suffix = QString::fromLatin1(format).toLower();
    all << QStringLiteral("*.") + suffix;
    each << QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix);
  }
  QStringList filters;
  // What the editor opens comes first; the others let the preview show any picture.
  filters << QStringLiteral("Sheets (*.bmp)");
  filters << QStringLiteral("All pictures (%1)").arg(all.join(' '));
  filters << each;
  filters << QStringLiteral("All files (*)");
  return filters;
}

void OpenPictureDialog::showPreview(const QString& path) {
  preview_->clear();
  previewSize_->clear();
  if (!QFileInfo(path).isFile()) return;
  QImageReader reader(path);
  const QImage picture = reader.read();
  if (picture.isNull()) return;
  QPixmap shown = QPixmap::fromImage(picture);
  if (shown.width() > kPreviewWidth || shown.height() > kPreviewHeight) {
    shown =
        shown.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  preview_->setPixmap(shown);
  previewSize_->setText(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
}

}  // namespace window
