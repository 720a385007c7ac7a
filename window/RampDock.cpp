/*
 * Plots a run of palette entries and turns vertical drags of their dots into proposed colours.
 * showRange copies the run and computes its ramp; painting, hit testing and dragging then all go
 * through the same plotArea and axis mapping, so they agree on where a value lies. A press records
 * the entry's starting state and freezes the hue axis, moves emit new colours, and release or
 * Escape ends the drag. The view never changes its own colours while dragging: a listener has to
 * hand the new ones back through showRange. The dock only passes calls and signals on.
 */
#include "window/RampDock.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace window {

namespace {

using sheet::RampQuantity;

// plotNumber has to give each of these its own place below kPlotCount, since plotArea divides the
// height by that count.
constexpr RampQuantity kPlots[] = {RampQuantity::Lightness, RampQuantity::Chroma,
                                   RampQuantity::Hue};
constexpr int kPlotCount = static_cast<int>(std::size(kPlots));

// The plots' places: room at the left for the axis's numbers, a gap between two plots.
constexpr double kLeftMargin = 40;
constexpr double kRightMargin = 8;
constexpr double kTopMargin = 6;
constexpr double kBottomMargin = 6;
constexpr double kGap = 10;
constexpr double kDotRadius = 5;
// A press or a hover this near a dot's centre is on the dot.
constexpr double kHitRadius = kDotRadius + 3;
constexpr double kSelectedRing = kDotRadius + 3;

// The sRGB gamut's most saturated colour, its blue, has an OKLab chroma of about 0.31: every
// entry fits under this, and a slider drag never rescales the plot.
constexpr double kChromaTop = 0.33;
// The hue plot's span: the hues shown with this much on each side, and never less than a sixth
// of a turn, so that a ramp of one hue is not a plot of its rounding.
constexpr double kHueMargin = 10;
constexpr double kLeastHueSpan = 60;
constexpr double kFullTurn = 360;

const QColor kSelectedFrame(0xFF, 0xD8, 0x00);

// The plot's place from the top, which plotArea multiplies by the height of a plot and its gap.
int plotNumber(RampQuantity quantity) {
  switch (quantity) {
    case RampQuantity::Lightness:
      return 0;
    case RampQuantity::Chroma:
      return 1;
    case RampQuantity::Hue:
      break;
  }
  return 2;
}

QString plotName(RampQuantity quantity) {
  switch (quantity) {
    case RampQuantity::Lightness:
      return QStringLiteral("L");
    case RampQuantity::Chroma:
      return QStringLiteral("C");
    case RampQuantity::Hue:
      break;
  }
  return QStringLiteral("h\u00B0");
}

QString axisNumber(RampQuantity quantity, double value) {
  return quantity == RampQuantity::Hue ? QString::number(std::round(value), 'f', 0)
                                       : QString::number(value, 'f', 2);
}

QColor qColorOf(sheet::DisplayColor c) {
  const sheet::Channels ch = sheet::splitChannels(c);
  return QColor(ch.red, ch.green, ch.blue);
}

// "#C83008".
QString hexOf(sheet::DisplayColor c) {
  const sheet::Channels ch = sheet::splitChannels(c);
  return QStringLiteral("#%1%2%3")
      .arg(ch.red, 2, 16, QLatin1Char('0'))
      .arg(ch.green, 2, 16, QLatin1Char('0'))
      .arg(ch.blue, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// A transparent square `side` pixels wide at `scale`, to draw a dot or a ring in once.
QImage transparentSquare(int side, qreal scale) {
  // The image is sized in device pixels, but with the ratio set a painter works in the view's
  // units: side 12 at scale 2 holds 24 x 24 pixels.
  QImage square(QSize(side, side) * scale, QImage::Format_ARGB32_Premultiplied);
  square.setDevicePixelRatio(scale);
  square.fill(Qt::transparent);
  return square;
}

// `picture` with its centre at `centre`, on whole pixels.
void drawCentred(QPainter& painter, QPointF centre, const QImage& picture) {
  const qreal half = picture.deviceIndependentSize().width() / 2;
  // Rounding the corner, not the centre, keeps the cached picture from being resampled between
  // pixels: 12 wide at centre 50.3, it starts at 44.
  painter.drawImage(QPointF(std::round(centre.x() - half), std::round(centre.y() - half)), picture);
}

}  // namespace

RampView::RampView(QWidget* parent) : QWidget(parent) {
  setObjectName("RampView1");
  setMinimumSize(160, 180);
  // Without tracking, moves arrive only while a button is down, and the cursor could not change
  // over a dot.
  setMouseTracking(true);
  // A press takes the keyboard focus, so Escape during the drag comes to this widget.
  setFocusPolicy(Qt::ClickFocus);
  // paintEvent fills the whole widget first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Limits the run so that at least one entry is left: a `last` below `first` shows `first` alone.
// `selected` is kept as given, and one outside the run rings no dot. A drag and its frozen axis go
// on untouched, so this may be called at every step of one.
void RampView::showRange(const sheet::ColorTable& colours, int first, int last, int selected) {
  first = std::clamp(first, 0, static_cast<int>(sheet::kPaletteEntries) - 1);
  last = std::clamp(last, first, static_cast<int>(sheet::kPaletteEntries) - 1);
  colours_.assign(colours.begin() + first, colours.begin() + last + 1);
  ramp_ = sheet::rampOf(colours_);
  first_ = first;
  selected_ = selected;
  update();
}

// `index` counts in the whole palette, ramp_ from first_; at() throws for an index outside the
// run.
double RampView::plottedValue(RampQuantity quantity, int index) const {
  return sheet::quantityOf(ramp_.at(static_cast<std::size_t>(index - first_)), quantity);
}

QRectF RampView::plotArea(RampQuantity quantity) const {
  // At height 180, 148 pixels remain after margins and gaps, about 49.3 for each plot. The least
  // size of 1 keeps valueAt from dividing by zero in a tiny view.
  const double each =
      std::max(1.0, (height() - kTopMargin - kBottomMargin - kGap * (kPlotCount - 1)) / kPlotCount);
  const double top = kTopMargin + plotNumber(quantity) * (each + kGap);
  return QRectF(kLeftMargin, top, std::max(1.0, width() - kLeftMargin - kRightMargin), each);
}

RampView::Axis RampView::hueAxis() const {
  if (ramp_.empty()) return {0, kFullTurn};
  // Compares the hues as unwrapped numbers, so a run across red stays together: 350 to 400 gives
  // the axis 340 to 410, while 20 to 30 is widened to -5 to 55.
  const auto [low, high] = std::minmax_element(
      ramp_.begin(), ramp_.end(),
      [](const colour::OkLch& a, const colour::OkLch& b) { return a.hue < b.hue; });
  const double middle = (low->hue + high->hue) / 2;
  const double span = std::max(high->hue - low->hue + 2 * kHueMargin, kLeastHueSpan);
  return {middle - span / 2, middle + span / 2};
}

RampView::Axis RampView::axis(RampQuantity quantity) const {
  switch (quantity) {
    case RampQuantity::Lightness:
      return {0, 1};
    case RampQuantity::Chroma:
      return {0, kChromaTop};
    case RampQuantity::Hue:
      break;
  }
  return frozenHue_ ? *frozenHue_ : hueAxis();
}

double RampView::yOf(RampQuantity quantity, double value) const {
  const QRectF area = plotArea(quantity);
  const Axis a = axis(quantity);
  // Heights grow downwards, so the axis's low end is at the bottom. A value outside the axis is
  // not clamped and falls outside the plot.
  return area.bottom() - (value - a.low) / (a.high - a.low) * area.height();
}

double RampView::valueAt(RampQuantity quantity, double y) const {
  const QRectF area = plotArea(quantity);
  const Axis a = axis(quantity);
  // The inverse of yOf; it needs the same axis as yOf to give the same value back.
  return a.low + (area.bottom() - y) / area.height() * (a.high - a.low);
}

double RampView::xOf(int index) const {
  const QRectF area = plotArea(RampQuantity::Lightness);
  const double count = std::max<double>(1, static_cast<double>(colours_.size()));
  // Each entry has an equal slot with its dot in the middle: 16 entries over 320 pixels put the
  // first dot 10 from the left. The plots differ only in height and top, so the lightness plot's
  // area serves for all of them.
  return area.left() + (index - first_ + 0.5) * area.width() / count;
}

QPointF RampView::dotCentre(RampQuantity quantity, int index) const {
  return {xOf(index), yOf(quantity, plottedValue(quantity, index))};
}

// The nearest dot within kHitRadius over all plots; of dots equally near, the later one wins, as
// it is also painted on top within its plot.
std::optional<RampView::Hit> RampView::dotAt(QPointF at) const {
  std::optional<Hit> nearest;
  double best = kHitRadius;
  for (const RampQuantity quantity : kPlots) {
    // The area is widened by the hit radius because a dot may sit on the plot's edge. Widened
    // areas overlap across the gap, so both plots can be searched there.
    if (!plotArea(quantity).adjusted(-kHitRadius, -kHitRadius, kHitRadius, kHitRadius).contains(at))
      continue;
    for (int index = first_; index <= last(); ++index) {
      const QPointF d = dotCentre(quantity, index) - at;
      const double distance = std::hypot(d.x(), d.y());
      if (distance <= best) {
        best = distance;
        nearest = Hit{quantity, index};
      }
    }
  }
  return nearest;
}

QString RampView::toolTipAt(QPointF at) const {
  const std::optional<Hit> hit = dotAt(at);
  if (!hit) return {};
  const std::size_t k = static_cast<std::size_t>(hit->index - first_);
  const sheet::DisplayColor c = colours_[k];
  const colour::OkLch& lch = ramp_[k];
  // The ramp's hue may lie outside one turn; this brings it into 0 to 360. The second fmod is for
  // the sum: -5 becomes 355, and 370 becomes 10.
  const double hue = std::fmod(std::fmod(lch.hue, kFullTurn) + kFullTurn, kFullTurn);
  QString text = QStringLiteral("Entry %1 (%2:%3) \u00B7 %4\nL %5 \u00B7 C %6")
                     .arg(hit->index)
                     .arg(sheet::paletteRowOf(static_cast<std::uint8_t>(hit->index)))
                     .arg(sheet::paletteColumnOf(static_cast<std::uint8_t>(hit->index)), 0, 16)
                     .arg(hexOf(c))
                     .arg(lch.lightness, 0, 'f', 3)
                     .arg(lch.chroma, 0, 'f', 3);
  // Below this chroma the hue is left out of the text, though the hue plot still has a dot for the
  // entry.
  text += lch.chroma < sheet::kGreyChroma
              ? QStringLiteral(" \u00B7 a grey, no hue")
              : QStringLiteral(" \u00B7 h %1\u00B0").arg(hue, 0, 'f', 1);
  return text;
}

bool RampView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // No tooltip during a drag, when it would cover the plot being worked on.
    const QString text = drag_ ? QString() : toolTipAt(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  // Escape takes a drag back here, before the window's own Escape sees it.
  if (event->type() == QEvent::ShortcutOverride && drag_ &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Accepting the override makes Qt send the key as an ordinary press, which keyPressEvent
    // handles, instead of triggering a shortcut.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void RampView::paintPlot(QPainter& painter, RampQuantity quantity) const {
  const QRectF area = plotArea(quantity);
  painter.fillRect(area, palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Mid));
  // The frame on whole pixels: antialiased, a one-pixel frame costs as much as the plot.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.drawRect(area);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const Axis a = axis(quantity);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRectF labels(0, area.top(), kLeftMargin - 4, area.height());
  drawLabel(painter, labels, Qt::AlignTop, axisNumber(quantity, a.high));
  drawLabel(painter, labels, Qt::AlignVCenter, plotName(quantity));
  drawLabel(painter, labels, Qt::AlignBottom, axisNumber(quantity, a.low));
  // An empty run still gets its frame and labels, but has no first entry for dotCentre to look up.
  if (colours_.empty()) return;

  // The clip leaves 10 pixels around the plot, just what the ring of a dot on the edge needs. A
  // dot dragged beyond the frozen axis is cut off there instead of crossing the next plot.
  painter.save();
  painter.setClipRect(
      area.adjusted(-kSelectedRing - 2, -kSelectedRing - 2, kSelectedRing + 2, kSelectedRing + 2));
  if (quantity == RampQuantity::Lightness && colours_.size() > 1) {
    QPen dashed(palette().color(QPalette::Text), 1, Qt::DashLine);
    painter.setPen(dashed);
    painter.drawLine(dotCentre(quantity, first_), dotCentre(quantity, last()));
  }
  QPainterPath path;
  for (int index = first_; index <= last(); ++index) {
    const QPointF p = dotCentre(quantity, index);
    if (index == first_)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  // Drawn before the dots, so that they cover the line's corners.
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.drawPath(path);
  for (int index = first_; index <= last(); ++index) {
    const QPointF p = dotCentre(quantity, index);
    // The ring goes under its own dot and over those of earlier entries.
    if (index == selected_) {
      drawCentred(painter, p, ringPicture());
    }
    drawCentred(painter, p, dotPicture(colours_[static_cast<std::size_t>(index - first_)]));
  }
  painter.restore();
}

void RampView::drawLabel(QPainter& painter, const QRectF& place, Qt::Alignment vertical,
                         const QString& text) const {
  // The laid-out text comes from texts_, so its size is at hand for aligning it by hand; with
  // neither flag set below, the label stays at the top.
  const QStaticText& laid = texts_.get(text, font());
  const QSizeF size = laid.size();
  qreal top = place.top();
  if (vertical & Qt::AlignVCenter) top = place.center().y() - size.height() / 2;
  if (vertical & Qt::AlignBottom) top = place.bottom() - size.height();
  painter.drawStaticText(QPointF(place.right() - size.width(), std::round(top)), laid);
}

const QImage& RampView::ringPicture() const {
  const qreal scale = devicePixelRatioF();
  // The ring's colours are fixed, so a change of scale is the only reason to draw it again.
  if (!ring_.isNull() && ring_.devicePixelRatio() == scale) return ring_;
  // The selected entry's ring: its outer black line reaches half a pixel past its radius.
  const int side = 2 * static_cast<int>(std::ceil(kSelectedRing + 2.5));
  ring_ = transparentSquare(side, scale);
  QPainter painter(&ring_);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(side / 2.0, side / 2.0);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 1));
  // With half of its pen this line reaches 10 from the centre, inside the 11 that the 22-pixel
  // square allows; it borders the yellow ring, which covers 7 to 9.
  painter.drawEllipse(centre, kSelectedRing + 1.5, kSelectedRing + 1.5);
  painter.setPen(QPen(kSelectedFrame, 2));
  painter.drawEllipse(centre, kSelectedRing, kSelectedRing);
  return ring_;
}

// The reference is good only until the next call, which may clear the hash or move its contents;
// paintPlot draws each picture at once.
const QImage& RampView::dotPicture(sheet::DisplayColor colour) const {
  const QRgb outline = palette().color(QPalette::Dark).rgba();
  const qreal scale = devicePixelRatioF();
  // Sixteen entries a row: a few rows' colours are kept, then they are drawn anew.
  constexpr qsizetype kMostDots = 256;
  // The outline and scale are not part of the key, so a change in either, such as a new palette or
  // screen, has to empty the hash.
  if (outline != dotOutline_ || scale != dotScale_ || dots_.size() > kMostDots) {
    dots_.clear();
    dotOutline_ = outline;
    dotScale_ = scale;
  }
  auto found = dots_.find(colour);
  if (found != dots_.end()) return *found;
  // The dot's outline reaches half a pen past its radius; a pixel more for the antialiasing.
  const int side = 2 * static_cast<int>(std::ceil(kDotRadius + 1));
  QImage dot = transparentSquare(side, scale);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(outline), 1));
  painter.setBrush(qColorOf(colour));
  painter.drawEllipse(QPointF(side / 2.0, side / 2.0), kDotRadius, kDotRadius);
  // Ended before the insert, so the hash can share the finished pixels: copying a QImage that is
  // still being painted on makes a deep copy.
  painter.end();
  return *dots_.insert(colour, dot);
}

void RampView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setRenderHint(QPainter::Antialiasing);
  for (const RampQuantity quantity : kPlots) paintPlot(painter, quantity);
}

void RampView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_) return;
  const std::optional<Hit> hit = dotAt(event->position());
  if (!hit) return;
  // Taken from the ramp as it is before the first change, and set for a drag in any plot, so the
  // hue plot keeps its axis then too.
  frozenHue_ = hueAxis();
  const sheet::DisplayColor original = colours_[static_cast<std::size_t>(hit->index - first_)];
  drag_ = Drag{.quantity = hit->quantity,
               .index = hit->index,
               .original = original,
               .originalValue = plottedValue(hit->quantity, hit->index),
               .pressY = event->position().y(),
               .last = original};
  QToolTip::hideText();
  // Sent once drag_ is set, so a listener that calls back finds dragging() true.
  emit dragStarted(hit->index);
}

void RampView::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) {
    setCursor(dotAt(event->position()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    return;
  }
  // By how far the pointer moved, not where it is: a press off the dot's centre moves nothing.
  const RampQuantity q = drag_->quantity;
  // Always reckoned from the value at the press, so rounding does not add up over the moves. On an
  // L plot 100 pixels high, 10 pixels up adds 0.1.
  const double value =
      drag_->originalValue + valueAt(q, event->position().y()) - valueAt(q, drag_->pressY);
  const sheet::DisplayColor colour = sheet::withQuantity(drag_->original, q, value);
  // Small moves can give the same colour again; only a change from the last one sent is passed on.
  if (colour == drag_->last) return;
  drag_->last = colour;
  emit entryDragged(drag_->index, colour);
}

void RampView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_) return;
  // The drag's state is cleared before the signal, so a listener sees it ended. The repaint fits
  // the hue axis to the current hues again. dragFinished comes even when no move changed the
  // colour.
  drag_.reset();
  frozenHue_.reset();
  update();
  emit dragFinished();
}

void RampView::keyPressEvent(QKeyEvent* event) {
  // With drag_ cleared here, the later button release does nothing and sends no dragFinished. The
  // view restores no colour itself: the plots keep what they last got until the next showRange.
  if (event->key() == Qt::Key_Escape && drag_) {
    drag_.reset();
    frozenHue_.reset();
    update();
    emit dragCancelled();
    return;
  }
  QWidget::keyPressEvent(event);
}

RampDock::RampDock(QWidget* parent) : QDockWidget(QStringLiteral("Ramp"), parent) {
  setObjectName("RampDock");
  // The dock is the view's parent and deletes it, so view_ is a plain pointer.
  view_ = new RampView(this);
  setWidget(view_);
  // Signal joined to signal: the dock sends each one on with the same arguments.
  connect(view_, &RampView::dragStarted, this, &RampDock::dragStarted);
  connect(view_, &RampView::entryDragged, this, &RampDock::entryDragged);
  connect(view_, &RampView::dragFinished, this, &RampDock::dragFinished);
  connect(view_, &RampView::dragCancelled, this, &RampDock::dragCancelled);
}

void RampDock::showRange(const sheet::ColorTable& colours, int first, int last, int selected) {
  view_->showRange(colours, first, last, selected);
}

}  // namespace window
