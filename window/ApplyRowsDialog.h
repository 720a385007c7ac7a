#pragma once

#include <QDialog>

class QRadioButton;
class QSpinBox;

namespace window {

// Edit > Apply rows to sheets…: which palette rows of the open sheet (all sprite rows 0-7, one
// row, or a range of rows) go into which sheets (those selected in the Sheets dock or all of its
// sheets; with no folder open, the sheets are chosen in a file dialog after this one).
class ApplyRowsDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kObjectName = "ApplyRowsDialog";

  // `selected` and `all`: the dock's sheets; `folderOpen` whether the dock shows a folder.
  ApplyRowsDialog(QWidget* parent, int selected, int all, bool folderOpen);

  int firstRow() const;
  int lastRow() const;
  // The sheets selected in the dock rather than all of them.
  bool selectedSheets() const;

 private:
  QRadioButton* AllSpriteRows = nullptr;
  QRadioButton* OneRow = nullptr;
  QRadioButton* RowRange = nullptr;
  QSpinBox* RowSpin = nullptr;
  QSpinBox* FirstRowSpin = nullptr;
  QSpinBox* LastRowSpin = nullptr;
  QRadioButton* SelectedSheets = nullptr;
  QRadioButton* AllSheets = nullptr;
};

}  // namespace window
