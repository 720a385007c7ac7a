#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace window {

// Where a command shows: a menu of the main menu (Bar: the bar itself), or no menu at all, for
// commands reached only by a button or a key.
enum class MenuId {
  None,
  Bar,
  File,
  Import,
  Export,
  Edit,
  Range,
  View,
  Vision,
  Settings,
  Windows,
  Help
};

// When a command can be chosen; the window answers for each at every change of its state.
enum class When { Always, Never, CanUndo, CanRedo, TwoSelected, LastTool, SheetOpen };

// One command of the window: every menu item, button and key is one row, and the menus, the
// toolbar, the buttons and the keyboard help are all made from the rows.
struct ActionRow {
  // The object name; a row without one is a separator in its menu.
  const char* id = nullptr;
  QString text;
  QList<QKeySequence> keys;
  MenuId menu = MenuId::None;
  When enabled = When::Always;
  QString tip;
  std::function<void()> run;
  // The form's button that runs it, by object name.
  const char* button = nullptr;
  bool checkable = false;
  bool checked = false;
  bool toolbar = false;
};

ActionRow separator(MenuId menu);

// The rows made into actions owned by `owner`, whose window's keys reach them.
class ActionTable {
 public:
  ActionTable(QWidget* owner, std::vector<ActionRow> rows);

  QAction* action(const char* id) const;
  const std::vector<ActionRow>& rows() const { return rows_; }
  // Adds the rows of `menu` to `into`, in the table's order.
  void fillMenu(QMenu* into, MenuId menu) const;
  void fillToolBar(QToolBar* into) const;
  // Lets each row's button run its action, and gives the button the row's tip.
  void bindButtons(QWidget* form) const;
  // Enables each row by its condition.
  void updateEnabled(const std::function<bool(When)>& holds) const;
  // Every key of the table with what it does, as an HTML table for the keyboard help.
  QString keyboardHelp() const;

 private:
  std::vector<ActionRow> rows_;
  std::vector<QAction*> actions_;
  std::map<std::string, QAction*> byId_;
};

}  // namespace window
