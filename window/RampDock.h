#pragma once

#include <QDockWidget>
#include <QHash>
#include <QImage>
#include <QWidget>
#include <optional>
#include <vector>

#include "colour/Colour.h"
#include "sheet/Palette.h"
#include "sheet/Ramp.h"
#include "window/LaidOutTexts.h"

namespace window {

// The Ramp dock's three plots, one above the other: OKLab lightness L, chroma C and hue h of each
// entry of a run against its index, each a dot in the entry's colour, the selected entry ringed,
// and on the L plot a dashed line from the first entry's L to the last's, the even ramp. Hover
// over a dot for its exact values. A dot dragged up or down moves that quantity of its entry, the
// other two kept, on the sliders' levels; the view only says so (RampDock's signals), the editor
// writes.
class RampView : public QWidget {
  Q_OBJECT

 public:
  explicit RampView(QWidget* parent = nullptr);

  void showRange(const sheet::ColorTable& colours, int first, int last, int selected);

  int first() const { return first_; }
  int last() const { return first_ + static_cast<int>(colours_.size()) - 1; }
  // What the plots show of entry `index` (first..last): its quantity, the hue unwrapped.
  double plottedValue(sheet::RampQuantity quantity, int index) const;
  // Where its dot is.
  QPointF dotCentre(sheet::RampQuantity quantity, int index) const;
  // A plot's value at height `y` of the view, and back.
  double valueAt(sheet::RampQuantity quantity, double y) const;
  double yOf(sheet::RampQuantity quantity, double value) const;
  // The plot's place in the view.
  QRectF plotArea(sheet::RampQuantity quantity) const;
  // What the tooltip says at `at`: the entry, its colour and its three values; empty off the dots.
  QString toolTipAt(QPointF at) const;
  bool dragging() const { return drag_.has_value(); }

 signals:
  void dragStarted(int index);
  // At each move of a drag that gives the entry another colour: once for each new colour.
  void entryDragged(int index, sheet::DisplayColor colour);
  void dragFinished();
  // Escape during the drag.
  void dragCancelled();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Axis {
    double low = 0;
    double high = 1;
  };
  struct Hit {
    sheet::RampQuantity quantity;
    int index;
  };
  struct Drag {
    sheet::RampQuantity quantity;
    int index;
    sheet::DisplayColor original;
    double originalValue;
    double pressY;
    sheet::DisplayColor last;
  };

  Axis axis(sheet::RampQuantity quantity) const;
  // The hue axis for the hues shown: their span with a margin, never less than a sixth of a turn.
  Axis hueAxis() const;
  double xOf(int index) const;
  std::optional<Hit> dotAt(QPointF at) const;
  void paintPlot(QPainter& painter, sheet::RampQuantity quantity) const;
  // A dot of `colour` with its outline, antialiased, on a transparent square: a drag repaints
  // every plot at every step, and an antialiased ellipse costs more than the rest of a plot.
  const QImage& dotPicture(sheet::DisplayColor colour) const;
  // The ring around the selected entry's dot, drawn once.
  const QImage& ringPicture() const;
  // `text` right-aligned in `place`, at its top, middle or bottom.
  void drawLabel(QPainter& painter, const QRectF& place, Qt::Alignment vertical,
                 const QString& text) const;

  std::vector<sheet::DisplayColor> colours_;
  std::vector<colour::OkLch> ramp_;
  int first_ = 0;
  int selected_ = -1;
  std::optional<Drag> drag_;
  // The hue axis stays where it was when a drag began, or the dot would run from the pointer.
  std::optional<Axis> frozenHue_;
  // The dots drawn so far, by colour, with the outline colour and the scale they were drawn in.
  mutable QHash<sheet::DisplayColor, QImage> dots_;
  mutable QRgb dotOutline_ = 0;
  mutable qreal dotScale_ = 0;
  mutable QImage ring_;
  // The axes' numbers and the plots' names.
  mutable LaidOutTexts texts_;
};

// The Ramp dock (Windows > Ramp): a RampView of a run of entries, by default the selected entry's
// row.
class RampDock : public QDockWidget {
  Q_OBJECT

 public:
  explicit RampDock(QWidget* parent = nullptr);

  // Entries `first` to `last` of `colours` (0 <= first <= last <= 255), `selected` ringed when it
  // is among them.
  void showRange(const sheet::ColorTable& colours, int first, int last, int selected);
  RampView* view() const { return view_; }

 signals:
  void dragStarted(int index);
  void entryDragged(int index, sheet::DisplayColor colour);
  void dragFinished();
  void dragCancelled();

 private:
  RampView* view_ = nullptr;
};

}  // namespace window
