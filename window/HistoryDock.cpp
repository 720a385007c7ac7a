#include "window/HistoryDock.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace window {
namespace {

constexpr int kInset = 2;

// Lays every row out as wide as the list, never wider: a long name is cut in the middle, where
// the two ends that tell steps apart ("Colour of entry 37", "… to row 5") stay readable.
class ElidingDelegate : public QStyledItemDelegate {
 public:
  explicit ElidingDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(1);
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem wide(option);
    wide.rect.setRight(list_->viewport()->width() - 1);
    wide.textElideMode = Qt::ElideMiddle;
    QStyledItemDelegate::paint(painter, wide, index);
  }

 private:
  QListWidget* list_;
};

}  // namespace

HistoryDock::HistoryDock(QWidget* parent) : QDockWidget(QStringLiteral("History"), parent) {
  setObjectName("HistoryDock");
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel3");
  ListBox1 = new QListWidget(panel);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
  ListBox1->setTextElideMode(Qt::ElideMiddle);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setItemDelegate(new ElidingDelegate(ListBox1));
  ListBox1->setToolTip(QStringLiteral("Click a row to bring the sheet back to that state"));
  Button3 = new QPushButton(QStringLiteral("Revert"), panel);
  Button3->setObjectName("Button3");
  Button3->setEnabled(false);
  Button3->setToolTip(QStringLiteral("Undo the last step (Ctrl+Z)"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(kInset, kInset, kInset, kInset);
  column->setSpacing(kInset);
  column->addWidget(ListBox1, 1);
  column->addWidget(Button3);
  setWidget(panel);

  connect(Button3, &QPushButton::clicked, this, &HistoryDock::revertClicked);
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const QVariant row = item->data(Qt::UserRole);
    if (row.isValid()) emit rowClicked(static_cast<std::size_t>(row.toULongLong()));
  });
}

void HistoryDock::showHistory(const editor::HistoryView& view) {
  Button3->setEnabled(view.canUndo);
  // "Undo Copy row 3 to row 5": the button says which step it takes back.
  Button3->setToolTip(view.canUndo
                          ? QStringLiteral("%1 (Ctrl+Z)").arg(QString::fromStdString(view.undoText))
                          : QStringLiteral("Nothing to undo"));
  Button3->setStatusTip(Button3->toolTip());

  // A drag renames its step at every notification: the rows keep their items and only what
  // differs is set, since building the list again, with the layout and the scroll that follow,
  // cost more than the rest of the notification.
  const int noteRows = view.note.empty() ? 0 : 1;
  const int count = noteRows + static_cast<int>(view.rows.size());
  const bool noteShown = ListBox1->count() > 0 && !ListBox1->item(0)->data(Qt::UserRole).isValid();
  if (noteShown != !view.note.empty()) ListBox1->clear();
  while (ListBox1->count() > count) delete ListBox1->takeItem(ListBox1->count() - 1);
  while (ListBox1->count() < count) new QListWidgetItem(ListBox1);
  // The tooltip shows the whole row, which the list may cut, and what was said of its step.
  const auto show = [](QListWidgetItem* item, const QString& text, const QFont& font,
                       const QBrush& ink, const std::string& note = {}) {
    if (item->text() != text) item->setText(text);
    const QString tip = note.empty() ? text : text + "\n" + QString::fromStdString(note);
    if (item->toolTip() != tip) item->setToolTip(tip);
    if (item->font() != font) item->setFont(font);
    if (item->foreground() != ink) item->setForeground(ink);
  };
  if (noteRows != 0)
    show(ListBox1->item(0), QString::fromStdString(view.note), ListBox1->font(), Qt::darkRed);
  const QColor redoable = palette().color(QPalette::Disabled, QPalette::Text);
  for (std::size_t i = 0; i < view.rows.size(); ++i) {
    QListWidgetItem* item = ListBox1->item(noteRows + static_cast<int>(i));
    if (item->data(Qt::UserRole) != QVariant::fromValue<qulonglong>(i))
      item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(i));
    QFont style = ListBox1->font();
    if (i == view.current) style.setBold(true);
    if (i < view.outside.size() && view.outside[i]) style.setItalic(true);
    show(item, QString::fromStdString(view.rows[i]), style,
         i > view.current ? QBrush(redoable) : QBrush(),
         i < view.notes.size() ? view.notes[i] : std::string());
  }
  presentRow_ = noteRows + static_cast<int>(view.current);
  scrollToPresent();
}

void HistoryDock::scrollToPresent() {
  // A hidden list is laid out, and scrolled, when it is shown.
  if (!ListBox1->isVisible()) return;
  if (presentRow_ == scrolledTo_ && ListBox1->count() == scrolledCount_) return;
  scrolledTo_ = presentRow_;
  scrolledCount_ = ListBox1->count();
  if (QListWidgetItem* item = ListBox1->item(presentRow_)) ListBox1->scrollToItem(item);
}

void HistoryDock::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  scrolledTo_ = -1;
  scrollToPresent();
}

QString HistoryDock::shownText(int row) const {
  const QListWidgetItem* item = ListBox1->item(row);
  if (item == nullptr) return {};
  const QRect place = ListBox1->visualItemRect(item);
  // As the style lays out an item's text: its margins on both sides of the row.
  const int margin =
      ListBox1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox1) + 1;
  const int room = ListBox1->viewport()->width() - place.left() - 2 * margin;
  return QFontMetrics(item->font()).elidedText(item->text(), Qt::ElideMiddle, room);
}

}  // namespace window
