#include "window/ApplyRowsDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "sheet/SheetLayout.h"

namespace window {
namespace {

constexpr int kLastRow = static_cast<int>(sheet::kPaletteRows) - 1;
// The sprite rows; the portrait rows are the eight below them.
constexpr int kLastSpriteRow = kLastRow / 2;

QSpinBox* rowSpin(QWidget* parent, const char* name, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(0, kLastRow);
  spin->setValue(value);
  return spin;
}

}  // namespace

ApplyRowsDialog::ApplyRowsDialog(QWidget* parent, int selected, int all, bool folderOpen)
    : QDialog(parent) {
  setObjectName(kObjectName);
  setWindowTitle(QStringLiteral("Apply rows to sheets"));

  auto* rows = new QGroupBox(QStringLiteral("Rows of the open sheet"), this);
  auto* rowGrid = new QGridLayout(rows);
  AllSpriteRows = new QRadioButton(QStringLiteral("All sprite rows (0\u20137)"), rows);
  AllSpriteRows->setObjectName("AllSpriteRows");
  AllSpriteRows->setChecked(true);
  OneRow = new QRadioButton(QStringLiteral("Row"), rows);
  OneRow->setObjectName("OneRow");
  RowRange = new QRadioButton(QStringLiteral("Rows"), rows);
  RowRange->setObjectName("RowRange");
  RowSpin = rowSpin(rows, "RowSpin", 0);
  FirstRowSpin = rowSpin(rows, "FirstRowSpin", 0);
  LastRowSpin = rowSpin(rows, "LastRowSpin", kLastSpriteRow);
  rowGrid->addWidget(AllSpriteRows, 0, 0, 1, 4);
  rowGrid->addWidget(OneRow, 1, 0);
  rowGrid->addWidget(RowSpin, 1, 1);
  rowGrid->addWidget(RowRange, 2, 0);
  rowGrid->addWidget(FirstRowSpin, 2, 1);
  rowGrid->addWidget(new QLabel(QStringLiteral("to"), rows), 2, 2);
  rowGrid->addWidget(LastRowSpin, 2, 3);

  auto* sheets = new QGroupBox(QStringLiteral("Sheets"), this);
  auto* sheetList = new QVBoxLayout(sheets);
  SelectedSheets =
      new QRadioButton(QStringLiteral("The %1 selected in the Sheets dock").arg(selected), sheets);
  SelectedSheets->setObjectName("SelectedSheets");
  AllSheets = new QRadioButton(QStringLiteral("All %1 of the Sheets dock").arg(all), sheets);
  AllSheets->setObjectName("AllSheets");
  if (folderOpen) {
    SelectedSheets->setEnabled(selected > 0);
    (selected > 0 ? SelectedSheets : AllSheets)->setChecked(true);
    sheetList->addWidget(SelectedSheets);
    sheetList->addWidget(AllSheets);
  } else {
    SelectedSheets->hide();
    AllSheets->hide();
    sheetList->addWidget(new QLabel(
        QStringLiteral("No folder is open in the Sheets dock: choose the sheets next."), sheets));
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rows);
  layout->addWidget(sheets);
  layout->addWidget(buttons);
}

int ApplyRowsDialog::firstRow() const {
  if (OneRow->isChecked()) return RowSpin->value();
  if (RowRange->isChecked()) return std::min(FirstRowSpin->value(), LastRowSpin->value());
  return 0;
}

int ApplyRowsDialog::lastRow() const {
  if (OneRow->isChecked()) return RowSpin->value();
  if (RowRange->isChecked()) return std::max(FirstRowSpin->value(), LastRowSpin->value());
  return kLastSpriteRow;
}

bool ApplyRowsDialog::selectedSheets() const {
  return !SelectedSheets->isHidden() && SelectedSheets->isChecked();
}

}  // namespace window
