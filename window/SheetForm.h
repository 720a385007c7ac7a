#pragma once

#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "colour/Vision.h"
#include "demo/DemoSprites.h"
#include "editor/PaletteEditor.h"
#include "editor/WindowHost.h"
#include "sheet/PixelCounts.h"
#include "sheet/SheetChange.h"
#include "sheet/SheetFile.h"
#include "window/SheetPicture.h"

class QButtonGroup;
class QFrame;
class QHelpEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QPainter;

namespace window {

class GridLabels;
class LevelSlider;
class LevelText;
class Overlay;
class PictureView;

// The editor's form: the sheet view and the palette tools on a dark workspace, at the places they
// have always had, with the two panels the user moves by their titles. It hands every editing
// event to the PaletteEditor and draws what the editor asks through the main window. Controls
// carry their names as Qt object names, so they can be looked up with findChild.
class SheetForm : public QWidget {
  Q_OBJECT

 public:
  SheetForm(editor::PaletteEditor& editor, QWidget* parent = nullptr);
  ~SheetForm() override;

  // The drawing the editor asks for, as WindowHost names it.
  void drawGrid(const editor::ColorTable& colors);
  void drawHighlight(std::uint8_t previous, std::uint8_t current);
  void drawSwatch(editor::DisplayColor color);
  editor::DisplayColor readGridPixel(int x, int y);
  editor::DisplayColor readPickerPixel(int x, int y);
  void showSliderLevel(editor::Channel channel, int level);
  void showLevelText(editor::Channel channel, const std::string& text);
  void showMode(editor::EditMode mode);
  void showEntryValue(editor::DisplayColor color);
  void drawSelection(const std::vector<bool>& selected);
  void showRangeLevel(editor::RangeSlider slider, int value);
  void highlightRows(int k);

  // Reads the sheet at `path` anew and shows it; what changed in the picture. Throws
  // editor::PictureError for a file that is no sheet.
  const PictureChange& loadSheet(const std::string& path);
  // The sheet as the sheet view last read it, its picture, and how many pixels use each entry.
  const sheet::SheetBuffer& sheetBuffer() const { return pictureBuffer_; }
  // What changed between the last two reads, for the other views of the sheet.
  const sheet::SheetChange& sheetChange() const { return reads_.change(); }
  const QImage& sheetPicture() const;
  const sheet::PixelCounts& pixelCounts() const { return pixelCounts_; }
  // True when the sheet view holds a sheet (after the first read, and while the last one was
  // one).
  bool holdsSheet() const;

  const QImage& gridPicture() const;
  const QImage& swatchPicture() const;
  const QImage& pickerPicture() const;
  int selectedCount() const;

  // Lets go of any press on the sliders, as a release of the mouse button would, and ends the
  // sliders' gestures.
  void endSliderPresses();
  // The keys the exact-value field leaves to the sheet's Undo and Redo.
  void setHistoryKeys(QList<QKeySequence> keys) { historyKeys_ = std::move(keys); }

  // The Spritesheet and Palette panels: shown or hidden from the Windows menu, moved by their
  // titles, and put back at their first places by Reset layout.
  QFrame* sheetPanel() const { return Panel1; }
  QFrame* palettePanel() const { return Panel2; }
  void togglePanel(QFrame* panel);
  void resetPlaces();
  // The smallest size that shows every panel at its place whole.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The sheet as a player with `vision` sees it, at `severity` (0.1 to 1 for the three
  // dichromacies): the sheet view, and through it the Zoom dock. The grid keeps the true colours
  // and the file is never touched.
  void setVision(colour::Vision vision, double severity);
  colour::Vision vision() const { return vision_; }
  // The sheet the views show: the sheet view's read, its palette as the vision sees it.
  const sheet::SheetBuffer& shownSheet() const;

  // The view options.
  // The row and column numbers around the grid: the Palette panel grows to hold them.
  void setGridLabels(bool shown);
  void setUsedMarksShown(bool shown);
  void setSheetHighlight(bool shown);
  bool sheetHighlight() const { return sheetHighlight_; }
  // The sheet pixels the highlight marks: 255 where a pixel uses a selected entry, else 0; null
  // while the highlight is off or no sheet is shown.
  const QImage& highlightMask() const { return highlightMask_; }
  // The entry under the last press of the grid or the last pick, as the highlights show it.
  std::uint8_t selectedShown() const { return selectedShown_; }

  // The status of sheet pixel `pixel`, and the eyedropper on it, for every view of the sheet.
  void showPixelStatus(QPoint pixel);
  void pickPixel(QPoint pixel);

  // The hidden demo buttons: they write the demo sheets next to the open one.
  void runCustomDemo();
  void runStandardDemo();

 signals:
  // The pointer is over something the status bar describes, or has left it.
  void pointerStatus(const QString& text);
  void pointerLeft();
  // The sheet view or the grid chose entry `index` (the Zoom view's highlight follows it).
  void entryShown(std::uint8_t index);
  void selectionChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void createSheetPanel();
  void createPalettePanel();
  void createScriptsPanel();
  void createDemoButtons();
  void createRangeTools();
  void createExchange();
  void createViews();
  void setToolTips();

  // Panel titles: a press grabs the panel, moves drag it, the release lets go.
  void grabPanel(QFrame* panel, int x, int y);
  void dragPanel(QFrame* panel, int x, int y);
  void keepInside(QFrame* panel);
  QFrame* panelOfTitle(QObject* title) const;

  // A press on the palette grid at grid pixel (x, y), handed to the editor as a press on an
  // entry or off the cells.
  void pressGrid(int x, int y, Qt::KeyboardModifiers held);
  bool gridKey(int key);
  bool sheetViewEvent(QEvent* event);
  bool gridEvent(QEvent* event);

  QSlider* slider(editor::Channel channel) const;
  LevelText* levelLabel(editor::Channel channel) const;
  // A slider notification: a thumb drag belongs to its press, a key press, wheel step or groove
  // click to the run of them that ends after a pause.
  void sliderAction(LevelSlider* bar, editor::Channel channel);
  void beginSliderGesture();
  void endSliderGesture();

  LevelSlider* rangeSlider(editor::RangeSlider slider) const;
  QLabel* rangeLabel(editor::RangeSlider slider) const;
  QSpinBox* amountField(editor::RangeSlider slider) const;
  // Runs a range tool by the amount typed into its field.
  void applyAmount(editor::RangeSlider slider);
  // As for the level sliders: a thumb drag is one gesture, and so is a run of key presses,
  // wheel steps or groove clicks.
  void rangeSliderAction(LevelSlider* bar, editor::RangeSlider slider);
  void beginRangeGesture(editor::RangeSlider slider);
  void endRangeGesture();
  void endRangeSliderPresses();
  // The selection's frames, then the selected entry's on top.
  void paintSelectionFrames();
  // The grid picture, made white at its first use.
  QImage& grid();

  void hexEditReturnPressed();
  // True for Undo and Redo keys in the exact-value field, which belong to the sheet: the field
  // neither claims them from the Edit menu nor, with nothing to undo, undoes its own text.
  bool hexEditUndoKey(QEvent* event) const;
  void markHexEdit(bool invalid);
  void paintEntryValue(editor::DisplayColor color);
  // Shows the value a finished gesture left waiting.
  void flushEntryValue();

  void showCellStatus(int x, int y);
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
  // The outlines on the sheet view around the pixels of the selected entries.
  void showSheetHighlight();

  editor::PaletteEditor& editor_;
  demo::DemoSprites demo_;

  // Panel drag state.
  bool dragging_ = false;
  QFrame* dragged_ = nullptr;
  int grabX_ = 0;
  int grabY_ = 0;
  // Each panel's first place, for Reset layout.
  std::vector<std::pair<QFrame*, QRect>> firstPlaces_;

  // The sheet view's own reads of the file, each compared with the one before, and the latest.
  sheet::SheetReads reads_;
  const sheet::SheetBuffer& pictureBuffer_ = reads_.buffer();
  SheetPicture sheetPicture_;
  PictureChange pictureChange_;
  sheet::PixelCounts pixelCounts_;
  colour::Vision vision_ = colour::Vision::Normal;
  double severity_ = 1.0;
  // The read with its palette simulated, while a vision other than the normal one is chosen.
  sheet::SheetBuffer seenBuffer_;
  // Brings seenBuffer_ up to the read.
  void simulatePalette();

  QTimer* stepRun_ = nullptr;
  bool sliderGesture_ = false;
  QTimer* rangeRun_ = nullptr;
  std::optional<editor::RangeSlider> rangeGesture_;
  QList<QKeySequence> historyKeys_;
  bool hexInvalid_ = false;
  // The exact value follows a drag at most this often: painting the field and its label cost
  // more than the rest of a slider notification.
  QTimer* entryValueRun_ = nullptr;
  std::optional<editor::DisplayColor> pendingEntryValue_;

  // The selection as last drawn, and the entry the yellow frame is on.
  std::vector<bool> selection_;
  std::optional<std::uint8_t> framedEntry_;

  bool usedMarksShown_ = true;
  // The cells whose used mark is drawn.
  std::array<bool, sheet::kPaletteEntries> marked_{};
  // The cell (Copy Single) or row (Copy Row) framed as the drop target during a press on the grid.
  std::optional<QRect> dropTarget_;
  bool gridPressed_ = false;
  std::uint8_t selectedShown_ = 0;
  bool sheetHighlight_ = true;
  QImage highlightMask_;
  // The read and the selection the highlight was made from.
  std::uint64_t highlightedRead_ = 0;
  std::vector<bool> highlightedSelection_;

  // The picker pixel the ring is drawn around, and the first picker pixel of each 15-bit colour
  // (-1: none), made at the first use.
  std::optional<QPoint> ringAt_;
  std::vector<int> pickerPlaces_;
  std::optional<QPoint> lastPick_;

  // Controls.
  QFrame* Panel4 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  PictureView* Image1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label2 = nullptr;
  PictureView* Image2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button10 = nullptr;
  LevelSlider* TrackBar1 = nullptr;
  LevelSlider* TrackBar2 = nullptr;
  LevelSlider* TrackBar3 = nullptr;
  LevelText* Label6 = nullptr;
  LevelText* Label7 = nullptr;
  LevelText* Label8 = nullptr;
  PictureView* Image4 = nullptr;
  PictureView* Image5 = nullptr;
  PictureView* Image3 = nullptr;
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
  QSpinBox* HueEdit = nullptr;
  QSpinBox* SaturationEdit = nullptr;
  QSpinBox* LightnessEdit = nullptr;
  LevelSlider* TrackBar4 = nullptr;
  LevelSlider* TrackBar5 = nullptr;
  LevelSlider* TrackBar6 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button8 = nullptr;
  Overlay* GridMarks = nullptr;
  GridLabels* GridLabels1 = nullptr;
  // How far the grid labels push the Palette panel's controls right and down.
  QPoint labelOffset_;
  Overlay* PickerRing = nullptr;
  QButtonGroup* ModeButtons = nullptr;
};

}  // namespace window
