#pragma once

#include <QDockWidget>
#include <memory>
#include <optional>

#include "colour/Teams.h"
#include "sheet/PixelCounts.h"
#include "sheet/SheetFile.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace window {

class SummaryBox;
class TeamsMap;

// The Teams dock: how far apart the eight sprite rows look as teams, an 8 x 8 map of their
// distances under a chosen vision (or the least over every vision), the pairs under the
// threshold marked. It follows every change of the sheet from the colours that changed: a colour
// change recomputes only its row's distances, a change of pixels only the weights.
class TeamsDock : public QDockWidget {
  Q_OBJECT

 public:
  explicit TeamsDock(QWidget* parent = nullptr);
  ~TeamsDock() override;

  // The sheet as the sheet view read it, and its pixel counts; nothing while the dock is hidden.
  void showSheet(const sheet::SheetBuffer& sheet, const sheet::PixelCounts& counts);
  // The table the map shows: under the chosen vision, or each pair's least over every vision.
  const colour::TeamTable& shownTable() const { return shown_; }
  double threshold() const;
  // "Worst of all visions" is the last choice after the five visions.
  void chooseVision(int choice);

 signals:
  // A click on the cell of rows `a` and `b`.
  void pairClicked(int a, int b);

 private:
  void rebuild();

  QComboBox* VisionBox = nullptr;
  QDoubleSpinBox* ThresholdEdit = nullptr;
  QLabel* TeamsSummary = nullptr;
  SummaryBox* summaryBox_ = nullptr;
  TeamsMap* map_ = nullptr;
  // One table per vision, each kept up to date row by row.
  std::vector<colour::TeamDistances> distances_;
  colour::TeamColours colours_{};
  colour::EntryWeights weights_{};
  bool haveSheet_ = false;
  // The next rebuild repaints every cell, not only those whose distance changed.
  bool repaintAll_ = true;
  colour::TeamTable shown_{};
};

}  // namespace window
