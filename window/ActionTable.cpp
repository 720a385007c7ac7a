#include "window/ActionTable.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

namespace window {

ActionRow separator(MenuId menu) {
  ActionRow row;
  row.menu = menu;
  return row;
}

ActionTable::ActionTable(QWidget* owner, std::vector<ActionRow> rows) : rows_(std::move(rows)) {
  for (const ActionRow& row : rows_) {
    auto* action = new QAction(row.text, owner);
    if (row.id == nullptr) {
      action->setSeparator(true);
    } else {
      action->setObjectName(QString::fromLatin1(row.id));
      byId_[row.id] = action;
    }
    action->setShortcuts(row.keys);
    action->setCheckable(row.checkable);
    action->setChecked(row.checked);
    action->setEnabled(row.enabled != When::Never);
    if (!row.tip.isEmpty()) {
      const QString keys = QKeySequence::listToString(row.keys, QKeySequence::NativeText);
      const QString tip = keys.isEmpty() ? row.tip : QStringLiteral("%1 (%2)").arg(row.tip, keys);
      action->setToolTip(tip);
      action->setStatusTip(row.tip);
    }
    // Keys of commands in no menu still reach them through the window.
    if (row.menu == MenuId::None) owner->addAction(action);
    if (row.run) QObject::connect(action, &QAction::triggered, owner, [run = row.run] { run(); });
    actions_.push_back(action);
  }
}

QAction* ActionTable::action(const char* id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

void ActionTable::fillMenu(QMenu* into, MenuId menu) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].menu == menu) into->addAction(actions_[i]);
}

void ActionTable::fillToolBar(QToolBar* into) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].toolbar) continue;
    QAction* action = actions_[i];
    // A toolbar button made for an action takes every change of it as a new button: its icon is
    // set anew and the window lays itself out again. Undo's text and tip change with every
    // notification of a drag, so the button stands for a stand-in of its own, with a fixed short
    // name, and follows only the action's enabled state and tip.
    auto* standIn = new QAction(action->iconText(), into);
    standIn->setObjectName(action->objectName() + QStringLiteral("Tool"));
    standIn->setIcon(action->icon());
    standIn->setEnabled(action->isEnabled());
    into->addAction(standIn);
    QWidget* button = into->widgetForAction(standIn);
    button->setToolTip(action->toolTip());
    QObject::connect(standIn, &QAction::triggered, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [standIn, action, button] {
      standIn->setEnabled(action->isEnabled());
      if (button->toolTip() != action->toolTip()) button->setToolTip(action->toolTip());
    });
  }
}

void ActionTable::bindButtons(QWidget* form) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].button == nullptr) continue;
    auto* button = form->findChild<QPushButton*>(QString::fromLatin1(rows_[i].button));
    if (button == nullptr) continue;
    QAction* action = actions_[i];
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    button->setToolTip(action->toolTip());
    button->setStatusTip(action->statusTip());
  }
}

void ActionTable::updateEnabled(const std::function<bool(When)>& holds) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == nullptr || rows_[i].enabled == When::Always) continue;
    actions_[i]->setEnabled(holds(rows_[i].enabled));
  }
}

QString ActionTable::keyboardHelp() const {
  QString html = QStringLiteral("<table cellspacing=\"4\">");
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].keys.isEmpty()) continue;
    QString what = rows_[i].tip.isEmpty() ? rows_[i].text : rows_[i].tip;
    what.remove(QLatin1Char('&'));
    html +=
        QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
            .arg(
                QKeySequence::listToString(rows_[i].keys, QKeySequence::NativeText).toHtmlEscaped(),
                what.toHtmlEscaped());
  }
  return html + QStringLiteral("</table>");
}

}  // namespace window
