#include "window/SheetForm.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "colour/Colour.h"
#include "editor/GridGeometry.h"
#include "editor/PaletteExchange.h"
#include "sheet/Palette.h"
#include "sheet/SheetError.h"
#include "sheet/SheetLayout.h"
#include "window/FormControls.h"
#include "window/GridLabels.h"
#include "window/LevelSlider.h"
#include "window/Overlay.h"
#include "window/PictureView.h"
#include "window/Pictures.h"
#include "window/Placement.h"

using editor::Channel;
using editor::DisplayColor;
using editor::EditMode;

namespace window {
namespace {

constexpr int kLevelTextRight = 94;  // the level numbers grow to the left of the sliders

// Key presses and wheel steps on one slider closer together than this are one step of the history.
constexpr int kStepRunPause = 500;

constexpr DisplayColor kRedSlider = 0x0000FF;
constexpr DisplayColor kGreenSlider = 0x008000;
constexpr DisplayColor kBlueSlider = 0xFF0000;

// The exact-value field and the 15-bit value, below the picker.
constexpr QRect kHexEditPlace(2, 502, 64, 20);
// At most this many milliseconds between two paintings of the exact value during a drag.
constexpr int kEntryValueInterval = 60;
constexpr QRect kBgr555Place(70, 505, 124, 14);

// The room the panels keep from the workspace's right and bottom edges.
constexpr int kWorkspaceMargin = 2;
// Where the Spritesheet and Palette panels reach at their first places.
constexpr QSize kFirstExtent(608, 541);
// A panel's title bar, which stays inside the workspace.
constexpr int kTitleBottom = 18;

void setBackground(QWidget* widget, DisplayColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(toRgb(color)));
  widget->setPalette(palette);
  widget->setBackgroundRole(QPalette::Window);
  widget->setAutoFillBackground(true);
}

int pixelOf(qreal coordinate) { return static_cast<int>(std::floor(coordinate)); }

}  // namespace

SheetForm::SheetForm(editor::PaletteEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), demo_(editor.buffer(), editor.newSheetBuffer()) {
  setObjectName("Form1");
  Panel4 = makePanel(this, "Panel4", {0, 0, 825, 537});
  Panel4->setBackgroundRole(QPalette::Dark);

  // In this order: a panel created later lies above the ones before it.
  createSheetPanel();
  createPalettePanel();
  createScriptsPanel();
  createDemoButtons();
  createRangeTools();
  createExchange();
  createViews();
  setToolTips();

  for (QWidget* watched : std::initializer_list<QWidget*>{Image1, Image2, Image3, Label1, Label2,
                                                          Label5, Label9, HexEdit})
    watched->installEventFilter(this);
  for (QFrame* panel : {Panel1, Panel2, Panel6})
    firstPlaces_.emplace_back(panel, panel->geometry());
  setGridLabels(true);

  setBackground(TrackBar1, kRedSlider);
  setBackground(TrackBar2, kGreenSlider);
  setBackground(TrackBar3, kBlueSlider);
  Image4->setPicture(newSwatchPicture());
}

SheetForm::~SheetForm() = default;

void SheetForm::createSheetPanel() {
  Panel1 = makePanel(Panel4, "Panel1", {2, 2, 261, 508});
  Label1 = makeTitle(Panel1, "Label1", "Spritesheet", {2, 2, 256, 16});
  Image1 = makeImage(Panel1, "Image1", {2, 18, 256, 488});
}

void SheetForm::createPalettePanel() {
  // Taller than the picker needs: the exact value sits below it.
  Panel2 = makePanel(Panel4, "Panel2", {264, 2, 198, 525});
  Label2 = makeTitle(Panel2, "Label2", "Palette", {2, 2, 193, 16});
  GridLabels1 = new GridLabels(Panel2);
  GridLabels1->move(2, 18);
  GridLabels1->hide();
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
  Image3->setPicture(newPickerPicture());

  // A slider reports every action the user takes on it, thumb drags included. When
  // actionTriggered arrives, sliderPosition() already holds the position the action leads to,
  // while value() still holds the old one.
  connect(TrackBar1, &QSlider::actionTriggered, this,
          [this](int) { sliderAction(TrackBar1, Channel::Red); });
  connect(TrackBar2, &QSlider::actionTriggered, this,
          [this](int) { sliderAction(TrackBar2, Channel::Green); });
  connect(TrackBar3, &QSlider::actionTriggered, this,
          [this](int) { sliderAction(TrackBar3, Channel::Blue); });
  for (LevelSlider* bar : {TrackBar1, TrackBar2, TrackBar3}) {
    connect(bar, &QSlider::sliderPressed, this, [this] { beginSliderGesture(); });
    connect(bar, &QSlider::sliderReleased, this, [this] { endSliderGesture(); });
  }
  stepRun_ = new QTimer(this);
  stepRun_->setSingleShot(true);
  stepRun_->setInterval(kStepRunPause);
  connect(stepRun_, &QTimer::timeout, this, [this] { endSliderGesture(); });
}

void SheetForm::createScriptsPanel() {
  Panel6 = makePanel(Panel4, "Panel6", {648, 16, 137, 177});
  Label5 = makeTitle(Panel6, "Label5", "Scripts", {2, 2, 133, 16});
  Panel6->hide();
}

void SheetForm::createDemoButtons() {
  Custom = makeButton(Panel4, "Custom", "Custom demo sprite", {464, 264, 153, 25});
  Custom->hide();
  standard = makeButton(Panel4, "standard", "Create default demo sprites", {464, 320, 153, 25});
  standard->hide();
}

void SheetForm::runCustomDemo() {
  editor_.runCommand([this] {
    demo_.setOpenSheet(editor_.currentPath());
    demo_.CustomClick(editor_.startDirectory());
  });
}

void SheetForm::runStandardDemo() {
  editor_.runCommand([this] {
    demo_.setOpenSheet(editor_.currentPath());
    demo_.standardClick(editor_.startDirectory());
  });
}

QSize SheetForm::sizeHint() const {
  QRect used;
  for (const QFrame* panel : {Panel1, Panel2})
    if (!panel->isHidden()) used |= panel->geometry();
  return {std::max(used.right() + 1, 0) + kWorkspaceMargin,
          std::max(used.bottom() + 1, 0) + kWorkspaceMargin};
}

void SheetForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The workspace fills the form, which the scroll area keeps at least as large as the panels.
  Panel4->setGeometry(rect());
}

// Panels -----------------------------------------------------------------------------------------

QFrame* SheetForm::panelOfTitle(QObject* title) const {
  // The Scripts panel's title has always moved the Spritesheet panel.
  if (title == Label1 || title == Label5) return Panel1;
  if (title == Label2 || title == Label9) return Panel2;
  return nullptr;
}

void SheetForm::grabPanel(QFrame* panel, int x, int y) {
  dragging_ = true;
  dragged_ = panel;
  grabX_ = x;
  grabY_ = y;
  panel->raise();
}

void SheetForm::dragPanel(QFrame* panel, int x, int y) {
  if (!dragging_ || dragged_ != panel) return;
  // The title moves with its panel, so the next move is again relative to the grabbed point.
  panel->move(panel->x() + x - grabX_, panel->y() + y - grabY_);
  keepInside(panel);
  updateGeometry();
}

void SheetForm::keepInside(QFrame* panel) {
  // The workspace grows, with the scroll area around it, to hold a panel moved past its edge: by
  // up to the panel's own size at each move, so that a panel always has room to go.
  const QSize room = Panel4->size().expandedTo(kFirstExtent + panel->size());
  panel->move(keptInside(panel->pos(), panel->size(), kTitleBottom, room));
}

void SheetForm::togglePanel(QFrame* panel) {
  panel->setVisible(panel->isHidden());
  if (!panel->isHidden()) keepInside(panel);
  updateGeometry();
}

void SheetForm::resetPlaces() {
  // Their places only: the Palette panel's size follows the grid labels.
  for (const auto& [panel, place] : firstPlaces_) panel->move(place.topLeft());
  updateGeometry();
}

void SheetForm::setGridLabels(bool shown) {
  const QPoint offset = shown ? QPoint(GridLabels::kGutter, GridLabels::kBand) : QPoint();
  const QPoint by = offset - labelOffset_;
  GridLabels1->setVisible(shown);
  if (by.isNull()) return;
  labelOffset_ = offset;
  for (QWidget* child : Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == GridLabels1) continue;
    // The titles stay on the panel's top line; the Palette title widens over the new gutter.
    if (child == Label2) {
      child->resize(child->width() + by.x(), child->height());
    } else if (child == Label9) {
      child->move(child->pos() + QPoint(by.x(), 0));
    } else {
      child->move(child->pos() + by);
    }
  }
  Panel2->resize(Panel2->size() + QSize(by.x(), by.y()));
  updateGeometry();
}

// Events -----------------------------------------------------------------------------------------

bool SheetForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == HexEdit) return hexEditUndoKey(event);
  if (watched == Image1) return sheetViewEvent(event);
  if (watched == Image2 && gridEvent(event)) return true;

  const QEvent::Type type = event->type();
  // A double click arrives in place of the second press.
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  const bool move = type == QEvent::MouseMove;
  const bool release = type == QEvent::MouseButtonRelease;
  if (!press && !move && !release) return false;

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
    if (mouse->buttons() != Qt::NoButton) lastPick_ = QPoint(x, y);
    if (press) editor_.pickerPress(x, y);
    if (move) editor_.pickerDrag(x, y);
    if (release) {
      editor_.pickerRelease(x, y);
      flushEntryValue();
    }
  } else if (QFrame* panel = panelOfTitle(watched)) {
    if (press) grabPanel(panel, x, y);
    if (move) dragPanel(panel, x, y);
    if (release) dragging_ = false;
  } else {
    return false;
  }
  return true;
}

void SheetForm::pressGrid(int x, int y, Qt::KeyboardModifiers held) {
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

// The sliders ------------------------------------------------------------------------------------

QSlider* SheetForm::slider(Channel channel) const {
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

LevelText* SheetForm::levelLabel(Channel channel) const {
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

void SheetForm::sliderAction(LevelSlider* bar, Channel channel) {
  if (!bar->isSliderDown()) {
    beginSliderGesture();
    stepRun_->start();
  }
  editor_.setChannel(channel, bar->sliderPosition());
}

void SheetForm::beginSliderGesture() {
  if (sliderGesture_) return;
  sliderGesture_ = true;
  editor_.beginSliderDrag();
}

void SheetForm::endSliderGesture() {
  stepRun_->stop();
  if (!sliderGesture_) return;
  sliderGesture_ = false;
  editor_.endSliderDrag();
  flushEntryValue();
}

void SheetForm::endSliderPresses() {
  // Let go of quietly: a slider let go of inside its own notification would raise another one
  // on the release, and with it a second box for the same failure.
  for (LevelSlider* bar : {TrackBar1, TrackBar2, TrackBar3}) {
    const QSignalBlocker quiet(bar);
    bar->letGo();
  }
  endSliderGesture();
  endRangeSliderPresses();
}

void SheetForm::showSliderLevel(Channel channel, int level) {
  QSlider* bar = slider(channel);
  const QSignalBlocker quiet(bar);
  bar->setValue(level);
}

void SheetForm::showLevelText(Channel channel, const std::string& text) {
  LevelText* label = levelLabel(channel);
  const QString shown = QString::fromStdString(text);
  label->setText(shown);
  const int width = label->textWidth(shown);
  label->setGeometry(kLevelTextRight + labelOffset_.x() - width, label->y(), width,
                     label->height());
}

void SheetForm::showMode(EditMode mode) {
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

void SheetForm::checkModeButton(EditMode mode) {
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

// The pictures -----------------------------------------------------------------------------------

QImage& SheetForm::grid() {
  if (Image2->picture().isNull()) Image2->setPicture(newGridPicture());
  return Image2->picture();
}

const QImage& SheetForm::gridPicture() const { return Image2->picture(); }
const QImage& SheetForm::swatchPicture() const { return Image4->picture(); }
const QImage& SheetForm::pickerPicture() const { return Image3->picture(); }
const QImage& SheetForm::sheetPicture() const { return Image1->picture(); }

const PictureChange& SheetForm::loadSheet(const std::string& path) {
  // The view is reloaded after every edit, so the sheet is decoded here directly from the bytes
  // read anew: it shows what is on disk now. A file that is no sheet is shown by no view, just as
  // the editor refuses to open or edit it.
  try {
    reads_.read(path);
  } catch (const sheet::NotASheetError& e) {
    throw editor::PictureError("Cannot load " + path + " as a picture: " + e.reason());
  }
  // Every view redraws by what changed since the read before; a simulated vision changes the
  // colours of the same entries the read's change names.
  const sheet::SheetChange& change = reads_.change();
  const bool pixelsChanged = pixelCounts_.update(pictureBuffer_, change, reads_.previous());
  simulatePalette();
  pictureChange_ = sheetPicture_.update(shownSheet(), change, pixelCounts_, Image1->picture());
  Image1->shown(pictureChange_.drawn, pictureChange_.repaint);
  if (pixelsChanged) showUsedMarks();
  showSheetHighlight();
  return pictureChange_;
}

const sheet::SheetBuffer& SheetForm::shownSheet() const {
  return vision_ == colour::Vision::Normal ? pictureBuffer_ : seenBuffer_;
}

void SheetForm::simulatePalette() {
  if (vision_ == colour::Vision::Normal) return;
  // The pixels as read; only the 256 colours change, so the simulation costs as little as the
  // palette is long.
  seenBuffer_.bytes = pictureBuffer_.bytes;
  seenBuffer_.bytesRead = pictureBuffer_.bytesRead;
  if (!holdsSheet()) return;
  const colour::Matrix3 matrix = colour::simulationMatrix(vision_, severity_);
  for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const colour::Srgb8 seen = colour::toSrgb8(colour::simulate(
        colour::toLinear(sheet::srgbOf(sheet::entryColor(pictureBuffer_, index))), matrix));
    // The palette's order: blue, green, red, reserved.
    std::uint8_t* entry = seenBuffer_.data() + sheet::entryOffset(index);
    entry[0] = seen.blue;
    entry[1] = seen.green;
    entry[2] = seen.red;
  }
}

void SheetForm::setVision(colour::Vision vision, double severity) {
  if (vision == vision_ && severity == severity_) return;
  vision_ = vision;
  severity_ = severity;
  if (!holdsSheet()) return;
  simulatePalette();
  Image1->shown(sheetPicture_.decode(shownSheet(), Image1->picture()));
}

bool SheetForm::holdsSheet() const {
  // Before the first sheet, and after a read that was refused, the buffer holds no sheet.
  const auto read = static_cast<std::size_t>(std::max(pictureBuffer_.bytesRead, 0));
  return sheet::sheetProblem(pictureBuffer_.data(), read, read).empty();
}

void SheetForm::drawGrid(const editor::ColorTable& colors) {
  Image2->shown(paintGrid(grid(), colors));
}

void SheetForm::drawHighlight(std::uint8_t previous, std::uint8_t current) {
  paintCellFrame(grid(), previous, kEraseColor);
  // Erasing the old frame takes the lines it shares with its neighbours, the selection's too.
  framedEntry_ = current;
  paintSelectionFrames();
  Image2->shown();
  GridLabels1->setSelected(current);
  showSelected(current);
  showSheetHighlight();
}

void SheetForm::drawSwatch(DisplayColor color) {
  paintSwatch(Image4->picture(), color);
  Image4->shown();
  showPickerRing(color);
}

DisplayColor SheetForm::readGridPixel(int x, int y) { return pixelAt(grid(), x, y); }

DisplayColor SheetForm::readPickerPixel(int x, int y) { return pixelAt(Image3->picture(), x, y); }

// The exact value --------------------------------------------------------------------------------

void SheetForm::createExchange() {
  HexEdit = new QLineEdit(Panel2);
  HexEdit->setObjectName("HexEdit");
  HexEdit->setGeometry(kHexEditPlace);
  Bgr555Label = new QLabel(Panel2);
  Bgr555Label->setObjectName("Bgr555Label");
  Bgr555Label->setGeometry(kBgr555Place);
  // Not selectable: a selectable label lays its text out as a document at every change, which
  // cost more than the rest of a slider notification; Ctrl+C copies the entry instead.
  // Opaque, as the level numbers are: a new value repaints the label alone, not the panel
  // behind it.
  Bgr555Label->setAutoFillBackground(true);
  connect(HexEdit, &QLineEdit::returnPressed, this, &SheetForm::hexEditReturnPressed);
  entryValueRun_ = new QTimer(this);
  entryValueRun_->setSingleShot(true);
  entryValueRun_->setInterval(kEntryValueInterval);
  connect(entryValueRun_, &QTimer::timeout, this, [this] {
    if (!pendingEntryValue_) return;
    paintEntryValue(*std::exchange(pendingEntryValue_, std::nullopt));
    entryValueRun_->start();
  });
  connect(HexEdit, &QLineEdit::textEdited, this, [this] { markHexEdit(false); });
}

void SheetForm::hexEditReturnPressed() {
  markHexEdit(!editor_.enterExactValue(HexEdit->text().toStdString()));
}

bool SheetForm::hexEditUndoKey(QEvent* event) const {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(key->keyCombination());
  if (!key->matches(QKeySequence::Undo) && !key->matches(QKeySequence::Redo) &&
      !historyKeys_.contains(pressed))
    return false;
  // Left unclaimed, the override lets the Edit menu's item take the key; the press that follows
  // when the item is off goes nowhere.
  event->ignore();
  return true;
}

void SheetForm::markHexEdit(bool invalid) {
  if (invalid == hexInvalid_) return;
  hexInvalid_ = invalid;
  QPalette colours = HexEdit->palette();
  colours.setColor(QPalette::Text, invalid ? QColor(Qt::red) : palette().color(QPalette::Text));
  HexEdit->setPalette(colours);
}

void SheetForm::showEntryValue(DisplayColor color) {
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

void SheetForm::paintEntryValue(DisplayColor color) {
  const QString text = QString::fromStdString(editor::colourText(color));
  if (HexEdit->text() != text) HexEdit->setText(text);
  markHexEdit(false);
  Bgr555Label->setText(QString::fromStdString(editor::bgr555Text(color)));
}

void SheetForm::flushEntryValue() {
  if (!pendingEntryValue_ || editor_.gestureOpen()) return;
  entryValueRun_->stop();
  paintEntryValue(*std::exchange(pendingEntryValue_, std::nullopt));
}

}  // namespace window
