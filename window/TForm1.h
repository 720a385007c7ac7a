#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/DemoSprites.h"
#include "editor/PaletteEditor.h"
#include "editor/WindowHost.h"
#include "sheet/PixelCounts.h"
#include "sheet/SheetFile.h"
#include "window/RecentSheets.h"
#include "window/SheetPicture.h"

class QAction;
class QButtonGroup;
class QSizeGrip;
class QFileSystemWatcher;
class QTimer;
class QFrame;
class QHelpEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QSizeGrip;

namespace window {
class LevelSlider;
class Overlay;
class PictureView;
class VariantsView;
class ZoomView;
}  // namespace window

// The program's one window. It lays out the sheet view and the palette tools on a dark workspace,
// carries the main menu, moves and hides the panels, and hands every editing event to its
// PaletteEditor, which drives it back through WindowHost. Controls carry their names as Qt object
// names too, so they can be looked up with findChild.
class TForm1 : public QMainWindow, public editor::WindowHost {
  Q_OBJECT

 public:
  // Chooses the file for askOpenFile in place of the dialog; given the initial directory, returns
  // the path or nothing for a cancel. For tests that cannot answer a modal dialog; empty means the
  // real dialog.
  using OpenFileChooser = std::function<std::optional<std::string>(const std::string&)>;

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  editor::PaletteEditor& editor() { return editor_; }
  void setOpenFileChooser(OpenFileChooser chooser) { openFileChooser_ = std::move(chooser); }
  // The sheet the first activation opens in place of asking (palette-editor FILE); call it before
  // the window is shown.
  void setStartFile(std::string path) { startFile_ = std::move(path); }

  // The pictures as drawn so far.
  const QImage& gridPicture() const;
  const QImage& swatchPicture() const;
  const QImage& pickerPicture() const;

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
  void watchSheetLock(bool watching) override;

  // The Zoom panel's view, and how many pixels use each entry as the sheet view last read it.
  window::ZoomView* zoomView() const { return ZoomView1; }
  const sheet::PixelCounts& pixelCounts() const { return pixelCounts_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The workspace and its panels, each part one panel; the main menu, each part one menu.
  void createControls();
  void createSheetPanel();
  void createPalettePanel();
  void createHistoryPanel();
  void createZoomFrame();
  void createScriptsPanel();
  void createDemoButtons();
  // The watch that tells the editor when another program changed the sheet.
  void createSheetWatch();
  void createMenu();
  void createFileMenu();
  void createEditMenu();
  void createSettingsMenu();
  void createWindowsMenu();
  void FormCreate();
  void FormResize();
  void openStartFile();

  void Spritesheet1Click();
  void Palette9Click();
  void History1Click();
  void About1Click();
  void toggleWindow(QAction* item, QFrame* panel);

  // Panel titles: a press grabs the panel, moves drag it, the release lets go.
  void Label1MouseDown(int x, int y);
  void Label1MouseMove(int x, int y);
  void Label1MouseUp();
  void Label2MouseDown(int x, int y);
  void Label2MouseMove(int x, int y);
  void Label2MouseUp();
  void Label3MouseDown(int x, int y);
  void Label3MouseMove(int x, int y);
  void Label3MouseUp();
  void grabPanel(const char* key, QFrame* panel, int x, int y);
  // A press on the palette grid at grid pixel (x, y), handed to the editor as a press on an
  // entry or off the cells.
  void pressGrid(int x, int y, Qt::KeyboardModifiers held);
  void dragPanel(const char* key, QFrame* panel, int x, int y);

  QSlider* slider(editor::Channel channel) const;
  // Lets go of any press on the sliders, as a release of the mouse button would, and ends the
  // slider's gesture.
  void endSliderPresses();
  // A slider notification: a thumb drag belongs to its press, a key press, wheel step or groove
  // click to the run of them that ends after a pause.
  void sliderAction(window::LevelSlider* bar, editor::Channel channel);
  void beginSliderGesture();
  void endSliderGesture();
  // Watches the open sheet, so that a change another program makes is shown.
  void watchSheet(const std::string& path);
  QLabel* levelLabel(editor::Channel channel) const;

  // The range tools: the Range menu, the Edit menu's selection items and the tool strip at the
  // Palette panel's right.
  void createRangeTools();
  void createRangeMenu();
  window::LevelSlider* rangeSlider(editor::RangeSlider slider) const;
  QLabel* rangeLabel(editor::RangeSlider slider) const;
  // As for the level sliders: a thumb drag is one gesture, and so is a run of key presses,
  // wheel steps or groove clicks.
  void rangeSliderAction(window::LevelSlider* bar, editor::RangeSlider slider);
  void beginRangeGesture(editor::RangeSlider slider);
  void endRangeGesture();
  void endRangeSliderPresses();
  // The selection's frames, then the selected entry's on top.
  void paintSelectionFrames();
  // The grid picture, made white at its first use.
  QImage& grid();
  // The palette exchange: the File menu's import and export, the grid's clipboard keys and the
  // exact-value field.
  void createExchange();
  void HexEditReturnPressed();
  // True for Undo and Redo keys in the exact-value field, which belong to the sheet: the field
  // neither claims them from the Edit menu nor, with nothing to undo, undoes its own text.
  bool hexEditUndoKey(QEvent* event) const;
  // Marks the exact-value field's text as no colour, or takes the mark away.
  void markHexEdit(bool invalid);
  // The variants panel: the sheet in each sprite palette row, from the bytes the sheet view reads.
  void createVariants();
  void Variants1Click();
  void VariantsTitleMouseDown(int x, int y);
  void VariantsTitleMouseMove(int x, int y);
  void VariantsTitleMouseUp();
  // Hands the shown panel the sheet view's last read; nothing while the panel is hidden.
  void showVariants();
  // Grows the window, when it is too small, so that the panel fits the workspace.
  void fitVariantsPanel();

  // The views around the sheet: the Zoom panel, the status bar's pointer information and "Saved"
  // note, the eyedropper, the used-entry marks, the grid's keys, the picker's ring; and the
  // window's own: panels kept inside, Reset layout, mnemonics, tooltips, recent sheets.
  void createViews();
  void createZoomPanel();
  void createViewMenus();
  void setToolTips();
  // Handles the views' events ahead of eventFilter's own; true when the event is used up.
  bool viewEvent(QObject* watched, QEvent* event);
  bool zoomPanelEdgeEvent(QEvent* event);
  void layoutZoomPanel();
  void Zoom1Click();
  void ResetLayout1Click();
  // Moves `panel` so that its title bar is inside the workspace.
  void keepInside(QFrame* panel);
  void fitToScreen();
  // The sheet view reloaded its picture; `part` changed.
  void sheetPictureChanged(const QRect& part);
  void showPixelStatus(QPoint pixel);
  void showCellStatus(int x, int y);
  void showPointerStatus(const QString& text);
  void clearPointerStatus();
  void pickPixel(QPoint pixel);
  bool gridKey(int key);
  void showGridToolTip(const QPoint& at, const QPoint& global);
  void showPassingToolTip(QWidget* view, const QHelpEvent* help);
  // The used-entry marks and the drop target, over the grid.
  void paintGridMarks(QPainter& painter, const QRect& part);
  void showUsedMarks();
  void showDropTarget(int x, int y);
  // The ring on the picker at the colour being edited.
  void paintPickerRing(QPainter& painter, const QRect& part);
  void showPickerRing(editor::DisplayColor color);
  void showSelected(std::uint8_t index);
  void checkModeButton(editor::EditMode mode);
  void fillRecentMenu();
  void OpenRecentClick(const QString& path);

  editor::PaletteEditor editor_{*this};
  demo::DemoSprites demo_{editor_.buffer(), editor_.newSheetBuffer()};
  OpenFileChooser openFileChooser_;
  bool activated_ = false;
  std::optional<std::string> startFile_;

  // Panel drag state.
  bool dragging_ = false;
  std::string panelKey_;
  int grabX_ = 0;
  int grabY_ = 0;

  // The sheet view's own read of the file.
  sheet::SheetBuffer pictureBuffer_;
  sheet::SheetFile pictureFile_{pictureBuffer_};
  window::SheetPicture sheetPicture_;

  QFileSystemWatcher* watcher_ = nullptr;
  std::string watchedPath_;
  QTimer* outsideChange_ = nullptr;
  // Ticks while another program holds the sheet's lock.
  QTimer* lockPoll_ = nullptr;
  QTimer* stepRun_ = nullptr;
  bool sliderGesture_ = false;
  // The exact-value field shows its text as no colour.
  bool hexInvalid_ = false;
  // The exact value follows a drag at most this often: painting the field and its label cost
  // more than the rest of a slider notification.
  QTimer* entryValueRun_ = nullptr;
  std::optional<editor::DisplayColor> pendingEntryValue_;
  void paintEntryValue(editor::DisplayColor color);
  // Shows the value a finished gesture left waiting.
  void flushEntryValue();

  // The selection as last drawn, and the entry the yellow frame is on.
  std::vector<bool> selection_;
  std::optional<std::uint8_t> framedEntry_;
  QTimer* rangeRun_ = nullptr;
  std::optional<editor::RangeSlider> rangeGesture_;

  // Error texts waiting for the box that is up to close.
  std::deque<std::string> pendingErrors_;
  bool showingErrors_ = false;

  // Controls.
  QFrame* Panel4 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  window::PictureView* Image1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label2 = nullptr;
  window::PictureView* Image2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button10 = nullptr;
  window::LevelSlider* TrackBar1 = nullptr;
  window::LevelSlider* TrackBar2 = nullptr;
  window::LevelSlider* TrackBar3 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  window::PictureView* Image4 = nullptr;
  window::PictureView* Image5 = nullptr;
  window::PictureView* Image3 = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* Label3 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* Button3 = nullptr;
  QFrame* Panel5 = nullptr;
  QLabel* Label4 = nullptr;
  QFrame* Panel6 = nullptr;
  QLabel* Label5 = nullptr;
  QPushButton* Custom = nullptr;
  QPushButton* standard = nullptr;
  QLineEdit* HexEdit = nullptr;
  QLabel* Bgr555Label = nullptr;
  // The range tool strip.
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label13 = nullptr;
  window::LevelSlider* TrackBar4 = nullptr;
  window::LevelSlider* TrackBar5 = nullptr;
  window::LevelSlider* TrackBar6 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button8 = nullptr;
  QFrame* VariantsPanel = nullptr;
  QLabel* VariantsTitle = nullptr;
  window::VariantsView* VariantsView1 = nullptr;
  QSizeGrip* VariantsGrip = nullptr;

  // Main menu.
  QMenu* File1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Save = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Importpalette1 = nullptr;
  QAction* Importwholepalette1 = nullptr;
  QAction* Importselectedrow1 = nullptr;
  QMenu* Exportpalette1 = nullptr;
  QAction* Exportwholepalette1 = nullptr;
  QAction* Exportselectedrow1 = nullptr;
  QMenu* Edit1 = nullptr;
  QAction* Converttonewlurvan1 = nullptr;
  QAction* Reverttooldlurvan1 = nullptr;
  QAction* Undo1 = nullptr;
  QAction* Redo1 = nullptr;
  QMenu* Settings1 = nullptr;
  QAction* Oldlurvanportraitmode1 = nullptr;
  QMenu* Windows1 = nullptr;
  QAction* Spritesheet1 = nullptr;
  QAction* Palette9 = nullptr;
  QAction* History1 = nullptr;
  QAction* Variants1 = nullptr;
  QAction* VariantsSpritesOnly1 = nullptr;
  QAction* VariantsWholeSheet1 = nullptr;
  QAction* VariantsPortraitStrip1 = nullptr;
  QAction* Zoom1 = nullptr;
  QAction* Scripts1 = nullptr;
  QAction* About1 = nullptr;
  QAction* Selectrow1 = nullptr;
  QAction* Selectoneentry1 = nullptr;
  QAction* Copyrangeto1 = nullptr;
  QMenu* Range1 = nullptr;
  QAction* Swapredandblue1 = nullptr;
  QAction* Swapredandgreen1 = nullptr;
  QAction* Swapgreenandblue1 = nullptr;
  QAction* Rotatetogbr1 = nullptr;
  QAction* Rotatetobrg1 = nullptr;
  QAction* Gradient1 = nullptr;
  QAction* Gradientinoklab1 = nullptr;
  QAction* Reverse1 = nullptr;
  QAction* Sortbylightness1 = nullptr;
  QAction* Sortbyhue1 = nullptr;
  QAction* Swapentries1 = nullptr;

  // The views around the sheet.
  window::ZoomView* ZoomView1 = nullptr;
  QSizeGrip* ZoomGrip = nullptr;
  window::Overlay* GridMarks = nullptr;
  window::Overlay* PickerRing = nullptr;
  QLabel* SavedLabel = nullptr;
  QTimer* savedShown_ = nullptr;
  QButtonGroup* ModeButtons = nullptr;
  QMenu* Openrecent1 = nullptr;
  QAction* Resetlayout1 = nullptr;
  QAction* Markusedentries1 = nullptr;
  QAction* Highlightselectedentry1 = nullptr;

  sheet::PixelCounts pixelCounts_;
  // The cells whose used mark is drawn.
  std::array<bool, sheet::kPaletteEntries> marked_{};
  // The cell (Copy Single) or row (Copy Row) framed as the drop target during a press on the grid.
  std::optional<QRect> dropTarget_;
  bool gridPressed_ = false;
  std::uint8_t selectedShown_ = 0;
  // The picker pixel the ring is drawn around, and the first picker pixel of each 15-bit colour
  // (-1: none), made at the first use.
  std::optional<QPoint> ringAt_;
  std::vector<int> pickerPlaces_;
  std::optional<QPoint> lastPick_;
  // The status bar's message is the pointer's.
  QString pointerStatus_;
  // Each panel's first place, for Reset layout.
  std::vector<std::pair<QFrame*, QRect>> firstPlaces_;
  bool fitted_ = false;
  // A drag on the Zoom panel's right or bottom edge, or both.
  Qt::Edges resizing_;
  QPoint resizeFrom_;
  QSize resizeSize_;
  window::RecentSheets recent_;
  // The caption the window's title ends with.
  QString caption_;
};
