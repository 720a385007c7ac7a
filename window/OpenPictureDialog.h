#pragma once

#include <QFileDialog>
#include <QStringList>

class QLabel;

namespace window {

// The picture-open dialog: Qt's own file dialog (the same on every desktop), existing files only,
// with a preview of the selected picture beside the file list. Made for one request.
class OpenPictureDialog : public QFileDialog {
  Q_OBJECT

 public:
  static constexpr const char* kObjectName = "OpenPictureDialog";

  OpenPictureDialog(QWidget* parent, const QString& startFolder);

  // "All pictures", one filter per format Qt can read, and "All files (*)".
  static QStringList pictureFilters();

 private:
  void showPreview(const QString& path);

  QLabel* preview_;
  QLabel* previewSize_;
};

}  // namespace window
