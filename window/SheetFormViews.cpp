// The form's views of the sheet and the grid: the status of the pixel or cell under the pointer,
// the eyedropper, the used-entry marks, the grid's keys, the picker's ring and the highlight of
// the selected entries' pixels on the sheet view.

#include <QButtonGroup>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <cmath>
#include <cstring>

#include "editor/GridGeometry.h"
#include "editor/PixelInfo.h"
#include "sheet/Palette.h"
#include "sheet/SheetLayout.h"
#include "window/FormControls.h"
#include "window/LevelSlider.h"
#include "window/Overlay.h"
#include "window/PictureView.h"
#include "window/Pictures.h"
#include "window/SheetForm.h"

using editor::DisplayColor;
using editor::EditMode;

namespace window {
namespace {

// The used-entry mark: a dot at the lower right of the cell's square, clear of the centre the
// editor reads an entry's colour from and of the square's first pixel the grid redraw looks at.
constexpr int kMarkOffset = 8;
constexpr int kMarkSize = 3;
constexpr int kFrameExtent = editor::kCellPitch + 1;  // a cell with both its frame lines
constexpr int kLightFrom = 128;                       // luma from which a colour counts as light
const QColor kDropColour(255, 0, 255);
// The grid line between the last sprite row and the first portrait row.
constexpr int kBoundary = 8 * editor::kCellPitch;
const QColor kBoundaryColour(64, 64, 64);

// The picker's ring around the colour being edited.
constexpr int kRingRadius = 4;
constexpr int kRingReach = kRingRadius + 3;
constexpr int kLevelBits = 5;
constexpr int kColourKeys = 1 << (3 * kLevelBits);

// The highlight's ring alternates these, so that it shows on every colour.
constexpr QRgb kRingDark = 0xFF000000;
constexpr QRgb kRingLight = 0xFFFFFFFF;
constexpr int kMasked = 255;
// Sprite palette row k's portrait is palette row k + 8.
constexpr int kPortraitRowOffset = 8;

bool isLight(DisplayColor colour) {
  const sheet::Channels c = sheet::splitChannels(colour);
  return (c.red * 299 + c.green * 587 + c.blue * 114) / 1000 >= kLightFrom;
}

QColor contrastOf(DisplayColor colour) { return isLight(colour) ? Qt::black : Qt::white; }

// Levels as one number, as the picker table keys them.
int colourKey(sheet::SliderLevels levels) {
  return (levels.red << (2 * kLevelBits)) | (levels.green << kLevelBits) | levels.blue;
}

QRect markRect(std::uint8_t index) {
  return {editor::cellLeft(index) + kMarkOffset, editor::cellTop(index) + kMarkOffset, kMarkSize,
          kMarkSize};
}

QRect ringRect(QPoint centre) {
  return {centre.x() - kRingReach, centre.y() - kRingReach, 2 * kRingReach + 1, 2 * kRingReach + 1};
}

QPoint pointOf(const QMouseEvent* mouse) {
  return {static_cast<int>(std::floor(mouse->position().x())),
          static_cast<int>(std::floor(mouse->position().y()))};
}

bool isPress(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

}  // namespace

void SheetForm::createViews() {
  // The pointer over the sheet and the grid shows in the status bar.
  Image1->setMouseTracking(true);
  Image2->setMouseTracking(true);
  GridMarks = new Overlay(
      Image2, [this](QPainter& painter, const QRect& part) { paintGridMarks(painter, part); });
  GridMarks->setObjectName("GridMarks");
  PickerRing = new Overlay(
      Image3, [this](QPainter& painter, const QRect& part) { paintPickerRing(painter, part); });
  PickerRing->setObjectName("PickerRing");

  ModeButtons = new QButtonGroup(this);
  ModeButtons->setExclusive(true);
  for (QPushButton* button : {Button1, Button2, Button4}) {
    button->setCheckable(true);
    ModeButtons->addButton(button);
  }
  checkModeButton(editor_.mode());

  // Tab goes from the grid to the sliders, the buttons and the fields, in reading order.
  Image2->setFocusPolicy(Qt::StrongFocus);
  for (LevelSlider* bar : {TrackBar1, TrackBar2, TrackBar3}) bar->setFocusPolicy(Qt::StrongFocus);
  const std::vector<QWidget*> order = {Image2,  TrackBar1, TrackBar2, TrackBar3, Button1,
                                       Button2, Button4,   Button10,  HexEdit};
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void SheetForm::setToolTips() {
  const auto tip = [](QWidget* widget, const char* text) {
    widget->setToolTip(QString::fromUtf8(text));
    widget->setStatusTip(widget->toolTip().section(QLatin1Char('\n'), 0, 0));
  };
  tip(Label1, "Drag to move the Spritesheet panel");
  tip(Image1,
      "The sheet at 1:1; the status bar names the pixel under the pointer.\n"
      "The pixels of the selected entries are ringed (View > Highlight).\n"
      "Alt+click or right-click a pixel to select its entry.");
  tip(Label2, "Drag to move the Palette panel");
  tip(Image2,
      "Press to select an entry; the release previews its row (Color Edit)\n"
      "or copies onto the released cell (Copy Single, Copy Row).\n"
      "Arrow keys move the selection, Enter previews;\n"
      "Ctrl+C copies the entry, Ctrl+Shift+C its row, Ctrl+V pastes.");
  tip(TrackBar1, "Red level of the selected entry, 0-31 (arrow keys, Page Up, Page Down)");
  tip(TrackBar2, "Green level of the selected entry, 0-31 (arrow keys, Page Up, Page Down)");
  tip(TrackBar3, "Blue level of the selected entry, 0-31 (arrow keys, Page Up, Page Down)");
  tip(Label6, "The red level");
  tip(Label7, "The green level");
  tip(Label8, "The blue level");
  tip(Image4, "The colour being edited");
  tip(Image5, "Empty");
  tip(Image3, "Press and drag to pick the selected entry's colour; the ring marks it");
  tip(HexEdit, "The selected entry's colour: type #RRGGBB and press Enter");
  tip(Bgr555Label,
      "The colour as 16-colour console palettes store it: blue level << 10 | green level << 5 | "
      "red level");
  tip(Label9, "Drag to move the Palette panel");
  tip(Label10, "How far the hue tool turns the selected colours");
  tip(TrackBar4, "Turn the hue of the selected entries, -180 to +180 degrees");
  tip(Label11, "How far the saturation tool moves the selected colours");
  tip(TrackBar5, "Make the selected entries more or less saturated, -100 to +100");
  tip(Label12, "How far the lightness tool moves the selected colours");
  tip(TrackBar6, "Make the selected entries lighter or darker, -100 to +100");
  tip(Label13,
      "How many entries the range tools change (Shift+click or Ctrl+click to select more)");
  tip(Label5, "Drag to move the Scripts panel");
}

// Events -----------------------------------------------------------------------------------------

bool SheetForm::sheetViewEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Leave) emit pointerLeft();
  if (type == QEvent::ToolTip) {
    showPassingToolTip(Image1, static_cast<QHelpEvent*>(event));
    return true;
  }
  if (!isPress(type) && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  const auto* press = static_cast<QMouseEvent*>(event);
  const QPoint at = pointOf(press);
  const bool onSheet = editor::onSheet(at.x(), at.y());
  if (type == QEvent::MouseMove) {
    if (onSheet) {
      showPixelStatus(at);
    } else {
      emit pointerLeft();
    }
  }
  const bool picks = press->button() == Qt::RightButton ||
                     (press->button() == Qt::LeftButton && (press->modifiers() & Qt::AltModifier));
  if (isPress(type) && picks && onSheet) pickPixel(at);
  return true;
}

bool SheetForm::gridEvent(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Leave) emit pointerLeft();
  if (type == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    showGridToolTip(help->pos(), help->globalPos());
    return true;
  }
  if (type == QEvent::KeyPress) return gridKey(static_cast<QKeyEvent*>(event)->key());
  if (!isPress(type) && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  const auto* press = static_cast<QMouseEvent*>(event);
  const QPoint at = pointOf(press);
  // A box raised by the press swallows its release: a move with no button ends the press too.
  if (isPress(type)) gridPressed_ = true;
  if (type == QEvent::MouseButtonRelease || press->buttons() == Qt::NoButton) gridPressed_ = false;
  if (type == QEvent::MouseMove) showCellStatus(at.x(), at.y());
  showDropTarget(at.x(), at.y());
  return false;
}

bool SheetForm::gridKey(int key) {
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

// The status bar's pointer information ----------------------------------------------------------

void SheetForm::showPixelStatus(QPoint pixel) {
  if (Image1->picture().isNull()) return;
  const std::uint8_t index = editor::pixelIndexAt(pictureBuffer_, pixel.x(), pixel.y());
  emit pointerStatus(QString::fromStdString(
      editor::pixelStatus(pixel.x(), pixel.y(), index, sheet::entryColor(pictureBuffer_, index),
                          pixelCounts_[index], editor_.oldPortraitMode())));
}

void SheetForm::showCellStatus(int x, int y) {
  if (!editor::onCell(x, y) || editor_.currentPath().empty()) {
    emit pointerLeft();
    return;
  }
  const std::uint8_t index = editor::cellAt(x, y);
  emit pointerStatus(QString::fromStdString(
      editor::cellStatus(index, editor_.colorTable()[index], pixelCounts_[index])));
}

void SheetForm::showPassingToolTip(QWidget* view, const QHelpEvent* help) {
  // Over a picture the pointer is there to look: the tip goes at its next move.
  QToolTip::showText(help->globalPos(), view->toolTip(), view, QRect(help->pos(), QSize(1, 1)));
}

void SheetForm::showGridToolTip(const QPoint& at, const QPoint& global) {
  QString text = Image2->toolTip();
  if (editor::onCell(at.x(), at.y()) && !editor_.currentPath().empty()) {
    const std::uint8_t index = editor::cellAt(at.x(), at.y());
    text = QString::fromStdString(
               editor::cellStatus(index, editor_.colorTable()[index], pixelCounts_[index])) +
           QLatin1Char('\n') + text;
  }
  QToolTip::showText(global, text, Image2);
}

void SheetForm::pickPixel(QPoint pixel) {
  if (Image1->picture().isNull()) return;
  editor_.pickEntryFromSheet(editor::pixelIndexAt(pictureBuffer_, pixel.x(), pixel.y()));
  showPixelStatus(pixel);
}

void SheetForm::showSelected(std::uint8_t index) {
  selectedShown_ = index;
  emit entryShown(index);
}

// The grid's marks -------------------------------------------------------------------------------

void SheetForm::setUsedMarksShown(bool shown) {
  usedMarksShown_ = shown;
  showUsedMarks();
}

void SheetForm::showUsedMarks() {
  for (std::size_t i = 0; i < marked_.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const bool mark = usedMarksShown_ && pixelCounts_[index] > 0;
    if (mark == marked_[i]) continue;
    marked_[i] = mark;
    GridMarks->update(markRect(index));
  }
}

void SheetForm::paintGridMarks(QPainter& painter, const QRect& part) {
  const editor::ColorTable& colours = editor_.colorTable();
  // Sprites above, portraits below, on the line between rows 7 and 8.
  painter.fillRect(QRect(0, kBoundary, editor::kGridPictureSize, 1), kBoundaryColour);
  if (framedEntry_) {
    // The selected entry's frame over the line, and a second line inside it in black or white,
    // whichever stands out from the entry, so that the frame shows on every colour.
    const QRect frame(editor::cellLeft(*framedEntry_), editor::cellTop(*framedEntry_), kFrameExtent,
                      kFrameExtent);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor::fromRgb(toRgb(kFrameColor)));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(contrastOf(colours[*framedEntry_]));
    painter.drawRect(frame.adjusted(1, 1, -2, -2));
  }
  for (std::size_t i = 0; i < marked_.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    if (!marked_[i] || !markRect(index).intersects(part)) continue;
    painter.fillRect(markRect(index), contrastOf(colours[i]));
  }
  if (!dropTarget_) return;
  painter.setPen(kDropColour);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(dropTarget_->adjusted(0, 0, -1, -1));
  painter.drawRect(dropTarget_->adjusted(1, 1, -2, -2));
}

void SheetForm::showDropTarget(int x, int y) {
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
  if (dropTarget_) GridMarks->update(*dropTarget_);
  dropTarget_ = target;
  if (dropTarget_) GridMarks->update(*dropTarget_);
}

void SheetForm::highlightRows(int k) {
  std::vector<QRect> marks;
  if (k >= 0) marks = {rowFrame(k), rowFrame(k + kPortraitRowOffset)};
  Image2->setMarks(std::move(marks), toRgb(kRowMarkColor));
}

// The picker's ring ------------------------------------------------------------------------------

void SheetForm::showPickerRing(DisplayColor color) {
  const QImage& picker = Image3->picture();
  if (picker.isNull()) return;
  const auto keyAt = [&](QPoint p) {
    return colourKey(sheet::levelsOf(toDisplayColor(picker.pixel(p))));
  };
  if (pickerPlaces_.empty()) {
    pickerPlaces_.assign(kColourKeys, -1);
    for (int y = 0; y < picker.height(); ++y)
      for (int x = 0; x < picker.width(); ++x) {
        int& place = pickerPlaces_[static_cast<std::size_t>(keyAt({x, y}))];
        if (place < 0) place = y * picker.width() + x;
      }
  }
  const int key = colourKey(sheet::levelsOf(color));
  std::optional<QPoint> at;
  if (lastPick_ && picker.valid(*lastPick_) && keyAt(*lastPick_) == key) {
    at = lastPick_;
  } else if (const int place = pickerPlaces_[static_cast<std::size_t>(key)]; place >= 0) {
    at = QPoint(place % picker.width(), place / picker.width());
  }
  if (at == ringAt_) return;
  if (ringAt_) PickerRing->update(ringRect(*ringAt_));
  ringAt_ = at;
  if (ringAt_) PickerRing->update(ringRect(*ringAt_));
}

void SheetForm::paintPickerRing(QPainter& painter, const QRect& part) {
  if (!ringAt_ || !ringRect(*ringAt_).intersects(part)) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const QPointF centre = QPointF(*ringAt_) + QPointF(0.5, 0.5);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(centre, kRingRadius + 1, kRingRadius + 1);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawEllipse(centre, kRingRadius, kRingRadius);
}

// The highlight on the sheet view ---------------------------------------------------------------

void SheetForm::setSheetHighlight(bool shown) {
  sheetHighlight_ = shown;
  showSheetHighlight();
}

void SheetForm::showSheetHighlight() {
  std::vector<bool> selected = selection_;
  if (framedEntry_) selected[*framedEntry_] = true;
  const bool wanted = sheetHighlight_ && holdsSheet();
  if (!wanted) {
    if (highlightMask_.isNull()) return;
    highlightMask_ = QImage();
    highlightedRead_ = 0;
    Image1->setCover(QImage());
    return;
  }
  // Only the pixel bytes and the selection decide which pixels are ringed: a change of colour,
  // the commonest change by far, leaves the highlight as it is.
  const sheet::SheetChange& change = reads_.change();
  const bool samePixels =
      change.read == highlightedRead_ || (change.follows(highlightedRead_) && change.rows.none());
  highlightedRead_ = change.read;
  if (!highlightMask_.isNull() && selected == highlightedSelection_ && samePixels) return;
  highlightedSelection_ = selected;

  const int width = sheet::kSheetWidth;
  const int height = sheet::kSheetHeight;
  highlightMask_ = QImage(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    uchar* line = highlightMask_.scanLine(y);
    const std::uint8_t* row =
        pictureBuffer_.data() +
        sheet::storedRowOffset(sheet::storedRowOfImageRow(static_cast<std::size_t>(y)));
    for (int x = 0; x < width; ++x) line[x] = selected[row[x]] ? kMasked : 0;
  }
  // The ring lies on the pixels next to a highlighted one, so the highlighted colours themselves
  // stay as they are.
  QImage ring(width, height, QImage::Format_ARGB32_Premultiplied);
  ring.fill(Qt::transparent);
  const auto masked = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && highlightMask_.constScanLine(y)[x] != 0;
  };
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(ring.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if (masked(x, y)) continue;
      if (masked(x - 1, y) || masked(x + 1, y) || masked(x, y - 1) || masked(x, y + 1))
        line[x] = ((x + y) & 1) != 0 ? kRingDark : kRingLight;
    }
  }
  Image1->setCover(std::move(ring));
}

}  // namespace window
