#pragma once

#include <QMainWindow>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "colour/Vision.h"
#include "editor/PaletteEditor.h"
#include "editor/WindowHost.h"
#include "sheet/PixelCounts.h"
#include "window/ActionTable.h"
#include "window/RecentSheets.h"

class QFileSystemWatcher;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QTimer;
class QToolBar;

namespace window {

class HistoryDock;
struct PictureChange;
class SheetForm;
class TeamsDock;
class RampDock;
class SheetsDock;
class VariantsDock;
class ZoomDock;
class ZoomView;

// The program's one window, a shell: the form in the centre inside a scroll area, the docks
// around it, the menus and the toolbar made from the action table, the status bar. It hands
// the editor's requests to the part that shows them and keeps the layout between runs.
class MainWindow : public QMainWindow, public editor::WindowHost {
  Q_OBJECT

 public:
  // Chooses the file for askOpenFile in place of the dialog; given the initial directory, returns
  // the path or nothing for a cancel. For tests that cannot answer a modal dialog; empty means the
  // real dialog.
  using OpenFileChooser = std::function<std::optional<std::string>(const std::string&)>;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  editor::PaletteEditor& editor() { return editor_; }
  void setOpenFileChooser(OpenFileChooser chooser) { openFileChooser_ = std::move(chooser); }
  // Chooses the picture to make a sheet from (`save` false, given the folder to start in) or the
  // sheet to write (`save` true, given the name offered), in place of the file dialogs; for
  // tests, as the open chooser.
  using PictureChooser = std::function<std::optional<std::string>(bool save, const std::string&)>;
  void setPictureChooser(PictureChooser chooser) { pictureChooser_ = std::move(chooser); }
  // The sheet the first activation opens in place of asking (palette-editor FILE); call it before
  // the window is shown.
  void setStartFile(std::string path) { startFile_ = std::move(path); }

  // The layout: the window's place and size and the docks', kept in the user's settings. The
  // window restores the last one, when it fits the screen it opens on, and saves its own when it
  // closes, once this was called; without it the window opens in the default layout and keeps
  // nothing (as under test).
  void rememberLayout();
  // The default layout on the screen's free area: the form at the left, the Zoom dock beside it
  // with the room that is left; the History and Variants docks, hidden, have their place below
  // the Zoom dock, in tabs.
  void resetLayout();

  SheetForm* form() const { return form_; }
  ZoomView* zoomView() const;
  HistoryDock* historyDock() const { return historyDock_; }
  ZoomDock* zoomDock() const { return zoomDock_; }
  VariantsDock* variantsDock() const { return variantsDock_; }
  TeamsDock* teamsDock() const { return teamsDock_; }
  SheetsDock* sheetsDock() const { return sheetsDock_; }
  RampDock* rampDock() const { return rampDock_; }
  // Chooses the folder File > Open folder shows, in place of the dialog; for tests.
  using FolderChooser = std::function<std::optional<std::string>()>;
  void setFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }
  // Chooses the sheets Edit > Apply rows to sheets works on when no folder is open, in place of
  // the dialog; for tests.
  using SheetsChooser = std::function<std::vector<std::string>()>;
  void setSheetsChooser(SheetsChooser chooser) { sheetsChooser_ = std::move(chooser); }
  const ActionTable& actions() const { return *actions_; }

  // The pictures as drawn so far.
  const QImage& gridPicture() const;
  const QImage& swatchPicture() const;
  const QImage& pickerPicture() const;
  const sheet::PixelCounts& pixelCounts() const;

  // WindowHost.
  std::optional<std::string> askOpenFile(const std::string& initialDirectory) override;
  void loadSheetPicture(const std::string& path) override;
  void drawGrid(const editor::ColorTable& colors) override;
  void drawHighlight(std::uint8_t previous, std::uint8_t current) override;
  void drawSwatch(editor::DisplayColor color) override;
  editor::DisplayColor readGridPixel(int x, int y) override;
  void showSliderLevel(editor::Channel channel, int level) override;
  void showLevelText(editor::Channel channel, const std::string& text) override;
  editor::DisplayColor readPickerPixel(int x, int y) override;
  void showMode(editor::EditMode mode) override;
  void closeWindow() override;
  void showError(const std::string& text) override;
  void showHistory(const editor::HistoryView& view) override;
  std::optional<editor::PaletteFileChoice> askPaletteFile(
      const editor::PaletteFileRequest& request) override;
  void showStatus(const std::string& text) override;
  void setClipboardText(const std::string& text) override;
  void showEntryValue(editor::DisplayColor color) override;
  void drawSelection(const std::vector<bool>& selected) override;
  void showRangeLevel(editor::RangeSlider slider, int value) override;
  std::optional<int> askEntryIndex(const std::string& question, int suggested) override;
  void highlightRows(int k) override;
  void sheetOpened(const std::string& path) override;
  void showSaved(const std::string& fileName) override;
  void showDone(const std::string& text) override;
  void watchSheetLock(bool watching) override;
  editor::PictureOffer offerSheetFromPicture(const std::string& refusal,
                                             const std::string& picturePath) override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::vector<ActionRow> actionRows();
  void createDocks();
  void createMenus();
  void createStatusBar();
  // The watch that tells the editor when another program changed the sheet.
  void createSheetWatch();
  void openStartFile();
  // Watches the open sheet, so that a change another program makes is shown.
  void watchSheet(const std::string& path);
  // Enables the commands by the editor's state, and names the ones that say their target.
  void updateActions();
  bool checked(const char* id) const;
  void toggleDock(QDockWidget* dock);
  void showVariants();
  void showTeams();
  void showRamp();
  // Edit > Colours from picture.
  void coloursFromPicture();
  // Edit > Apply rows to sheets: the dialog, then the work off the window's thread while a
  // progress dialog counts the sheets.
  void applyRowsToSheets();
  // View > Vision: the sheet's views as a player with `vision` sees them.
  void chooseVision(colour::Vision vision);
  void setSeverity(int tenths);
  void createVisionMenu(QMenu* view);
  void sheetPictureChanged(const PictureChange& change);
  void showPointerStatus(const QString& text);
  void clearPointerStatus();
  void fillRecentMenu();
  void openRecent(const QString& path);
  void showAbout();
  void showKeyboardHelp();
  void escape();
  // File > Make a sheet from picture.
  void makeSheetFromPicture();
  // File > Open folder: its sheets in the Sheets dock.
  void openFolder();
  std::optional<std::string> askPicturePath(bool save, const std::string& suggested);
  // Where the sheet made from `picturePath` goes: beside it, under its name, asked.
  std::optional<editor::SheetTarget> askSheetTarget(const std::string& picturePath);
  // The layout read back from the settings, when there is one and it fits the screen.
  bool restoreSavedLayout();
  void saveLayout();
  QRect availableArea() const;

  editor::PaletteEditor editor_{*this};
  OpenFileChooser openFileChooser_;
  PictureChooser pictureChooser_;
  bool activated_ = false;
  std::optional<std::string> startFile_;
  bool layoutRemembered_ = false;
  bool placed_ = false;
  editor::HistoryView history_;

  SheetForm* form_ = nullptr;
  QScrollArea* formArea_ = nullptr;
  HistoryDock* historyDock_ = nullptr;
  ZoomDock* zoomDock_ = nullptr;
  VariantsDock* variantsDock_ = nullptr;
  TeamsDock* teamsDock_ = nullptr;
  SheetsDock* sheetsDock_ = nullptr;
  RampDock* rampDock_ = nullptr;
  FolderChooser folderChooser_;
  SheetsChooser sheetsChooser_;
  std::unique_ptr<ActionTable> actions_;
  QToolBar* toolBar_ = nullptr;
  QMenu* Openrecent1 = nullptr;
  QLabel* SavedLabel = nullptr;
  QLabel* VisionLabel = nullptr;
  QSlider* SeveritySlider = nullptr;
  colour::Vision vision_ = colour::Vision::Normal;
  int severityTenths_ = colour::kSeveritySteps;
  QTimer* savedShown_ = nullptr;

  QFileSystemWatcher* watcher_ = nullptr;
  std::string watchedPath_;
  QTimer* outsideChange_ = nullptr;
  // Ticks while another program holds the sheet's lock.
  QTimer* lockPoll_ = nullptr;

  // Error texts waiting for the box that is up to close.
  std::deque<std::string> pendingErrors_;
  bool showingErrors_ = false;
  // The status bar's message is the pointer's.
  QString pointerStatus_;
  RecentSheets recent_;
  // The caption the window's title ends with.
  QString caption_;
};

}  // namespace window
