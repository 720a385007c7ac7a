// TForm1's views around the sheet (the Zoom panel, the status bar's pointer information, the
// eyedropper, the used-entry marks, the grid's keys, the picker's ring) and the window's own
// conveniences (panels kept inside, Reset layout, mnemonics, tooltips, recent sheets).

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <cmath>

#include "editor/GridGeometry.h"
#include "editor/PixelInfo.h"
#include "sheet/Palette.h"
#include "window/LevelSlider.h"
#include "window/Overlay.h"
#include "window/PictureView.h"
#include "window/Pictures.h"
#include "window/Placement.h"
#include "window/TForm1.h"
#include "window/ZoomView.h"

using editor::DisplayColor;
using editor::EditMode;

namespace {

// The Zoom panel: right of the palette panel and inside the first workspace, as tall as the
// sheet's, where the History panel also starts (both are hidden at first).
constexpr QRect kZoomPlace(568, 2, 255, 508);
// createZoomPanel sets this as Panel5's minimum size, and the edge drag in zoomPanelEdgeEvent
// reads it back from there as its lower limit.
constexpr QSize kZoomSmallest(120, 100);
// Inside every panel: the frame and a margin around the title and the contents.
constexpr int kPanelInset = 2;
constexpr int kTitleHeight = 16;
// First row below the title, 2 + 16 = 18. The Zoom view starts here, and keepInside passes it on
// as the height of a panel's title strip.
constexpr int kTitleBottom = kPanelInset + kTitleHeight;
// The strip along the Zoom panel's right and bottom edges that resizes it.
constexpr int kResizeEdge = 4;

// How long "Saved knight.bmp" stays.
constexpr int kSavedShownFor = 4000;

// The used-entry mark: a dot at the lower right of the cell's square, clear of the centre the
// editor reads an entry's colour from and of the square's first pixel the grid redraw looks at.
constexpr int kMarkOffset = 8;
// With the offset of 8 the dot covers columns and rows 8 to 10, counted from the cell's left and
// top.
constexpr int kMarkSize = 3;
constexpr int kFrameExtent = editor::kCellPitch + 1;  // a cell with both its frame lines
constexpr int kLightFrom = 128;                       // luma from which a colour counts as light
const QColor kDropColour(255, 0, 255);

// The picker's ring around the colour being edited.
constexpr int kRingRadius = 4;
// Half the side of the square repainted for the ring: 4 + 3 = 7. The outer circle has radius 5,
// and the rest leaves room for half the pen's width and the antialiased fringe, so moving the ring
// leaves no traces.
constexpr int kRingReach = kRingRadius + 3;
constexpr int kLevelBits = 5;
// One key for each combination of three 5-bit levels: 1 << 15 = 32768, the size of the picker
// table.
constexpr int kColourKeys = 1 << (3 * kLevelBits);

// Paths are kept as std::string in Qt's local file name encoding. This and fromLocalPath must be
// used as a pair, or names with non-ASCII letters would not survive the round trip.
std::string toLocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString fromLocalPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// The weights add up to 1000, so the result stays on the channels' own scale. Full green alone
// gives 255 * 587 / 1000 = 149 and is light; full red gives 255 * 299 / 1000 = 76 and is dark.
bool isLight(DisplayColor colour) {
  const sheet::Channels c = sheet::splitChannels(colour);
  return (c.red * 299 + c.green * 587 + c.blue * 114) / 1000 >= kLightFrom;
}

QColor contrastOf(DisplayColor colour) { return isLight(colour) ? Qt::black : Qt::white; }

// Levels as one number, as the picker table keys them.
int colourKey(sheet::SliderLevels levels) {
  // Red takes the top five bits, green the middle and blue the low ones. Levels 31, 0, 1 give 31 *
  // 1024 + 1 = 31745. Each level must stay within 0 to 31, otherwise it spills into its neighbour
  // and the key can pass the end of the table.
  return (levels.red << (2 * kLevelBits)) | (levels.green << kLevelBits) | levels.blue;
}

QRect markRect(std::uint8_t index) {
  return {editor::cellLeft(index) + kMarkOffset, editor::cellTop(index) + kMarkOffset, kMarkSize,
          kMarkSize};
}

// A square of 2 * 7 + 1 = 15 pixels with the centre pixel in its middle. It serves both to request
// a repaint and to test whether one touches the ring.
QRect ringRect(QPoint centre) {
  return {centre.x() - kRingReach, centre.y() - kRingReach, 2 * kRingReach + 1, 2 * kRingReach + 1};
}

// Rounds down instead of cutting off the fraction: a plain cast would turn -0.4 into 0 and count a
// pointer just outside the left or top edge as inside.
QPoint pointOf(const QMouseEvent* mouse) {
  return {static_cast<int>(std::floor(mouse->position().x())),
          static_cast<int>(std::floor(mouse->position().y()))};
}

// Qt delivers the second press of a quick pair as a double click instead of a press, so both types
// must count or fast clicking would lose every other press.
bool isPress(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

}  // namespace

// The order matters. The caption is read before sheetOpened puts a file name in front of it, the
// Zoom panel must exist before the tab order names its view, the menus before their tooltips, and
// the first places are recorded once Panel5 has its geometry.
void TForm1::createViews() {
  caption_ = windowTitle();
  createZoomPanel();

  SavedLabel = new QLabel(statusBar());
  SavedLabel->setObjectName("SavedLabel");
  statusBar()->addPermanentWidget(SavedLabel);
  savedShown_ = new QTimer(this);
  // One shot for each start; showSaved restarts it, so the label is cleared only after the last
  // save of a burst.
  savedShown_->setSingleShot(true);
  savedShown_->setInterval(kSavedShownFor);
  connect(savedShown_, &QTimer::timeout, SavedLabel, &QLabel::clear);

  // The pointer over the sheet and the grid shows in the status bar.
  Image1->setMouseTracking(true);
  // Sends Image1's events past this window first. Mouse tracking is on as well, because without it
  // Qt reports moves only while a button is held and the status bar would not follow a hovering
  // pointer.
  Image1->installEventFilter(this);
  Image2->setMouseTracking(true);
  GridMarks = new window::Overlay(
      Image2, [this](QPainter& painter, const QRect& part) { paintGridMarks(painter, part); });
  GridMarks->setObjectName("GridMarks");
  PickerRing = new window::Overlay(
      Image3, [this](QPainter& painter, const QRect& part) { paintPickerRing(painter, part); });
  PickerRing->setObjectName("PickerRing");

  ModeButtons = new QButtonGroup(this);
  // Checking one button unchecks the others, which is why checkModeButton only ever checks.
  ModeButtons->setExclusive(true);
  for (QPushButton* button : {Button1, Button2, Button4}) {
    button->setCheckable(true);
    ModeButtons->addButton(button);
  }
  checkModeButton(editor_.mode());

  // Tab goes from the grid to the sliders, the buttons and the fields, in reading order.
  Image2->setFocusPolicy(Qt::StrongFocus);
  for (window::LevelSlider* bar : {TrackBar1, TrackBar2, TrackBar3})
    bar->setFocusPolicy(Qt::StrongFocus);
  const std::vector<QWidget*> order = {Image2,  TrackBar1, TrackBar2, TrackBar3, Button1,  Button2,
                                       Button4, Button10,  HexEdit,   ZoomView1, ListBox1, Button3};
  // Each call links one pair, so the pairs must be made from first to last for the chain to hold.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  createViewMenus();
  setToolTips();
  for (QFrame* panel : {Panel1, Panel2, Panel3, Panel5, Panel6})
    firstPlaces_.emplace_back(panel, panel->geometry());
}

// Builds the view, the size grip and the wiring of the Zoom panel. The view's signals end in the
// same methods as Image1's mouse events, so hovering and picking behave alike at 1:1 and zoomed.
void TForm1::createZoomPanel() {
  Panel5->setGeometry(kZoomPlace);
  Panel5->setMinimumSize(kZoomSmallest);
  // The size grip resizes the nearest sub-window above it, not the whole window.
  Panel5->setWindowFlag(Qt::SubWindow);
  Panel5->setMouseTracking(true);
  Panel5->installEventFilter(this);
  ZoomView1 = new window::ZoomView(Image1->picture(), pictureBuffer_, Panel5);
  ZoomGrip = new QSizeGrip(Panel5);
  ZoomGrip->setObjectName("ZoomGrip");
  const auto title = [this](int factor) {
    Label4->setText(QStringLiteral("Zoom %1x").arg(factor));
  };
  // The signal reports only later changes, so the title for the starting factor is set by hand.
  title(ZoomView1->factor());
  connect(ZoomView1, &window::ZoomView::factorChanged, this, title);
  connect(ZoomView1, &window::ZoomView::pointerOver, this, &TForm1::showPixelStatus);
  connect(ZoomView1, &window::ZoomView::pointerLeft, this, &TForm1::clearPointerStatus);
  connect(ZoomView1, &window::ZoomView::pixelPicked, this, &TForm1::pickPixel);
  // Must come last: it places the label, the view and the grip, and so needs all three to exist.
  layoutZoomPanel();
}

// Fits the contents to the panel's current size. At the first size of 255 by 508 the view gets 255
// - 2 - 4 = 249 by 508 - 18 - 4 = 486 pixels. The 4 pixels left free at the right and bottom
// belong to Panel5 itself, which is how zoomPanelEdgeEvent gets the mouse there.
void TForm1::layoutZoomPanel() {
  const QSize size = Panel5->size();
  Label4->setGeometry(kPanelInset, kPanelInset, size.width() - 2 * kPanelInset, kTitleHeight);
  ZoomView1->setGeometry(kPanelInset, kTitleBottom, size.width() - kPanelInset - kResizeEdge,
                         size.height() - kTitleBottom - kResizeEdge);
  const QSize grip = ZoomGrip->sizeHint();
  ZoomGrip->setGeometry(size.width() - grip.width() - kPanelInset,
                        size.height() - grip.height() - kPanelInset, grip.width(), grip.height());
  // The grip ends 2 pixels from the panel's edge and the view 4, so they overlap in the corner;
  // the grip has to lie on top to be seen and pressed.
  ZoomGrip->raise();
}

void TForm1::createViewMenus() {
  File1->setTitle(QStringLiteral("&File"));
  Open1->setText(QStringLiteral("&Open"));
  Openrecent1 = new QMenu(QStringLiteral("Open &recent"), File1);
  Openrecent1->setObjectName("Openrecent1");
  File1->insertMenu(Importpalette1->menuAction(), Openrecent1);
  connect(Openrecent1, &QMenu::aboutToShow, this, &TForm1::fillRecentMenu);
  // Filled once now as well, so the submenu has an entry before it is first opened.
  fillRecentMenu();
  Importpalette1->setTitle(QStringLiteral("&Import palette"));
  Exportpalette1->setTitle(QStringLiteral("&Export palette"));
  Importwholepalette1->setText(QStringLiteral("&Whole palette\u2026"));
  Importselectedrow1->setText(QStringLiteral("&Selected row\u2026"));
  Exportwholepalette1->setText(QStringLiteral("&Whole palette\u2026"));
  Exportselectedrow1->setText(QStringLiteral("&Selected row\u2026"));
  Save->setText(QStringLiteral("&Save"));
  Exit1->setText(QStringLiteral("E&xit"));
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  Edit1->setTitle(QStringLiteral("&Edit"));
  Converttonewlurvan1->setText(QStringLiteral("&Convert to new lurvan"));
  Reverttooldlurvan1->setText(QStringLiteral("Re&vert to old lurvan"));

  Settings1->setTitle(QStringLiteral("&Settings"));
  Oldlurvanportraitmode1->setText(QStringLiteral("&Old lurvan portrait mode"));
  Markusedentries1 = Settings1->addAction(QStringLiteral("&Mark used entries"));
  Markusedentries1->setObjectName("Markusedentries1");
  Markusedentries1->setCheckable(true);
  Markusedentries1->setChecked(true);
  // Connected after the initial check mark is set, so building the menu does not itself trigger a
  // pass over the marks.
  connect(Markusedentries1, &QAction::toggled, this, [this] { showUsedMarks(); });
  Highlightselectedentry1 = Settings1->addAction(QStringLiteral("&Highlight selected entry"));
  Highlightselectedentry1->setObjectName("Highlightselectedentry1");
  Highlightselectedentry1->setCheckable(true);
  // Switching on uses the index that showSelected stored last, so the outline appears at once
  // without a new selection. Switching off passes no index at all, since 0 is an entry like the
  // others.
  connect(Highlightselectedentry1, &QAction::toggled, this, [this](bool on) {
    ZoomView1->setHighlight(on ? std::optional(selectedShown_) : std::nullopt);
  });

  Windows1->setTitle(QStringLiteral("&Windows"));
  Spritesheet1->setText(QStringLiteral("&Spritesheet"));
  Palette9->setText(QStringLiteral("&Palette"));
  History1->setText(QStringLiteral("&History"));
  Zoom1->setText(QStringLiteral("&Zoom"));
  Zoom1->setEnabled(true);
  connect(Zoom1, &QAction::triggered, this, &TForm1::Zoom1Click);
  Scripts1->setText(QStringLiteral("S&cripts"));
  Windows1->addSeparator();
  Resetlayout1 = Windows1->addAction(QStringLiteral("&Reset layout"));
  Resetlayout1->setObjectName("Resetlayout1");
  connect(Resetlayout1, &QAction::triggered, this, &TForm1::ResetLayout1Click);

  About1->setText(QStringLiteral("&About"));
  About1->setShortcut(QKeySequence(Qt::Key_F1));

  // Qt menus do not show their actions' tooltips unless told to, and the setting holds for one
  // menu only, so each submenu is listed too.
  for (QMenu* menu :
       {File1, Openrecent1, Importpalette1, Exportpalette1, Edit1, Settings1, Windows1})
    menu->setToolTipsVisible(true);
}

void TForm1::setToolTips() {
  const auto tip = [](QWidget* widget, const char* text) {
    widget->setToolTip(QString::fromUtf8(text));
  };
  tip(Label1, "Drag to move the Spritesheet panel");
  tip(Image1,
      "The sheet at 1:1; the status bar names the pixel under the pointer.\n"
      "Alt+click or right-click a pixel to select its entry.");
  tip(Label2, "Drag to move the Palette panel");
  tip(Image2,
      "Press to select an entry; the release previews its row (Color Edit)\n"
      "or copies onto the released cell (Copy Single, Copy Row).\n"
      "Arrow keys move the selection, Enter previews;\n"
      "Ctrl+C copies the entry, Ctrl+Shift+C its row, Ctrl+V pastes.");
  tip(Button1, "Color Edit: a release on the grid previews the released row on the sheet");
  tip(Button2, "Copy Single: press on an entry and release on another to copy it there");
  tip(Button4, "Copy Row: press in a row and release in another to copy its 16 entries there");
  tip(Button10, "Put every pixel, the portrait too, in palette row 0");
  tip(TrackBar1, "Red level of the selected entry, 0-31 (arrow keys, Page Up, Page Down)");
  tip(TrackBar2, "Green level of the selected entry, 0-31 (arrow keys, Page Up, Page Down)");
  tip(TrackBar3, "Blue level of the selected entry, 0-31 (arrow keys, Page Up, Page Down)");
  tip(Label6, "The red level");
  tip(Label7, "The green level");
  tip(Label8, "The blue level");
  tip(Image4, "The colour being edited");
  tip(Image3, "Press and drag to pick the selected entry's colour; the ring marks it");
  tip(Label3, "Drag to move the History panel");
  tip(Label4, "Drag to move the Zoom panel");
  tip(ZoomView1,
      "Ctrl+wheel, Ctrl+= and Ctrl+- zoom around the pointer, Ctrl+0 goes back to 4x.\n"
      "Middle-drag or Space+drag pans.\n"
      "Alt+click or right-click a pixel to select its entry.");
  tip(ZoomGrip, "Drag to resize the Zoom panel");
  tip(Label5, "Drag to move the Scripts panel");
  tip(Custom, "Write demosprite.bmp: the open sheet's palette over blank pixels");
  tip(standard, "Write the sprite and portrait variants of every sheet in \"raw demo\"");

  Open1->setToolTip(QStringLiteral("Open a sheet (Ctrl+O)"));
  Openrecent1->setToolTip(QStringLiteral("Open one of the last ten sheets"));
  Save->setToolTip(QStringLiteral("Every change is already in the file: there is nothing to save"));
  Exit1->setToolTip(QStringLiteral("Close the editor (Ctrl+Q)"));
  Markusedentries1->setToolTip(QStringLiteral("Mark the grid cells of entries the sheet uses"));
  Highlightselectedentry1->setToolTip(
      QStringLiteral("Outline the selected entry's pixels in the Zoom panel"));
  Resetlayout1->setToolTip(QStringLiteral("Put every panel back at its first place"));
  About1->setToolTip(QStringLiteral("About the editor (F1)"));
}

// Events -----------------------------------------------------------------------------------------

bool TForm1::viewEvent(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The casts to QMouseEvent below are valid only for these types, so each branch tests this flag,
  // or the type itself, before it casts.
  const bool mouse =
      isPress(type) || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
  // Returning true ends the event here; false lets the watched widget handle it as usual.
  if (watched == Panel5) return zoomPanelEdgeEvent(event);

  if (watched == Label4) {
    if (!mouse) return false;
    const QPoint at = pointOf(static_cast<QMouseEvent*>(event));
    if (isPress(type)) grabPanel("zoom", Panel5, at.x(), at.y());
    if (type == QEvent::MouseMove) dragPanel("zoom", Panel5, at.x(), at.y());
    if (type == QEvent::MouseButtonRelease) dragging_ = false;
    return true;
  }

  if (watched == Image1) {
    if (type == QEvent::Leave) clearPointerStatus();
    // Handled here and ended, since the widget's default handling would show its tooltip without
    // the one-pixel limit that showPassingToolTip sets.
    if (type == QEvent::ToolTip) {
      showPassingToolTip(Image1, static_cast<QHelpEvent*>(event));
      return true;
    }
    if (!mouse) return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    const QPoint at = pointOf(press);
    const bool onSheet = editor::onSheet(at.x(), at.y());
    if (type == QEvent::MouseMove) {
      if (onSheet) {
        showPixelStatus(at);
      } else {
        clearPointerStatus();
      }
    }
    // A move carries no changed button, so this is false for it; isPress below also rules out the
    // release, and one click picks once.
    const bool picks =
        press->button() == Qt::RightButton ||
        (press->button() == Qt::LeftButton && (press->modifiers() & Qt::AltModifier));
    if (isPress(type) && picks && onSheet) pickPixel(at);
    return true;
  }

  if (watched == Image2) {
    if (type == QEvent::Leave) clearPointerStatus();
    if (type == QEvent::ToolTip) {
      const auto* help = static_cast<QHelpEvent*>(event);
      showGridToolTip(help->pos(), help->globalPos());
      return true;
    }
    // Keys that gridKey does not use return false and go on to the grid widget.
    if (type == QEvent::KeyPress) return gridKey(static_cast<QKeyEvent*>(event)->key());
    if (!mouse) return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    const QPoint at = pointOf(press);
    // A box raised by the press swallows its release: a move with no button ends the press too.
    if (isPress(type)) gridPressed_ = true;
    if (type == QEvent::MouseButtonRelease || press->buttons() == Qt::NoButton)
      gridPressed_ = false;
    if (type == QEvent::MouseMove) showCellStatus(at.x(), at.y());
    // Runs after gridPressed_ is settled: on a release the flag is already false, so this call
    // takes the drop frame away.
    showDropTarget(at.x(), at.y());
    // The grid still needs the event for selecting and copying; this branch only observes it.
    return false;
  }

  if (watched == Image3 && (isPress(type) || type == QEvent::MouseMove)) {
    const auto* press = static_cast<QMouseEvent*>(event);
    // Remembered only while a button is held. The point may lie outside the picture during a drag;
    // showPickerRing checks that before using it.
    if (press->buttons() != Qt::NoButton) lastPick_ = pointOf(press);
  }
  return false;
}

// A press on the edge strip stores the edges, the pointer and the panel's size; moves then resize
// from those values until a release clears resizing_. Without a drag under way, moves only choose
// the cursor.
bool TForm1::zoomPanelEdgeEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Resize) {
    // Reached however the size changed, be it an edge drag, the size grip or Reset layout.
    layoutZoomPanel();
    return false;
  }
  if (!isPress(type) && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint at = pointOf(mouse);
  Qt::Edges edges;
  // At a width of 255 the strip is x from 251 on. Right and bottom are tested separately, so the
  // corner sets both.
  if (at.x() >= Panel5->width() - kResizeEdge) edges |= Qt::RightEdge;
  if (at.y() >= Panel5->height() - kResizeEdge) edges |= Qt::BottomEdge;

  if (type == QEvent::MouseMove && resizing_ != Qt::Edges()) {
    // The whole distance since the press is added to the size at the press, not step by step. When
    // the size is held at a limit, the edge therefore meets the pointer again on the way back
    // instead of drifting from it.
    const QPoint moved = mouse->globalPosition().toPoint() - resizeFrom_;
    QSize size = resizeSize_;
    if (resizing_ & Qt::RightEdge) size.rwidth() += moved.x();
    if (resizing_ & Qt::BottomEdge) size.rheight() += moved.y();
    // Never past the workspace's right or bottom end.
    const QSize room(Panel4->width() - Panel5->x(), Panel4->height() - Panel5->y());
    // The minimum is applied last and so wins where the room is smaller than it.
    Panel5->resize(size.boundedTo(room).expandedTo(Panel5->minimumSize()));
    return true;
  }
  if (type == QEvent::MouseMove) {
    if (edges == (Qt::RightEdge | Qt::BottomEdge)) {
      Panel5->setCursor(Qt::SizeFDiagCursor);
    } else if (edges == Qt::RightEdge) {
      Panel5->setCursor(Qt::SizeHorCursor);
    } else if (edges == Qt::BottomEdge) {
      Panel5->setCursor(Qt::SizeVerCursor);
    } else {
      Panel5->unsetCursor();
    }
    // The cursor is only a hint, so the move is passed on.
    return false;
  }
  if (isPress(type) && mouse->button() == Qt::LeftButton && edges != Qt::Edges()) {
    resizing_ = edges;
    resizeFrom_ = mouse->globalPosition().toPoint();
    resizeSize_ = Panel5->size();
    Panel5->raise();
    return true;
  }
  if (type == QEvent::MouseButtonRelease && resizing_ != Qt::Edges()) {
    resizing_ = Qt::Edges();
    return true;
  }
  return false;
}

// Returns whether the key was used. The first number given to moveSelection is the step across and
// the second the step down, so Up is (0, -1).
bool TForm1::gridKey(int key) {
  switch (key) {
    case Qt::Key_Left:
      editor_.moveSelection(-1, 0);
      return true;
    case Qt::Key_Right:
      editor_.moveSelection(1, 0);
      return true;
    case Qt::Key_Up:
      editor_.moveSelection(0, -1);
      return true;
    case Qt::Key_Down:
      editor_.moveSelection(0, 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      editor_.previewSelectedRow();
      return true;
    default:
      return false;
  }
}

// Panels and the window --------------------------------------------------------------------------

void TForm1::Zoom1Click() {
  toggleWindow(Zoom1, Panel5);
  // The Zoom and History panels start at the same place, so a panel just shown is brought to the
  // front. isHidden tells whether the panel itself was hidden, even if its window is not on
  // screen.
  if (!Panel5->isHidden()) Panel5->raise();
}

// Restores position and size but leaves each panel shown or hidden as it is. The workspace may
// have changed since the places were recorded, hence the keepInside after each one.
void TForm1::ResetLayout1Click() {
  for (const auto& [panel, place] : firstPlaces_) {
    panel->setGeometry(place);
    keepInside(panel);
  }
}

// Only moves the panel; its size stays. Both position and limits are in Panel4's coordinates.
void TForm1::keepInside(QFrame* panel) {
  panel->move(window::keptInside(panel->pos(), panel->size(), kTitleBottom, Panel4->size()));
}

void TForm1::fitToScreen() {
  // Works once. With no screen yet it returns before setting the flag, so a later call can still
  // do the fitting.
  if (fitted_ || screen() == nullptr) return;
  fitted_ = true;
  const window::Fitted fitted =
      window::fittedToScreen(frameGeometry(), size(), screen()->availableGeometry());
  // Qt's size() leaves the window frame out while pos() includes it, so the client size is
  // compared with the first and the frame's corner with the second.
  if (fitted.client != size()) resize(fitted.client);
  if (fitted.frameTopLeft != pos()) move(fitted.frameTopLeft);
}

void TForm1::sheetOpened(const std::string& path) {
  const QFileInfo file(fromLocalPath(path));
  // Built from the stored caption, not the current title, or each opened sheet would add its name
  // to the one before.
  setWindowTitle(QStringLiteral("%1 \u2014 %2").arg(file.fileName(), caption_));
  // Stored as an absolute path, so the entry does not depend on the working directory.
  recent_.opened(file.absoluteFilePath());
  fillRecentMenu();
}

// Rebuilds the submenu from scratch, so it follows sheets opened and entries forgotten. An empty
// list shows one disabled line.
void TForm1::fillRecentMenu() {
  Openrecent1->clear();
  const QStringList paths = recent_.paths();
  if (paths.isEmpty()) {
    Openrecent1->addAction(QStringLiteral("No recent sheets"))->setEnabled(false);
    return;
  }
  for (int i = 0; i < paths.size(); ++i) {
    const QString path = paths[i];
    // The tenth takes 0, the key after 9.
    QString shown = path;
    // A single ampersand would be taken as a mnemonic mark and vanish from the name, so "a&b.bmp"
    // is shown from "a&&b.bmp". Only the shown text is changed; the tooltip and the click use the
    // real path.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path is filled in last, so a "%1" inside a file name is not replaced by the number.
    QAction* item = Openrecent1->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown));
    item->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
    item->setToolTip(path);
    // Each item holds its own copy of the path rather than a position in the list, which may have
    // moved on by the time of the click.
    connect(item, &QAction::triggered, this, [this, path] { OpenRecentClick(path); });
  }
}

void TForm1::OpenRecentClick(const QString& path) {
  // Files can disappear while they are listed. Such an entry is dropped with a message, and the
  // editor is not asked to open anything.
  if (!QFileInfo::exists(path)) {
    recent_.forget(path);
    fillRecentMenu();
    showError("Cannot open " + toLocalPath(path) +
              ": it is no longer there, and it was taken off File > Open recent");
    return;
  }
  editor_.openRecent(toLocalPath(path));
}

void TForm1::checkModeButton(EditMode mode) {
  // Null until createViews makes the group, so a mode reported earlier is ignored; createViews
  // then reads the mode itself.
  if (ModeButtons == nullptr) return;
  switch (mode) {
    case EditMode::None:
      Button1->setChecked(true);
      break;
    case EditMode::Single:
      Button2->setChecked(true);
      break;
    case EditMode::Row:
      Button4->setChecked(true);
      break;
  }
}

// The status bar ---------------------------------------------------------------------------------

void TForm1::showSaved(const std::string& fileName) {
  const QString text = QStringLiteral("Saved %1").arg(fromLocalPath(fileName));
  if (SavedLabel->text() != text) SavedLabel->setText(text);
  // Starting a running timer begins its interval again: saves at 0 and 3 seconds keep the text
  // until second 7.
  savedShown_->start();
}

// The pixel must lie on the sheet, because it is looked up in pictureBuffer_ without a check here.
// viewEvent tests onSheet before it calls.
void TForm1::showPixelStatus(QPoint pixel) {
  if (Image1->picture().isNull()) return;
  const std::uint8_t index = editor::pixelIndexAt(pictureBuffer_, pixel.x(), pixel.y());
  showPointerStatus(QString::fromStdString(
      editor::pixelStatus(pixel.x(), pixel.y(), index, sheet::entryColor(pictureBuffer_, index),
                          pixelCounts_[index], editor_.oldPortraitMode())));
}

void TForm1::showCellStatus(int x, int y) {
  // An empty path means no sheet is open, and then the grid's cells have nothing to report.
  if (!editor::onCell(x, y) || editor_.currentPath().empty()) {
    clearPointerStatus();
    return;
  }
  const std::uint8_t index = editor::cellAt(x, y);
  showPointerStatus(QString::fromStdString(
      editor::cellStatus(index, editor_.colorTable()[index], pixelCounts_[index])));
}

void TForm1::showPointerStatus(const QString& text) {
  // Moves within one cell produce the same text, and skipping those avoids needless redraws. The
  // comparison is with the message on show, so a text replaced by another message is put back.
  if (statusBar()->currentMessage() != text) statusBar()->showMessage(text);
  pointerStatus_ = text;
}

void TForm1::clearPointerStatus() {
  if (pointerStatus_.isEmpty()) return;
  // Clears the bar only if it still shows the pointer's text; a message put there by something
  // else in between stays.
  if (statusBar()->currentMessage() == pointerStatus_) statusBar()->clearMessage();
  pointerStatus_.clear();
}

// Qt hides a tooltip once the pointer leaves the rectangle given with it, in the view's
// coordinates. Here that is the single pixel under the pointer.
void TForm1::showPassingToolTip(QWidget* view, const QHelpEvent* help) {
  // Over a picture the pointer is there to look: the tip goes at its next move.
  QToolTip::showText(help->globalPos(), view->toolTip(), view, QRect(help->pos(), QSize(1, 1)));
}

void TForm1::showGridToolTip(const QPoint& at, const QPoint& global) {
  QString text = Image2->toolTip();
  // Over a cell of an open sheet the entry's status line goes above the general help; elsewhere
  // the help stands alone.
  if (editor::onCell(at.x(), at.y()) && !editor_.currentPath().empty()) {
    const std::uint8_t index = editor::cellAt(at.x(), at.y());
    text = QString::fromStdString(
               editor::cellStatus(index, editor_.colorTable()[index], pixelCounts_[index])) +
           QLatin1Char('\n') + text;
  }
  QToolTip::showText(global, text, Image2);
}

// The eyedropper and the views of the sheet ------------------------------------------------------

void TForm1::pickPixel(QPoint pixel) {
  if (Image1->picture().isNull()) return;
  editor_.pickEntryFromSheet(editor::pixelIndexAt(pictureBuffer_, pixel.x(), pixel.y()));
  // The pointer has not moved, so no move event would write its pixel's line again after the pick.
  showPixelStatus(pixel);
}

void TForm1::sheetPictureChanged(const QRect& part) {
  ZoomView1->pictureChanged(part);
  // The marks depend on nothing but the counts and the menu setting, so they are gone through only
  // when update reports true.
  if (pixelCounts_.update(pictureBuffer_)) showUsedMarks();
}

void TForm1::showSelected(std::uint8_t index) {
  // Stored even while highlighting is off or its menu item does not exist yet, since the item's
  // toggle reads it later.
  selectedShown_ = index;
  if (Highlightselectedentry1 != nullptr && Highlightselectedentry1->isChecked())
    ZoomView1->setHighlight(index);
}

// The grid's marks -------------------------------------------------------------------------------

void TForm1::showUsedMarks() {
  const bool shown = Markusedentries1->isChecked();
  for (std::size_t i = 0; i < marked_.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const bool mark = shown && pixelCounts_[index] > 0;
    // marked_ holds what the overlay paints. Comparing first means that a count going from 5 to 3
    // repaints nothing, while one going from 1 to 0 repaints just that cell's dot.
    if (mark == marked_[i]) continue;
    marked_[i] = mark;
    GridMarks->update(markRect(index));
  }
}

void TForm1::paintGridMarks(QPainter& painter, const QRect& part) {
  const editor::ColorTable& colours = editor_.colorTable();
  for (std::size_t i = 0; i < marked_.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    // Dots outside the part being repainted are skipped.
    if (!marked_[i] || !markRect(index).intersects(part)) continue;
    painter.fillRect(markRect(index), contrastOf(colours[i]));
  }
  if (!dropTarget_) return;
  painter.setPen(kDropColour);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1. The
  // second call draws one pixel further in, which makes a frame two pixels thick that stays within
  // the area showDropTarget repaints.
  painter.drawRect(dropTarget_->adjusted(0, 0, -1, -1));
  painter.drawRect(dropTarget_->adjusted(1, 1, -2, -2));
}

void TForm1::showDropTarget(int x, int y) {
  // Stays empty when no press is held, the pointer is off the cells or the mode copies nothing,
  // and that removes the frame.
  std::optional<QRect> target;
  if (gridPressed_ && editor::onCell(x, y)) {
    const std::uint8_t cell = editor::cellAt(x, y);
    if (editor_.mode() == EditMode::Single) {
      target = QRect(editor::cellLeft(cell), editor::cellTop(cell), kFrameExtent, kFrameExtent);
    } else if (editor_.mode() == EditMode::Row) {
      target = QRect(0, editor::cellTop(cell), editor::kGridPictureSize, kFrameExtent);
    }
  }
  if (target == dropTarget_) return;
  // The old area is requested before the target changes and the new one after. update only
  // schedules painting, so both are drawn with the new target.
  if (dropTarget_) GridMarks->update(*dropTarget_);
  dropTarget_ = target;
  if (dropTarget_) GridMarks->update(*dropTarget_);
}

// The picker's ring ------------------------------------------------------------------------------

void TForm1::showPickerRing(DisplayColor color) {
  const QImage& picker = Image3->picture();
  if (picker.isNull()) return;
  const auto keyAt = [&](QPoint p) {
    // Pixels are compared by their 5-bit levels, so slightly different colours can share one key.
    return colourKey(sheet::levelsOf(window::toDisplayColor(picker.pixel(p))));
  };
  // Built on the first call that has a picture and then kept, so later calls need no scan. Each
  // key holds the first matching pixel in reading order, or -1 if the picture has none.
  if (pickerPlaces_.empty()) {
    pickerPlaces_.assign(kColourKeys, -1);
    for (int y = 0; y < picker.height(); ++y)
      for (int x = 0; x < picker.width(); ++x) {
        int& place = pickerPlaces_[static_cast<std::size_t>(keyAt({x, y}))];
        // Row and column packed into one number: in a picture 200 wide, (5, 3) becomes 605, and
        // below 605 % 200 = 5 and 605 / 200 = 3 give it back.
        if (place < 0) place = y * picker.width() + x;
      }
  }
  const int key = colourKey(sheet::levelsOf(color));
  std::optional<QPoint> at;
  // Many pixels can share a colour key. The place last pressed wins if it still matches, so the
  // ring stays under the pointer instead of jumping to the first match. When neither place fits,
  // the ring disappears.
  if (lastPick_ && picker.valid(*lastPick_) && keyAt(*lastPick_) == key) {
    at = lastPick_;
  } else if (const int place = pickerPlaces_[static_cast<std::size_t>(key)]; place >= 0) {
    at = QPoint(place % picker.width(), place / picker.width());
  }
  if (at == ringAt_) return;
  // The same order as for the drop frame: the old square, the change, the new square.
  if (ringAt_) PickerRing->update(ringRect(*ringAt_));
  ringAt_ = at;
  if (ringAt_) PickerRing->update(ringRect(*ringAt_));
}

void TForm1::paintPickerRing(QPainter& painter, const QRect& part) {
  if (!ringAt_ || !ringRect(*ringAt_).intersects(part)) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // Whole coordinates are pixel corners when antialiasing is on; the half pixel puts the ring
  // around the pixel's middle.
  const QPointF centre = QPointF(*ringAt_) + QPointF(0.5, 0.5);
  painter.setPen(QPen(Qt::black, 1));
  // Black outside at radius 5 and white inside at radius 4, so one of the two stands out on dark
  // and light colours alike.
  painter.drawEllipse(centre, kRingRadius + 1, kRingRadius + 1);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawEllipse(centre, kRingRadius, kRingRadius);
}
