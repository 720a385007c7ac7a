#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <optional>

#include "editor/WindowHost.h"
#include "palettefile/PaletteFile.h"

namespace window {

// The palette-file dialog: Qt's own file dialog, offering the palette formats by name. Opening
// takes existing files of every readable format; saving offers the writable ones, adds the picked
// format's ending to a name without one, and asks before replacing a file. Made for one request.
class PaletteFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  static constexpr const char* kObjectName = "PaletteFileDialog";

  PaletteFileDialog(QWidget* parent, const editor::PaletteFileRequest& request);

  // Runs the dialog: the chosen file and the format picked for it, or nothing for a cancel.
  std::optional<editor::PaletteFileChoice> choose();

  // Opening: "All palette files", one filter per readable format, "All files (*)". Saving: one
  // filter per writable format. In the order of palettefile's table of formats, JASC-PAL first.
  static QStringList filters(bool save);
  // The format a filter of `filters` names; nothing for the filters of several formats.
  static std::optional<palettefile::Format> formatOf(const QString& filter);

 protected:
  void accept() override;

 private:
  // The ending a name without one gets: the picked format's.
  void followFilter(const QString& filter);
};

}  // namespace window
