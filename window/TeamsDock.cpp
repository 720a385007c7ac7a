#include "window/TeamsDock.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "sheet/Palette.h"
#include "sheet/Teams.h"

namespace window {

namespace {

constexpr int kTeams = colour::kTeamRows;
constexpr colour::Vision kVisions[] = {colour::Vision::Normal, colour::Vision::Protan,
                                       colour::Vision::Deutan, colour::Vision::Tritan,
                                       colour::Vision::Achroma};
constexpr int kVisionCount = static_cast<int>(std::size(kVisions));
constexpr int kWorstChoice = kVisionCount;
// Distances from 0 to this run from red to green on the map; larger ones are all green.
constexpr double kFarEnough = 0.3;
constexpr int kCellSmallest = 14;

}  // namespace

// Holds the summary's label without a layout. A label's new text asks its layout again, and a
// dock's layout asks the main window's, which lays every dock out and repaints them: the pairs'
// distances change at almost every step of a drag, the summary's height seldom. So the box
// follows the label's height for its width, and asks for a new layout only when that changes.
class SummaryBox : public QWidget {
 public:
  SummaryBox(QWidget* parent, QLabel* label) : QWidget(parent), label_(label) {
    label_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Opaque, so that a new text repaints the box alone.
    setAutoFillBackground(true);
  }

  void setText(const QString& text) {
    if (label_->text() == text) return;
    label_->setText(text);
    if (heightFor(width()) != height()) updateGeometry();
  }

  QSize sizeHint() const override {
    const int width = label_->sizeHint().width();
    return {width, heightFor(width)};
  }
  QSize minimumSizeHint() const override { return {0, label_->fontMetrics().lineSpacing()}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return heightFor(width); }

 protected:
  void resizeEvent(QResizeEvent*) override { label_->setGeometry(rect()); }

 private:
  int heightFor(int width) const { return label_->heightForWidth(std::max(width, 1)); }

  QLabel* label_;
};

// The 8 x 8 map: each cell the distance of its two rows as a colour and a number, a pair under
// the threshold framed.
class TeamsMap : public QWidget {
 public:
  explicit TeamsMap(TeamsDock* dock) : QWidget(dock), dock_(dock) {
    setObjectName("TeamsMap");
    // Opaque: a slider's step repaints the cells of one row, and a see-through map would have
    // the dock and the main window under it painted again for each of them.
    setAutoFillBackground(true);
    setMinimumSize(kCellSmallest * (kTeams + 1), kCellSmallest * (kTeams + 1));
    setToolTip(QStringLiteral(
        "How far apart each two teams look: red is too close to tell apart at a glance.\n"
        "Click a cell to see the two teams' variants."));
  }

  int cell() const { return std::min(width(), height()) / (kTeams + 1); }
  QRect cellRect(int a, int b) const {
    const int c = cell();
    return {c * (b + 1), c * (a + 1), c - 1, c - 1};
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // A slider moves one row's distances: only their cells are asked again.
    const QRegion part = event->region();
    const int c = cell();
    QFont small = font();
    small.setPixelSize(std::max(8, c / 3));
    painter.setFont(small);
    const colour::TeamTable& table = dock_->shownTable();
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < kTeams; ++i) {
      const QRect column(c * (i + 1), 0, c, c);
      const QRect row(0, c * (i + 1), c, c);
      if (part.intersects(column)) painter.drawText(column, Qt::AlignCenter, QString::number(i));
      if (part.intersects(row)) painter.drawText(row, Qt::AlignCenter, QString::number(i));
    }
    for (int a = 0; a < kTeams; ++a)
      for (int b = 0; b < kTeams; ++b) {
        const QRect place = cellRect(a, b);
        if (!part.intersects(place)) continue;
        if (a == b) {
          painter.fillRect(place, palette().color(QPalette::Mid));
          continue;
        }
        const double d = table[a][b];
        const double t = std::clamp(d / kFarEnough, 0.0, 1.0);
        painter.fillRect(place, QColor::fromHsvF(static_cast<float>(t / 3.0), 0.6F, 0.95F));
        painter.setPen(Qt::black);
        painter.drawText(place, Qt::AlignCenter, QString::number(d, 'f', 2));
        if (d < dock_->threshold()) {
          painter.setPen(QPen(Qt::black, 2));
          painter.drawRect(place.adjusted(1, 1, -1, -1));
        }
      }
  }

  void mousePressEvent(QMouseEvent* event) override {
    const int c = cell();
    if (c <= 0) return;
    const int b = static_cast<int>(event->position().x()) / c - 1;
    const int a = static_cast<int>(event->position().y()) / c - 1;
    if (a >= 0 && b >= 0 && a < kTeams && b < kTeams && a != b) emit dock_->pairClicked(a, b);
  }

 private:
  TeamsDock* dock_;
};

TeamsDock::TeamsDock(QWidget* parent) : QDockWidget(QStringLiteral("Teams"), parent) {
  setObjectName("TeamsDock");
  auto* panel = new QWidget(this);
  panel->setObjectName("TeamsPanel");
  VisionBox = new QComboBox(panel);
  VisionBox->setObjectName("VisionBox");
  for (colour::Vision vision : kVisions)
    VisionBox->addItem(QString::fromUtf8(colour::visionLabel(vision).data(),
                                         static_cast<int>(colour::visionLabel(vision).size())));
  VisionBox->addItem(QStringLiteral("Worst of all visions"));
  VisionBox->setToolTip(QStringLiteral("The vision the distances are measured under"));
  ThresholdEdit = new QDoubleSpinBox(panel);
  ThresholdEdit->setObjectName("ThresholdEdit");
  ThresholdEdit->setRange(0.0, 1.0);
  ThresholdEdit->setDecimals(2);
  ThresholdEdit->setSingleStep(0.01);
  ThresholdEdit->setValue(colour::kDefaultTeamThreshold);
  ThresholdEdit->setToolTip(
      QStringLiteral("Pairs closer than this (in OKLab) are framed as hard to tell apart"));
  TeamsSummary = new QLabel(panel);
  TeamsSummary->setObjectName("TeamsSummary");
  TeamsSummary->setWordWrap(true);
  summaryBox_ = new SummaryBox(panel, TeamsSummary);
  map_ = new TeamsMap(this);
  map_->setParent(panel);

  auto* choices = new QHBoxLayout;
  choices->addWidget(VisionBox, 1);
  choices->addWidget(ThresholdEdit);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(2, 2, 2, 2);
  column->addLayout(choices);
  column->addWidget(map_, 1);
  column->addWidget(summaryBox_);
  setWidget(panel);

  connect(VisionBox, &QComboBox::currentIndexChanged, this, [this] {
    repaintAll_ = true;
    rebuild();
  });
  connect(ThresholdEdit, &QDoubleSpinBox::valueChanged, this, [this] {
    repaintAll_ = true;
    rebuild();
  });
}

TeamsDock::~TeamsDock() = default;

double TeamsDock::threshold() const { return ThresholdEdit->value(); }

void TeamsDock::chooseVision(int choice) { VisionBox->setCurrentIndex(choice); }

void TeamsDock::showSheet(const sheet::SheetBuffer& sheet, const sheet::PixelCounts& counts) {
  if (isHidden()) return;
  const colour::TeamColours colours = sheet::teamColours(sheet::readColorTable(sheet));
  const colour::EntryWeights weights = sheet::teamWeights(counts.table());
  if (!haveSheet_) {
    colours_ = colours;
    weights_ = weights;
    haveSheet_ = true;
    distances_.clear();
    for (colour::Vision vision : kVisions) distances_.emplace_back(colours_, weights_, vision);
    repaintAll_ = true;
    rebuild();
    return;
  }
  // Only what changed: a slider moves one entry, so one row's seven distances per vision.
  bool changed = false;
  if (weights != weights_) {
    weights_ = weights;
    for (colour::TeamDistances& d : distances_) d.setWeights(weights_);
    changed = true;
  }
  if (colours != colours_) {
    colours_ = colours;
    for (colour::TeamDistances& d : distances_) d.update(colours_);
    changed = true;
  }
  if (changed) rebuild();
}

void TeamsDock::rebuild() {
  if (!haveSheet_) return;
  const colour::TeamTable before = shown_;
  const int choice = VisionBox->currentIndex();
  if (choice >= 0 && choice < kVisionCount) {
    shown_ = distances_[static_cast<std::size_t>(choice)].table();
  } else {
    for (int a = 0; a < kTeams; ++a)
      for (int b = 0; b < kTeams; ++b) {
        double least = distances_.front().table()[a][b];
        for (const colour::TeamDistances& d : distances_) least = std::min(least, d.table()[a][b]);
        shown_[a][b] = least;
      }
  }
  const std::vector<colour::ClosePair> close = colour::closePairs(shown_, threshold());
  QStringList pairs;
  for (const colour::ClosePair& pair : close)
    pairs << QStringLiteral("%1 and %2 (%3)")
                 .arg(pair.first)
                 .arg(pair.second)
                 .arg(pair.distance, 0, 'f', 2);
  const QString summary =
      close.empty() ? QStringLiteral("Every two teams can be told apart.")
                    : QStringLiteral("Hard to tell apart: rows %1.").arg(pairs.join(", "));
  summaryBox_->setText(summary);
  if (repaintAll_) {
    repaintAll_ = false;
    map_->update();
    return;
  }
  for (int a = 0; a < kTeams; ++a)
    for (int b = 0; b < kTeams; ++b)
      if (before[a][b] != shown_[a][b]) map_->update(map_->cellRect(a, b));
}

}  // namespace window
