#include "window/TForm1.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/GridGeometry.h"
#include "editor/PaletteExchange.h"
#include "sheet/SheetError.h"
#include "version/Version.h"
#include "window/LevelSlider.h"
#include "window/OpenPictureDialog.h"
#include "window/PaletteFileDialog.h"
#include "window/PictureView.h"
#include "window/Pictures.h"
#include "window/SheetPicture.h"
#include "window/VariantsView.h"

using editor::Channel;
using editor::DisplayColor;
using editor::EditMode;

namespace {

constexpr const char* kCaption = "Palette Editor Beta";
constexpr const char* kErrorTitle = "Palette Editor";
constexpr int kLevelTextRight = 94;  // the level numbers grow to the left of the sliders

// The window's outer size less these gives the workspace: room for the frame and the menu bar as
// the workspace was laid out.
constexpr int kWorkspaceWidthMargin = 8;
constexpr int kWorkspaceHeightMargin = 46;

// Key presses and wheel steps on one slider closer together than this are one step of the history.
constexpr int kStepRunPause = 500;
// Changes on disk that come in a burst are looked at once.
constexpr int kOutsideChangeDelay = 50;
// How often the sheet's lock is looked at while another program holds it.
constexpr int kLockPollInterval = 200;

constexpr DisplayColor kRedSlider = 0x0000FF;
constexpr DisplayColor kGreenSlider = 0x008000;
constexpr DisplayColor kBlueSlider = 0xFF0000;

// The exact-value field and the 15-bit value, below the picker.
constexpr QRect kHexEditPlace(2, 502, 64, 20);
// At most this many milliseconds between two paintings of the exact value during a drag.
constexpr int kEntryValueInterval = 60;
constexpr QRect kBgr555Place(70, 505, 124, 14);
// Long enough to be read, short enough not to outlive the next few edits.
constexpr int kStatusShownFor = 15000;

QFrame* makePanel(QWidget* parent, const char* name, const QRect& place) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  // Set, not inherited: the workspace underneath has a darker role of its own.
  panel->setBackgroundRole(QPalette::Window);
  panel->setAutoFillBackground(true);
  panel->setGeometry(place);
  return panel;
}

QLabel* makeTitle(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* title = new QLabel(text, parent);
  title->setObjectName(name);
  title->setAlignment(Qt::AlignCenter);
  title->setAutoFillBackground(true);
  title->setBackgroundRole(QPalette::Highlight);
  title->setForegroundRole(QPalette::HighlightedText);
  title->setGeometry(place);
  return title;
}

window::PictureView* makeImage(QWidget* parent, const char* name, const QRect& place) {
  auto* image = new window::PictureView(parent);
  image->setObjectName(name);
  image->setGeometry(place);
  return image;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QRect& place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

window::LevelSlider* makeSlider(QWidget* parent, const char* name, const QRect& place) {
  auto* slider = new window::LevelSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(0, 31);
  slider->setValue(0);
  slider->setSingleStep(1);
  slider->setPageStep(2);
  slider->setTickPosition(QSlider::NoTicks);
  slider->setFocusPolicy(Qt::ClickFocus);  // reached by the mouse, skipped by Tab
  slider->setGeometry(place);
  return slider;
}

QLabel* makeLevelText(QWidget* parent, const char* name, const QRect& place) {
  auto* label = new QLabel(QStringLiteral("0"), parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // Filling its own background makes the label opaque, so a new level repaints the label alone
  // instead of the panel's frame and background behind it as well.
  label->setAutoFillBackground(true);
  label->setGeometry(place);
  return label;
}

void setBackground(QWidget* widget, DisplayColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(window::toRgb(color)));
  widget->setPalette(palette);
  widget->setBackgroundRole(QPalette::Window);
  widget->setAutoFillBackground(true);
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  return item;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption) {
  QMenu* menu = bar->addMenu(caption);
  menu->setObjectName(name);
  return menu;
}

int pixelOf(qreal coordinate) { return static_cast<int>(std::floor(coordinate)); }

std::string toLocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString fromLocalPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle(kCaption);
  // The family the layout was made with; where it is missing Qt picks the nearest sans serif.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  move(202, 124);
  resize(834, 587);

  createMenu();
  createControls();
  createExchange();
  createRangeTools();
  createVariants();
  createViews();

  editor_.windowCreated();
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);

  Panel4 = makePanel(client, "Panel4", {0, 0, 825, 537});
  Panel4->setBackgroundRole(QPalette::Dark);

  // In this order: a panel created later lies above the ones before it.
  createSheetPanel();
  createPalettePanel();
  createHistoryPanel();
  createZoomFrame();
  createScriptsPanel();
  createDemoButtons();
  createSheetWatch();

  for (QWidget* watched :
       {static_cast<QWidget*>(Image2), static_cast<QWidget*>(Image3), static_cast<QWidget*>(Label1),
        static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4),
        static_cast<QWidget*>(Label5)}) {
    watched->installEventFilter(this);
  }
}

void TForm1::createSheetPanel() {
  Panel1 = makePanel(Panel4, "Panel1", {2, 2, 261, 508});
  Label1 = makeTitle(Panel1, "Label1", "Spritesheet", {2, 2, 256, 16});
  Image1 = makeImage(Panel1, "Image1", {2, 18, 256, 488});
}

void TForm1::createPalettePanel() {
  // Taller than the picker needs: the exact value sits below it.
  Panel2 = makePanel(Panel4, "Panel2", {264, 2, 198, 525});
  Label2 = makeTitle(Panel2, "Label2", "Palette", {2, 2, 193, 16});
  Image2 = makeImage(Panel2, "Image2", {2, 18, 193, 193});
  Image2->setCursor(Qt::PointingHandCursor);
  Button1 = makeButton(Panel2, "Button1", "Color Edit", {2, 212, 71, 21});
  Button2 = makeButton(Panel2, "Button2", "Copy Single", {2, 233, 71, 21});
  Button4 = makeButton(Panel2, "Button4", "Copy Row", {2, 254, 71, 21});
  Button10 = makeButton(Panel2, "Button10", "Null palette", {2, 280, 71, 21});
  showMode(EditMode::None);
  TrackBar1 = makeSlider(Panel2, "TrackBar1", {96, 212, 100, 20});
  TrackBar2 = makeSlider(Panel2, "TrackBar2", {96, 232, 100, 20});
  TrackBar3 = makeSlider(Panel2, "TrackBar3", {96, 252, 100, 20});
  Label6 = makeLevelText(Panel2, "Label6", {88, 215, 6, 13});
  Label7 = makeLevelText(Panel2, "Label7", {88, 235, 6, 13});
  Label8 = makeLevelText(Panel2, "Label8", {88, 255, 6, 13});
  Image4 = makeImage(Panel2, "Image4", {162, 274, 32, 32});
  Image5 = makeImage(Panel2, "Image5", {88, 272, 13, 13});
  Image3 = makeImage(Panel2, "Image3", {2, 308, 192, 192});
  Image3->setCursor(Qt::CrossCursor);
  Image3->setPicture(window::newPickerPicture());

  connect(Button1, &QPushButton::clicked, this, [this] { editor_.chooseMode(EditMode::None); });
  connect(Button2, &QPushButton::clicked, this, [this] { editor_.chooseMode(EditMode::Single); });
  connect(Button4, &QPushButton::clicked, this, [this] { editor_.chooseMode(EditMode::Row); });
  connect(Button10, &QPushButton::clicked, this, [this] { editor_.nullPalette(); });

  // A slider reports every action the user takes on it, thumb drags included. When
  // actionTriggered arrives, sliderPosition() already holds the position the action leads to,
  // while value() still holds the old one.
  connect(TrackBar1, &QSlider::actionTriggered, this,
          [this](int) { sliderAction(TrackBar1, Channel::Red); });
  connect(TrackBar2, &QSlider::actionTriggered, this,
          [this](int) { sliderAction(TrackBar2, Channel::Green); });
  connect(TrackBar3, &QSlider::actionTriggered, this,
          [this](int) { sliderAction(TrackBar3, Channel::Blue); });
  for (window::LevelSlider* bar : {TrackBar1, TrackBar2, TrackBar3}) {
    connect(bar, &QSlider::sliderPressed, this, [this] { beginSliderGesture(); });
    connect(bar, &QSlider::sliderReleased, this, [this] { endSliderGesture(); });
  }
  stepRun_ = new QTimer(this);
  stepRun_->setSingleShot(true);
  stepRun_->setInterval(kStepRunPause);
  connect(stepRun_, &QTimer::timeout, this, [this] { endSliderGesture(); });
}

void TForm1::createHistoryPanel() {
  // Right of the palette panel, where it covers neither of the others at the first window size.
  Panel3 = makePanel(Panel4, "Panel3", {568, 2, 222, 330});
  Label3 = makeTitle(Panel3, "Label3", "History", {2, 2, 218, 16});
  ListBox1 = new QListWidget(Panel3);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(2, 18, 218, 290);
  ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
  ListBox1->setToolTip(QStringLiteral("Click a row to bring the sheet back to that state"));
  Button3 = makeButton(Panel3, "Button3", "Revert", {2, 310, 218, 18});
  Button3->setToolTip(QStringLiteral("Undo the last step (Ctrl+Z)"));
  Panel3->hide();

  connect(Button3, &QPushButton::clicked, this, [this] { editor_.undo(); });
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const QVariant row = item->data(Qt::UserRole);
    if (row.isValid()) editor_.moveToHistoryRow(static_cast<std::size_t>(row.toULongLong()));
  });
}

void TForm1::createZoomFrame() {
  // Its view and grip come with the other views (createZoomPanel).
  Panel5 = makePanel(Panel4, "Panel5", {496, 16, 137, 177});
  Label4 = makeTitle(Panel5, "Label4", "Zoom", {2, 2, 133, 16});
  Panel5->hide();
}

void TForm1::createScriptsPanel() {
  Panel6 = makePanel(Panel4, "Panel6", {648, 16, 137, 177});
  Label5 = makeTitle(Panel6, "Label5", "Scripts", {2, 2, 133, 16});
  Panel6->hide();
}

void TForm1::createDemoButtons() {
  Custom = makeButton(Panel4, "Custom", "Custom demo sprite", {464, 264, 153, 25});
  Custom->hide();
  standard = makeButton(Panel4, "standard", "Create default demo sprites", {464, 320, 153, 25});
  standard->hide();

  connect(Custom, &QPushButton::clicked, this, [this] {
    editor_.runCommand([this] {
      demo_.setOpenSheet(editor_.currentPath());
      demo_.CustomClick(editor_.startDirectory());
    });
  });
  connect(standard, &QPushButton::clicked, this, [this] {
    editor_.runCommand([this] {
      demo_.setOpenSheet(editor_.currentPath());
      demo_.standardClick(editor_.startDirectory());
    });
  });
}

void TForm1::createSheetWatch() {
  watcher_ = new QFileSystemWatcher(this);
  outsideChange_ = new QTimer(this);
  outsideChange_->setSingleShot(true);
  outsideChange_->setInterval(kOutsideChangeDelay);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { outsideChange_->start(); });
  connect(outsideChange_, &QTimer::timeout, this, [this] {
    // A file replaced by a rename drops out of the watch: watch the new one under the same name.
    watchSheet(editor_.currentPath());
    editor_.sheetChangedOutside();
  });
}

void TForm1::createMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  createFileMenu();
  createEditMenu();
  createSettingsMenu();
  createWindowsMenu();

  About1 = bar->addAction("About");
  About1->setObjectName("About1");
  connect(About1, &QAction::triggered, this, [this] { About1Click(); });
}

void TForm1::createFileMenu() {
  File1 = addMenu(menuBar(), "File1", "File");
  Open1 = addItem(File1, "Open1", "Open");
  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Save = addItem(File1, "Save", "Save");
  Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Save->setEnabled(false);
  Exit1 = addItem(File1, "Exit1", "Exit");

  connect(Open1, &QAction::triggered, this, [this] { editor_.openSheet(); });
  connect(Exit1, &QAction::triggered, this, [this] { editor_.exit(); });
}

void TForm1::createEditMenu() {
  Edit1 = addMenu(menuBar(), "Edit1", "Edit");
  Undo1 = addItem(Edit1, "Undo1", "Undo");
  Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Undo1->setEnabled(false);
  Redo1 = addItem(Edit1, "Redo1", "Redo");
  Redo1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  Redo1->setEnabled(false);
  Edit1->addSeparator();
  Converttonewlurvan1 = addItem(Edit1, "Converttonewlurvan1", "Convert to new lurvan");
  Reverttooldlurvan1 = addItem(Edit1, "Reverttooldlurvan1", "Revert to old lurvan");

  connect(Undo1, &QAction::triggered, this, [this] { editor_.undo(); });
  connect(Redo1, &QAction::triggered, this, [this] { editor_.redo(); });
  connect(Converttonewlurvan1, &QAction::triggered, this, [this] { editor_.convertToNewLayout(); });
  connect(Reverttooldlurvan1, &QAction::triggered, this, [this] { editor_.revertToOldLayout(); });
}

void TForm1::createSettingsMenu() {
  Settings1 = addMenu(menuBar(), "Settings1", "Settings");
  Oldlurvanportraitmode1 = addItem(Settings1, "Oldlurvanportraitmode1", "Old lurvan portrait mode");
  Oldlurvanportraitmode1->setCheckable(true);

  connect(Oldlurvanportraitmode1, &QAction::triggered, this, [this] {
    editor_.toggleOldPortraitLayout();
    Oldlurvanportraitmode1->setChecked(editor_.oldPortraitMode());
  });
}

void TForm1::createWindowsMenu() {
  Windows1 = addMenu(menuBar(), "Windows1", "Windows");
  Spritesheet1 = addItem(Windows1, "Spritesheet1", "Spritesheet");
  Palette9 = addItem(Windows1, "Palette9", "Palette");
  History1 = addItem(Windows1, "History1", "History");
  Zoom1 = addItem(Windows1, "Zoom1", "Zoom");
  Scripts1 = addItem(Windows1, "Scripts1", "Scripts");
  for (QAction* item : {Spritesheet1, Palette9, History1, Zoom1, Scripts1}) {
    item->setCheckable(true);
  }
  Zoom1->setEnabled(false);
  Scripts1->setEnabled(false);

  connect(Spritesheet1, &QAction::triggered, this, [this] { Spritesheet1Click(); });
  connect(Palette9, &QAction::triggered, this, [this] { Palette9Click(); });
  connect(History1, &QAction::triggered, this, [this] { History1Click(); });
}

void TForm1::FormCreate() {
  Spritesheet1->setChecked(!Panel1->isHidden());
  Palette9->setChecked(!Panel2->isHidden());
  Zoom1->setChecked(!Panel5->isHidden());
  History1->setChecked(!Panel3->isHidden());
  Scripts1->setChecked(!Panel6->isHidden());
  Oldlurvanportraitmode1->setChecked(editor_.oldPortraitMode());

  setBackground(TrackBar1, kRedSlider);
  setBackground(TrackBar2, kGreenSlider);
  setBackground(TrackBar3, kBlueSlider);

  Image4->setPicture(window::newSwatchPicture());
}

bool TForm1::event(QEvent* event) {
  // The start-up request belongs to the first activation only: Qt activates the window again
  // whenever it gets the focus back, from our own dialogs too. The request runs from the event
  // loop, not inside this handler, because it opens a modal dialog.
  if (event->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    QMetaObject::invokeMethod(
        this, [this] { startFile_ ? openStartFile() : editor_.windowActivated(); },
        Qt::QueuedConnection);
  }
  return QMainWindow::event(event);
}

void TForm1::openStartFile() {
  editor_.openAtStart(*startFile_);
  // As after a choice in the dialog, the next request starts in the folder of the file opened.
  if (editor_.currentPath() == *startFile_)
    QDir::setCurrent(QFileInfo(fromLocalPath(*startFile_)).absolutePath());
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A spontaneous show is the desktop restoring the window, not the program showing it.
  if (!event->spontaneous()) editor_.windowShown();
  fitToScreen();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TForm1::FormResize() {
  // The outer size, as the desktop reports it: with a window manager the frame is included, on a
  // bare X server or offscreen there is none and the outer size is the window's own.
  const QSize outer = frameGeometry().size();
  Panel4->resize(outer.width() - kWorkspaceWidthMargin, outer.height() - kWorkspaceHeightMargin);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == HexEdit) return hexEditUndoKey(event) || QMainWindow::eventFilter(watched, event);
  if (viewEvent(watched, event)) return true;
  const QEvent::Type type = event->type();
  // A double click arrives in place of the second press.
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  const bool move = type == QEvent::MouseMove;
  const bool release = type == QEvent::MouseButtonRelease;
  if (!press && !move && !release) return QMainWindow::eventFilter(watched, event);

  const auto* mouse = static_cast<QMouseEvent*>(event);
  const int x = pixelOf(mouse->position().x());
  const int y = pixelOf(mouse->position().y());

  if (watched == Image2) {
    if (press) pressGrid(x, y, mouse->modifiers());
    if (release) {
      if (editor::onCell(x, y)) {
        editor_.releaseOnEntry(editor::cellAt(x, y));
      } else {
        editor_.releaseOffTheGrid();
      }
      flushEntryValue();
    }
  } else if (watched == Image3) {
    if (press) editor_.pickerPress(x, y);
    if (move) editor_.pickerDrag(x, y);
    if (release) {
      editor_.pickerRelease(x, y);
      flushEntryValue();
    }
  } else if (watched == Label1 || watched == Label4 || watched == Label5) {
    if (press) Label1MouseDown(x, y);
    if (move) Label1MouseMove(x, y);
    if (release) Label1MouseUp();
  } else if (watched == Label2 || watched == Label9) {
    if (press) Label2MouseDown(x, y);
    if (move) Label2MouseMove(x, y);
    if (release) Label2MouseUp();
  } else if (watched == Label3) {
    if (press) Label3MouseDown(x, y);
    if (move) Label3MouseMove(x, y);
    if (release) Label3MouseUp();
  } else if (watched == VariantsTitle) {
    if (press) VariantsTitleMouseDown(x, y);
    if (move) VariantsTitleMouseMove(x, y);
    if (release) VariantsTitleMouseUp();
  } else {
    return QMainWindow::eventFilter(watched, event);
  }
  return true;
}

void TForm1::pressGrid(int x, int y, Qt::KeyboardModifiers held) {
  const editor::Modifiers keys{held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
                               held.testFlag(Qt::AltModifier)};
  // The picture's last pixel line belongs to no cell. A plain press there has always taken the
  // entry cellAt wraps to; a press with keys held there selects nothing.
  const bool plain = !keys.shift && !keys.control && !keys.alt;
  if (plain || editor::onCell(x, y)) {
    editor_.pressEntry(editor::cellAt(x, y), keys);
  } else {
    editor_.pressOffTheGrid();
  }
}

void TForm1::Spritesheet1Click() { toggleWindow(Spritesheet1, Panel1); }
void TForm1::Palette9Click() { toggleWindow(Palette9, Panel2); }
void TForm1::History1Click() { toggleWindow(History1, Panel3); }

void TForm1::toggleWindow(QAction* item, QFrame* panel) {
  item->setChecked(panel->isHidden());
  panel->setVisible(panel->isHidden());
  if (!panel->isHidden()) keepInside(panel);
}

void TForm1::About1Click() {
  QMessageBox::about(this, QStringLiteral("About Palette Editor"),
                     QStringLiteral("<p><b>%1</b><br>Version %2</p>"
                                    "<p>Edits the palettes of a game's sprite sheets: every change "
                                    "goes straight into the sheet file.</p>")
                         .arg(kCaption, PALETTE_EDITOR_VERSION));
}

void TForm1::Label1MouseDown(int x, int y) { grabPanel("spritesheet", Panel1, x, y); }
void TForm1::Label1MouseMove(int x, int y) { dragPanel("spritesheet", Panel1, x, y); }
void TForm1::Label1MouseUp() { dragging_ = false; }
void TForm1::Label2MouseDown(int x, int y) { grabPanel("palette", Panel2, x, y); }
void TForm1::Label2MouseMove(int x, int y) { dragPanel("palette", Panel2, x, y); }
void TForm1::Label2MouseUp() { dragging_ = false; }
void TForm1::Label3MouseDown(int x, int y) { grabPanel("history", Panel3, x, y); }
void TForm1::Label3MouseMove(int x, int y) { dragPanel("history", Panel3, x, y); }
void TForm1::Label3MouseUp() { dragging_ = false; }

void TForm1::grabPanel(const char* key, QFrame* panel, int x, int y) {
  dragging_ = true;
  panelKey_ = key;
  grabX_ = x;
  grabY_ = y;
  panel->raise();
}

void TForm1::dragPanel(const char* key, QFrame* panel, int x, int y) {
  if (!dragging_ || panelKey_ != key) return;
  // The title moves with its panel, so the next move is again relative to the grabbed point.
  panel->move(panel->x() + x - grabX_, panel->y() + y - grabY_);
  keepInside(panel);
}

QSlider* TForm1::slider(Channel channel) const {
  switch (channel) {
    case Channel::Red:
      return TrackBar1;
    case Channel::Green:
      return TrackBar2;
    case Channel::Blue:
      return TrackBar3;
  }
  return TrackBar1;
}

QLabel* TForm1::levelLabel(Channel channel) const {
  switch (channel) {
    case Channel::Red:
      return Label6;
    case Channel::Green:
      return Label7;
    case Channel::Blue:
      return Label8;
  }
  return Label6;
}

QImage& TForm1::grid() {
  if (Image2->picture().isNull()) Image2->setPicture(window::newGridPicture());
  return Image2->picture();
}

const QImage& TForm1::gridPicture() const { return Image2->picture(); }
const QImage& TForm1::swatchPicture() const { return Image4->picture(); }
const QImage& TForm1::pickerPicture() const { return Image3->picture(); }

std::optional<std::string> TForm1::askOpenFile(const std::string& initialDirectory) {
  if (openFileChooser_) return openFileChooser_(initialDirectory);

  window::OpenPictureDialog dialog(this, fromLocalPath(initialDirectory));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const QFileInfo file(chosen.first());
  // The next request starts where this one ended.
  QDir::setCurrent(file.absolutePath());
  return toLocalPath(file.absoluteFilePath());
}

void TForm1::loadSheetPicture(const std::string& path) {
  // The view is reloaded after every edit, so the sheet is decoded here directly from the bytes
  // read anew: it shows what is on disk now. A file that is no sheet is shown by no view, just as
  // the editor refuses to open or edit it.
  try {
    pictureFile_.readWhole(path);
  } catch (const sheet::NotASheetError& e) {
    throw editor::PictureError("Cannot load " + path + " as a picture: " + e.reason());
  }
  const QRect changed = sheetPicture_.decode(pictureBuffer_, Image1->picture());
  Image1->shown(changed);
  sheetPictureChanged(changed);
  showVariants();
  watchSheet(path);
}

void TForm1::watchSheet(const std::string& path) {
  // Called at every reload of the sheet view: the common case, the same file still watched,
  // costs a comparison of two strings.
  if (path == watchedPath_ && !watcher_->files().isEmpty()) return;
  const QStringList watched = watcher_->files();
  if (!watched.isEmpty()) watcher_->removePaths(watched);
  watchedPath_.clear();
  const QString name = fromLocalPath(path);
  if (!path.empty() && QFileInfo::exists(name) && watcher_->addPath(name)) watchedPath_ = path;
}

void TForm1::sliderAction(window::LevelSlider* bar, Channel channel) {
  if (!bar->isSliderDown()) {
    beginSliderGesture();
    stepRun_->start();
  }
  editor_.setChannel(channel, bar->sliderPosition());
}

void TForm1::beginSliderGesture() {
  if (sliderGesture_) return;
  sliderGesture_ = true;
  editor_.beginSliderDrag();
}

void TForm1::endSliderGesture() {
  stepRun_->stop();
  if (!sliderGesture_) return;
  sliderGesture_ = false;
  editor_.endSliderDrag();
  flushEntryValue();
}

void TForm1::flushEntryValue() {
  if (!pendingEntryValue_ || editor_.gestureOpen()) return;
  entryValueRun_->stop();
  paintEntryValue(*std::exchange(pendingEntryValue_, std::nullopt));
}

void TForm1::showHistory(const editor::HistoryView& view) {
  Undo1->setEnabled(view.canUndo);
  Undo1->setText(QString::fromStdString(view.undoText));
  Redo1->setEnabled(view.canRedo);
  Redo1->setText(QString::fromStdString(view.redoText));
  Button3->setEnabled(view.canUndo);

  ListBox1->clear();
  if (!view.note.empty()) {
    auto* note = new QListWidgetItem(QString::fromStdString(view.note), ListBox1);
    note->setForeground(Qt::darkRed);
    note->setToolTip(note->text());
  }
  const QColor redoable = palette().color(QPalette::Disabled, QPalette::Text);
  for (std::size_t i = 0; i < view.rows.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(view.rows[i]), ListBox1);
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(i));
    item->setToolTip(item->text());
    QFont style = item->font();
    if (i == view.current) style.setBold(true);
    if (i < view.outside.size() && view.outside[i]) style.setItalic(true);
    item->setFont(style);
    if (i > view.current) item->setForeground(redoable);
  }
  if (QListWidgetItem* current = ListBox1->item(
          ListBox1->count() - static_cast<int>(view.rows.size()) + static_cast<int>(view.current)))
    ListBox1->scrollToItem(current);
}

void TForm1::drawGrid(const editor::ColorTable& colors) {
  Image2->shown(window::paintGrid(grid(), colors));
}

void TForm1::drawHighlight(std::uint8_t previous, std::uint8_t current) {
  window::paintCellFrame(grid(), previous, window::kEraseColor);
  // Erasing the old frame takes the lines it shares with its neighbours, the selection's too.
  framedEntry_ = current;
  paintSelectionFrames();
  Image2->shown();
  showSelected(current);
}

void TForm1::drawSwatch(DisplayColor color) {
  window::paintSwatch(Image4->picture(), color);
  Image4->shown();
  showPickerRing(color);
}

DisplayColor TForm1::readGridPixel(int x, int y) { return window::pixelAt(grid(), x, y); }

DisplayColor TForm1::readPickerPixel(int x, int y) {
  return window::pixelAt(Image3->picture(), x, y);
}

void TForm1::showSliderLevel(Channel channel, int level) {
  QSlider* bar = slider(channel);
  const QSignalBlocker quiet(bar);
  bar->setValue(level);
}

void TForm1::showLevelText(Channel channel, const std::string& text) {
  QLabel* label = levelLabel(channel);
  const QString shown = QString::fromStdString(text);
  label->setText(shown);
  const int width = label->fontMetrics().horizontalAdvance(shown);
  label->setGeometry(kLevelTextRight - width, label->y(), width, label->height());
}

void TForm1::showMode(EditMode mode) {
  const auto mark = [this](QPushButton* button, bool active) {
    QFont style = font();
    style.setBold(active);
    button->setFont(style);
  };
  mark(Button1, mode == EditMode::None);
  mark(Button2, mode == EditMode::Single);
  mark(Button4, mode == EditMode::Row);
  checkModeButton(mode);
}

void TForm1::closeWindow() { close(); }

void TForm1::showError(const std::string& text) {
  // The box swallows the release of the press that caused the error, so that press would seem
  // held for ever. On a slider's groove a held press repeats its step, and every repeat would fail
  // again and raise another box: end the slider presses, now for a repeat already running, and
  // after the box, once the handler that raised the error has returned, for the press that starts
  // one.
  endSliderPresses();
  // An error raised while a box is up waits for it, so boxes come one after the other and none
  // is lost.
  pendingErrors_.push_back(text);
  if (showingErrors_) return;
  showingErrors_ = true;
  while (!pendingErrors_.empty()) {
    const std::string next = pendingErrors_.front();
    pendingErrors_.pop_front();
    QMessageBox box(QMessageBox::Critical, kErrorTitle, QString::fromStdString(next),
                    QMessageBox::Ok, this);
    box.setObjectName("ErrorBox");
    // The texts carry file names, which may look like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  showingErrors_ = false;
  QMetaObject::invokeMethod(this, &TForm1::endSliderPresses, Qt::QueuedConnection);
}

void TForm1::endSliderPresses() {
  // Let go of quietly: a slider let go of inside its own notification would raise another one
  // on the release, and with it a second box for the same failure.
  for (window::LevelSlider* bar : {TrackBar1, TrackBar2, TrackBar3}) {
    const QSignalBlocker quiet(bar);
    bar->letGo();
  }
  endSliderGesture();
  endRangeSliderPresses();
}

// Range tools ------------------------------------------------------------------------------------

namespace {

using editor::RangeSlider;

// The strip stands right of the palette controls, which keep their places; the panel grows to
// hold it.
constexpr int kWidePaletteWidth = 302;
constexpr int kStripLeft = 199;
constexpr int kStripWidth = 100;
constexpr int kStripTextInset = 2;
constexpr int kHuePageStep = 15;
constexpr int kAmountPageStep = 10;

// Azure: apart from the yellow of the selected entry and from the white between the squares.
constexpr DisplayColor kSelectionFrameColor = 0xFF6000;

QLabel* makeStripText(QWidget* parent, const char* name, const QString& text, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setAutoFillBackground(true);
  label->setGeometry(kStripLeft + kStripTextInset, top, kStripWidth - kStripTextInset, 13);
  return label;
}

window::LevelSlider* makeRangeSlider(QWidget* parent, const char* name, RangeSlider which,
                                     int pageStep, int top) {
  window::LevelSlider* slider = makeSlider(parent, name, {kStripLeft, top, kStripWidth, 20});
  slider->setRange(-editor::rangeLimit(which), editor::rangeLimit(which));
  slider->setPageStep(pageStep);
  slider->setValue(0);
  // Opaque, as the level sliders are, so a moved thumb repaints the slider alone.
  slider->setAutoFillBackground(true);
  return slider;
}

// The values one pixel of a slider's groove spans, rounded up.
int rangeDetent(const QSlider* bar) {
  const int span = bar->maximum() - bar->minimum();
  const int pixels = std::max(bar->width(), 1);
  return (span + pixels - 1) / pixels;
}

// "Hue +30°", "Saturation −20", "Lightness 0".
QString rangeText(RangeSlider slider, int value) {
  const QString number = value > 0   ? QStringLiteral("+%1").arg(value)
                         : value < 0 ? QStringLiteral("\u2212%1").arg(-value)
                                     : QStringLiteral("0");
  switch (slider) {
    case RangeSlider::Hue:
      return QStringLiteral("Hue %1\u00B0").arg(number);
    case RangeSlider::Saturation:
      return QStringLiteral("Saturation %1").arg(number);
    case RangeSlider::Lightness:
      break;
  }
  return QStringLiteral("Lightness %1").arg(number);
}

}  // namespace

void TForm1::createRangeTools() {
  Panel2->resize(kWidePaletteWidth, Panel2->height());
  Label9 = makeTitle(Panel2, "Label9", "Range", {kStripLeft, 2, kStripWidth, 16});
  Label9->installEventFilter(this);
  Label10 = makeStripText(Panel2, "Label10", rangeText(RangeSlider::Hue, 0), 20);
  TrackBar4 = makeRangeSlider(Panel2, "TrackBar4", RangeSlider::Hue, kHuePageStep, 33);
  Label11 = makeStripText(Panel2, "Label11", rangeText(RangeSlider::Saturation, 0), 55);
  TrackBar5 = makeRangeSlider(Panel2, "TrackBar5", RangeSlider::Saturation, kAmountPageStep, 68);
  Label12 = makeStripText(Panel2, "Label12", rangeText(RangeSlider::Lightness, 0), 90);
  TrackBar6 = makeRangeSlider(Panel2, "TrackBar6", RangeSlider::Lightness, kAmountPageStep, 103);
  Button5 = makeButton(Panel2, "Button5", "Swap red/blue", {kStripLeft, 128, kStripWidth, 21});
  Button6 = makeButton(Panel2, "Button6", "Gradient", {kStripLeft, 149, kStripWidth, 21});
  Button7 = makeButton(Panel2, "Button7", "Reverse", {kStripLeft, 170, kStripWidth, 21});
  Button8 = makeButton(Panel2, "Button8", "Sort by lightness", {kStripLeft, 191, kStripWidth, 21});
  Label13 = makeStripText(Panel2, "Label13", "1 selected", 216);
  Button5->setToolTip(QStringLiteral("Swap the red and blue of the selected entries"));
  Button6->setToolTip(QStringLiteral("Even ramp from the first selected entry to the last"));
  Button7->setToolTip(QStringLiteral("The selected colours in the opposite order"));
  Button8->setToolTip(QStringLiteral("Sort the selected colours from dark to light"));

  connect(Button5, &QPushButton::clicked, this,
          [this] { editor_.swapChannels(sheet::ChannelOrder::Bgr); });
  connect(Button6, &QPushButton::clicked, this,
          [this] { editor_.gradient(sheet::GradientSpace::Rgb); });
  connect(Button7, &QPushButton::clicked, this, [this] { editor_.reverseRange(); });
  connect(Button8, &QPushButton::clicked, this,
          [this] { editor_.sortRange(sheet::SortKey::Lightness); });

  for (RangeSlider which : {RangeSlider::Hue, RangeSlider::Saturation, RangeSlider::Lightness}) {
    window::LevelSlider* bar = rangeSlider(which);
    connect(bar, &QSlider::actionTriggered, this,
            [this, bar, which](int) { rangeSliderAction(bar, which); });
    connect(bar, &QSlider::sliderPressed, this, [this, which] { beginRangeGesture(which); });
    connect(bar, &QSlider::sliderReleased, this, [this] { endRangeGesture(); });
  }
  rangeRun_ = new QTimer(this);
  rangeRun_->setSingleShot(true);
  rangeRun_->setInterval(kStepRunPause);
  connect(rangeRun_, &QTimer::timeout, this, [this] { endRangeGesture(); });

  createRangeMenu();
  selection_.assign(sheet::kPaletteEntries, false);
}

void TForm1::createRangeMenu() {
  Edit1->addSeparator();
  Selectrow1 = addItem(Edit1, "Selectrow1", "Select row");
  Selectrow1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  Selectoneentry1 = addItem(Edit1, "Selectoneentry1", "Select one entry");
  Selectoneentry1->setShortcut(QKeySequence(Qt::Key_Escape));
  Copyrangeto1 = addItem(Edit1, "Copyrangeto1", "Copy range to\u2026");
  connect(Selectrow1, &QAction::triggered, this, [this] { editor_.selectRow(); });
  // Escape during a press or a drag takes the gesture back; otherwise it selects one entry.
  connect(Selectoneentry1, &QAction::triggered, this, [this] {
    if (!editor_.gestureOpen()) {
      editor_.selectOneEntry();
      return;
    }
    editor_.cancelGesture();
    endSliderPresses();
  });
  connect(Copyrangeto1, &QAction::triggered, this, [this] { editor_.copyRangeTo(); });

  // Between Edit and Settings.
  Range1 = new QMenu(QStringLiteral("&Range"), menuBar());
  Range1->setObjectName("Range1");
  menuBar()->insertMenu(Settings1->menuAction(), Range1);
  const auto swapItem = [this](const char* name, const QString& caption,
                               sheet::ChannelOrder order) {
    QAction* item = addItem(Range1, name, caption);
    connect(item, &QAction::triggered, this, [this, order] { editor_.swapChannels(order); });
    return item;
  };
  Swapredandblue1 =
      swapItem("Swapredandblue1", "Swap &red and blue (RGB \u2192 BGR)", sheet::ChannelOrder::Bgr);
  Swapredandgreen1 = swapItem("Swapredandgreen1", "Swap red and &green (RGB \u2192 GRB)",
                              sheet::ChannelOrder::Grb);
  Swapgreenandblue1 = swapItem("Swapgreenandblue1", "Swap green and &blue (RGB \u2192 RBG)",
                               sheet::ChannelOrder::Rbg);
  Rotatetogbr1 =
      swapItem("Rotatetogbr1", "Rotate channels (RGB \u2192 GBR)", sheet::ChannelOrder::Gbr);
  Rotatetobrg1 =
      swapItem("Rotatetobrg1", "Rotate channels (RGB \u2192 BRG)", sheet::ChannelOrder::Brg);
  Range1->addSeparator();
  Gradient1 = addItem(Range1, "Gradient1", "Gra&dient in RGB");
  Gradientinoklab1 = addItem(Range1, "Gradientinoklab1", "Gradient in &OKLab");
  Reverse1 = addItem(Range1, "Reverse1", "Re&verse");
  Sortbylightness1 = addItem(Range1, "Sortbylightness1", "Sort by &lightness");
  Sortbyhue1 = addItem(Range1, "Sortbyhue1", "Sort by &hue");
  Range1->addSeparator();
  Swapentries1 = addItem(Range1, "Swapentries1", "Swap the two &entries and their pixels");
  Swapentries1->setEnabled(false);

  connect(Gradient1, &QAction::triggered, this,
          [this] { editor_.gradient(sheet::GradientSpace::Rgb); });
  connect(Gradientinoklab1, &QAction::triggered, this,
          [this] { editor_.gradient(sheet::GradientSpace::OkLab); });
  connect(Reverse1, &QAction::triggered, this, [this] { editor_.reverseRange(); });
  connect(Sortbylightness1, &QAction::triggered, this,
          [this] { editor_.sortRange(sheet::SortKey::Lightness); });
  connect(Sortbyhue1, &QAction::triggered, this,
          [this] { editor_.sortRange(sheet::SortKey::Hue); });
  connect(Swapentries1, &QAction::triggered, this, [this] { editor_.swapSelectedEntries(); });
}

window::LevelSlider* TForm1::rangeSlider(RangeSlider slider) const {
  switch (slider) {
    case RangeSlider::Hue:
      return TrackBar4;
    case RangeSlider::Saturation:
      return TrackBar5;
    case RangeSlider::Lightness:
      break;
  }
  return TrackBar6;
}

QLabel* TForm1::rangeLabel(RangeSlider slider) const {
  switch (slider) {
    case RangeSlider::Hue:
      return Label10;
    case RangeSlider::Saturation:
      return Label11;
    case RangeSlider::Lightness:
      break;
  }
  return Label12;
}

void TForm1::rangeSliderAction(window::LevelSlider* bar, RangeSlider slider) {
  // A pixel of the groove spans several values: a drag back to the middle stops at 0, the value
  // that gives back the colours the gesture began with.
  if (bar->isSliderDown() && std::abs(bar->sliderPosition()) <= rangeDetent(bar))
    bar->setSliderPosition(0);
  if (!bar->isSliderDown()) {
    beginRangeGesture(slider);
    rangeRun_->start();
  }
  editor_.setRangeLevel(slider, bar->sliderPosition());
}

void TForm1::beginRangeGesture(RangeSlider slider) {
  if (rangeGesture_ == slider) return;
  endRangeGesture();
  rangeGesture_ = slider;
  editor_.beginRangeDrag(slider);
}

void TForm1::endRangeGesture() {
  rangeRun_->stop();
  if (!rangeGesture_) return;
  const RangeSlider slider = *rangeGesture_;
  rangeGesture_.reset();
  editor_.endRangeDrag(slider);
}

void TForm1::endRangeSliderPresses() {
  for (window::LevelSlider* bar : {TrackBar4, TrackBar5, TrackBar6}) {
    const QSignalBlocker quiet(bar);
    bar->letGo();
  }
  endRangeGesture();
}

void TForm1::drawSelection(const std::vector<bool>& selected) {
  for (std::size_t i = 0; i < selection_.size(); ++i)
    if (selection_[i])
      window::paintCellFrame(grid(), static_cast<std::uint8_t>(i), window::kEraseColor);
  selection_ = selected;
  selection_.resize(sheet::kPaletteEntries, false);
  paintSelectionFrames();
  Image2->shown();

  const auto count = std::count(selection_.begin(), selection_.end(), true);
  Label13->setText(QStringLiteral("%1 selected").arg(count));
  Swapentries1->setEnabled(count == 2);
}

void TForm1::paintSelectionFrames() {
  for (std::size_t i = 0; i < selection_.size(); ++i)
    if (selection_[i])
      window::paintCellFrame(grid(), static_cast<std::uint8_t>(i), kSelectionFrameColor);
  if (framedEntry_) window::paintCellFrame(grid(), *framedEntry_, window::kFrameColor);
}

void TForm1::showRangeLevel(RangeSlider slider, int value) {
  window::LevelSlider* bar = rangeSlider(slider);
  {
    const QSignalBlocker quiet(bar);
    bar->setValue(value);
  }
  rangeLabel(slider)->setText(rangeText(slider, value));
}

std::optional<int> TForm1::askEntryIndex(const std::string& question, int suggested) {
  QInputDialog dialog(this);
  dialog.setObjectName("EntryIndexDialog");
  dialog.setWindowTitle(QStringLiteral("Copy range to"));
  dialog.setLabelText(QString::fromStdString(question));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(0, static_cast<int>(sheet::kPaletteEntries) - 1);
  dialog.setIntValue(suggested);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.intValue();
}

void TForm1::createExchange() {
  HexEdit = new QLineEdit(Panel2);
  HexEdit->setObjectName("HexEdit");
  HexEdit->setGeometry(kHexEditPlace);
  HexEdit->setToolTip(QStringLiteral("The selected entry's colour: type #RRGGBB and press Enter"));
  Bgr555Label = new QLabel(Panel2);
  Bgr555Label->setObjectName("Bgr555Label");
  Bgr555Label->setGeometry(kBgr555Place);
  // Not selectable: a selectable label lays its text out as a document at every change, which
  // cost more than the rest of a slider notification; Ctrl+C copies the entry instead.
  // Opaque, as the level numbers are: a new value repaints the label alone, not the panel
  // behind it.
  Bgr555Label->setAutoFillBackground(true);
  Bgr555Label->setToolTip(
      QStringLiteral("The colour as 16-colour console palettes store it: blue level << 10 | "
                     "green level << 5 | red level"));
  connect(HexEdit, &QLineEdit::returnPressed, this, &TForm1::HexEditReturnPressed);
  HexEdit->installEventFilter(this);
  entryValueRun_ = new QTimer(this);
  entryValueRun_->setSingleShot(true);
  entryValueRun_->setInterval(kEntryValueInterval);
  connect(entryValueRun_, &QTimer::timeout, this, [this] {
    if (!pendingEntryValue_) return;
    paintEntryValue(*std::exchange(pendingEntryValue_, std::nullopt));
    entryValueRun_->start();
  });
  connect(HexEdit, &QLineEdit::textEdited, this, [this] { markHexEdit(false); });

  statusBar()->setObjectName("StatusBar1");

  Importpalette1 = new QMenu(QStringLiteral("Import palette"), File1);
  Importpalette1->setObjectName("Importpalette1");
  Importwholepalette1 = addItem(Importpalette1, "Importwholepalette1", "Whole palette\u2026");
  Importselectedrow1 = addItem(Importpalette1, "Importselectedrow1", "Selected row\u2026");
  Exportpalette1 = new QMenu(QStringLiteral("Export palette"), File1);
  Exportpalette1->setObjectName("Exportpalette1");
  Exportwholepalette1 = addItem(Exportpalette1, "Exportwholepalette1", "Whole palette\u2026");
  Exportselectedrow1 = addItem(Exportpalette1, "Exportselectedrow1", "Selected row\u2026");
  File1->insertMenu(Save, Importpalette1);
  File1->insertMenu(Save, Exportpalette1);
  File1->insertSeparator(Save);
  connect(Importwholepalette1, &QAction::triggered, this, [this] { editor_.importPalette(false); });
  connect(Importselectedrow1, &QAction::triggered, this, [this] { editor_.importPalette(true); });
  connect(Exportwholepalette1, &QAction::triggered, this, [this] { editor_.exportPalette(false); });
  connect(Exportselectedrow1, &QAction::triggered, this, [this] { editor_.exportPalette(true); });

  // The clipboard keys belong to the grid: elsewhere, in the exact-value field above all, the same
  // keys copy and paste text.
  Image2->setFocusPolicy(Qt::ClickFocus);
  const auto gridKey = [this](const char* name, const QList<QKeySequence>& keys,
                              const std::function<void()>& handler) {
    auto* shortcut = new QShortcut(Image2);
    shortcut->setObjectName(name);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, handler);
  };
  gridKey("CopyEntryKey", QKeySequence::keyBindings(QKeySequence::Copy),
          [this] { editor_.copyEntryText(); });
  gridKey("CopyRowKey", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
          [this] { editor_.copyRowText(); });
  gridKey("PasteKey", QKeySequence::keyBindings(QKeySequence::Paste),
          [this] { editor_.paste(QGuiApplication::clipboard()->text().toStdString()); });
}

void TForm1::HexEditReturnPressed() {
  markHexEdit(!editor_.enterExactValue(HexEdit->text().toStdString()));
}

bool TForm1::hexEditUndoKey(QEvent* event) const {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(key->keyCombination());
  const auto menuKey = [&](const QAction* item) { return item->shortcuts().contains(pressed); };
  if (!key->matches(QKeySequence::Undo) && !key->matches(QKeySequence::Redo) && !menuKey(Undo1) &&
      !menuKey(Redo1))
    return false;
  // Left unclaimed, the override lets the Edit menu's item take the key; the press that follows
  // when the item is off goes nowhere.
  event->ignore();
  return true;
}

void TForm1::markHexEdit(bool invalid) {
  if (invalid == hexInvalid_) return;
  hexInvalid_ = invalid;
  QPalette colours = HexEdit->palette();
  colours.setColor(QPalette::Text, invalid ? QColor(Qt::red) : palette().color(QPalette::Text));
  HexEdit->setPalette(colours);
}

std::optional<editor::PaletteFileChoice> TForm1::askPaletteFile(
    const editor::PaletteFileRequest& request) {
  window::PaletteFileDialog dialog(this, request);
  return dialog.choose();
}

void TForm1::showStatus(const std::string& text) {
  statusBar()->showMessage(QString::fromStdString(text), kStatusShownFor);
}

void TForm1::watchSheetLock(bool watching) {
  if (lockPoll_ == nullptr) {
    lockPoll_ = new QTimer(this);
    lockPoll_->setInterval(kLockPollInterval);
    connect(lockPoll_, &QTimer::timeout, this, [this] { editor_.sheetLockPoll(); });
  }
  if (watching)
    lockPoll_->start();
  else
    lockPoll_->stop();
}

void TForm1::setClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TForm1::showEntryValue(DisplayColor color) {
  // Outside a gesture every change shows at once; during a drag the last one shows within the
  // interval.
  if (!editor_.gestureOpen()) {
    entryValueRun_->stop();
    pendingEntryValue_.reset();
    paintEntryValue(color);
    return;
  }
  if (entryValueRun_->isActive()) {
    pendingEntryValue_ = color;
    return;
  }
  paintEntryValue(color);
  entryValueRun_->start();
}

void TForm1::paintEntryValue(DisplayColor color) {
  const QString text = QString::fromStdString(editor::colourText(color));
  if (HexEdit->text() != text) HexEdit->setText(text);
  markHexEdit(false);
  Bgr555Label->setText(QString::fromStdString(editor::bgr555Text(color)));
}

// The variants panel ----------------------------------------------------------------------------

namespace {

// Right of the History panel's place, so that at the window's first size the panel covers none
// of the others; the window grows to hold it.
constexpr QPoint kVariantsPlace(792, 2);
// The space the other panels keep between their frame and their contents, and between the
// workspace's edge and a panel.
constexpr int kPanelInset = 2;
constexpr int kTitleHeight = 16;
// Smaller than this, no thumbnail is left to see.
constexpr QSize kSmallestVariantsView(80, 80);
// Variant k's portrait is in palette row k + 8.
constexpr int kPortraitRowOffset = window::kVariantCount;

QToolButton* makeOption(QWidget* parent, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setObjectName(action->objectName() + QStringLiteral("Button"));
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

void TForm1::createVariants() {
  Variants1 = new QAction(QStringLiteral("&Variants"), Windows1);
  Variants1->setObjectName("Variants1");
  Variants1->setCheckable(true);
  Windows1->insertAction(Zoom1, Variants1);
  connect(Variants1, &QAction::triggered, this, [this] { Variants1Click(); });

  VariantsPanel = makePanel(Panel4, "VariantsPanel", {kVariantsPlace, QSize()});
  // A sub-window to the size grip, which then resizes the panel and not the whole window.
  VariantsPanel->setWindowFlags(Qt::SubWindow);
  VariantsTitle = makeTitle(VariantsPanel, "VariantsTitle", "Variants", {});
  VariantsTitle->setFixedHeight(kTitleHeight);
  VariantsView1 = new window::VariantsView(VariantsPanel);
  VariantsView1->setObjectName("VariantsView1");
  VariantsView1->setMinimumSize(kSmallestVariantsView);
  VariantsView1->setToolTip(
      QStringLiteral("Click a picture to preview its rows on the sheet; right-click for options"));

  VariantsSpritesOnly1 = new QAction(QStringLiteral("Sprites only"), VariantsPanel);
  VariantsSpritesOnly1->setObjectName("VariantsSpritesOnly1");
  VariantsWholeSheet1 = new QAction(QStringLiteral("Whole sheet"), VariantsPanel);
  VariantsWholeSheet1->setObjectName("VariantsWholeSheet1");
  auto* area = new QActionGroup(VariantsPanel);
  for (QAction* choice : {VariantsSpritesOnly1, VariantsWholeSheet1}) {
    choice->setCheckable(true);
    area->addAction(choice);
  }
  VariantsWholeSheet1->setChecked(VariantsView1->area() == window::VariantArea::WholeSheet);
  VariantsSpritesOnly1->setChecked(VariantsView1->area() == window::VariantArea::SpritesOnly);
  VariantsPortraitStrip1 = new QAction(QStringLiteral("Portrait strip"), VariantsPanel);
  VariantsPortraitStrip1->setObjectName("VariantsPortraitStrip1");
  VariantsPortraitStrip1->setCheckable(true);
  VariantsPortraitStrip1->setChecked(VariantsView1->portraitStrip());
  auto* separator = new QAction(VariantsPanel);
  separator->setSeparator(true);
  VariantsView1->addActions(
      {VariantsSpritesOnly1, VariantsWholeSheet1, separator, VariantsPortraitStrip1});
  VariantsView1->setContextMenuPolicy(Qt::ActionsContextMenu);

  VariantsGrip = new QSizeGrip(VariantsPanel);
  VariantsGrip->setObjectName("VariantsGrip");
  auto* options = new QHBoxLayout;
  options->setSpacing(0);
  for (QAction* choice : {VariantsSpritesOnly1, VariantsWholeSheet1, VariantsPortraitStrip1})
    options->addWidget(makeOption(VariantsPanel, choice));
  options->addStretch();
  options->addWidget(VariantsGrip, 0, Qt::AlignBottom | Qt::AlignRight);
  auto* column = new QVBoxLayout(VariantsPanel);
  // The frame line is inside the contents margin, as in the other panels.
  const int margin = kPanelInset - VariantsPanel->frameWidth();
  column->setContentsMargins(margin, margin, margin, margin);
  column->setSpacing(0);
  column->addWidget(VariantsTitle);
  column->addWidget(VariantsView1, 1);
  column->addLayout(options);
  // As large as the view asks to be: the eight whole-sheet thumbnails at 1:2.
  VariantsPanel->resize(VariantsPanel->sizeHint());
  VariantsPanel->hide();

  connect(VariantsSpritesOnly1, &QAction::triggered, this,
          [this] { VariantsView1->setArea(window::VariantArea::SpritesOnly); });
  connect(VariantsWholeSheet1, &QAction::triggered, this,
          [this] { VariantsView1->setArea(window::VariantArea::WholeSheet); });
  connect(VariantsPortraitStrip1, &QAction::toggled, this,
          [this](bool shown) { VariantsView1->setPortraitStrip(shown); });
  connect(VariantsView1, &window::VariantsView::rowClicked, this,
          [this](int k) { editor_.previewVariant(k); });
  connect(VariantsView1, &window::VariantsView::rowHovered, this,
          [this](int k) { editor_.hoverVariant(k); });
  // After the editor's own handler of the setting, connected first: the portrait moves.
  connect(Oldlurvanportraitmode1, &QAction::triggered, this, [this] { showVariants(); });
  VariantsTitle->installEventFilter(this);
}

void TForm1::Variants1Click() {
  // The window grows to hold the panel before the panel is shown, which would otherwise bring it
  // inside the smaller workspace, over the others.
  if (VariantsPanel->isHidden()) fitVariantsPanel();
  toggleWindow(Variants1, VariantsPanel);
  if (VariantsPanel->isHidden()) {
    // The pointer can no longer leave a thumbnail it was on.
    editor_.hoverVariant(-1);
    return;
  }
  VariantsPanel->raise();
  showVariants();
}

void TForm1::VariantsTitleMouseDown(int x, int y) { grabPanel("variants", VariantsPanel, x, y); }
void TForm1::VariantsTitleMouseMove(int x, int y) { dragPanel("variants", VariantsPanel, x, y); }
void TForm1::VariantsTitleMouseUp() { dragging_ = false; }

void TForm1::showVariants() {
  if (VariantsPanel->isHidden()) return;
  // Before the first sheet, and after a read that was refused, the buffer holds no sheet.
  const auto read = static_cast<std::size_t>(std::max(pictureBuffer_.bytesRead, 0));
  if (!sheet::sheetProblem(pictureBuffer_.data(), read, read).empty()) return;
  VariantsView1->setSheet(pictureBuffer_, editor_.oldPortraitMode());
}

void TForm1::fitVariantsPanel() {
  // The window grows no wider than the screen: where it cannot hold the panel at its place, the
  // panel moves left, over the place of the hidden panels right of the palette panel.
  if (const QScreen* place = screen()) {
    const int frame = frameGeometry().width() - Panel4->width();
    const int roomiest = place->availableGeometry().width() - frame;
    const QRect at = VariantsPanel->geometry();
    if (at.right() + 1 + kPanelInset > roomiest)
      VariantsPanel->move(std::max(kPanelInset, roomiest - kPanelInset - at.width()), at.y());
  }
  const QRect panel = VariantsPanel->geometry();
  const int wider = std::max(0, panel.right() + 1 + kPanelInset - Panel4->width());
  const int taller = std::max(0, panel.bottom() + 1 + kPanelInset - Panel4->height());
  if (wider == 0 && taller == 0) return;
  // Worked out before the resize, which a window system may apply at once or later.
  const QRect before = frameGeometry();
  QRect outer(before.topLeft(), before.size() + QSize(wider, taller));
  resize(size() + QSize(wider, taller));
  // A window grown past the screen's right or bottom edge moves back onto it where it can.
  const QScreen* place = screen();
  if (place == nullptr) return;
  const QRect room = place->availableGeometry();
  if (outer.right() > room.right()) outer.moveRight(room.right());
  if (outer.bottom() > room.bottom()) outer.moveBottom(room.bottom());
  if (outer.left() < room.left()) outer.moveLeft(room.left());
  if (outer.top() < room.top()) outer.moveTop(room.top());
  if (outer.topLeft() != before.topLeft()) move(outer.topLeft());
}

void TForm1::highlightRows(int k) {
  std::vector<QRect> marks;
  if (k >= 0) marks = {window::rowFrame(k), window::rowFrame(k + kPortraitRowOffset)};
  Image2->setMarks(std::move(marks), window::toRgb(window::kRowMarkColor));
}
