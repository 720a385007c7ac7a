// Edit > Apply rows to sheets…: the open sheet's rows into many sheets as one group, and the
// group undone from the open sheet's history.

#include <filesystem>
#include <stdexcept>

#include "document/HistoryJournal.h"
#include "document/SheetBatch.h"
#include "editor/PaletteEditor.h"

namespace editor {
namespace {

std::string nameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string sheetsText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " sheet" : " sheets");
}

// "; skipped: b.bmp (changed since by another program), c.bmp (its history has moved on)": the
// sheets of `outcome` by name with their reasons, after `label`.
std::string namedSheets(const std::vector<std::string>& paths, const document::BatchResult& result,
                        document::SheetOutcome outcome, const char* label) {
  std::string text;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const document::SheetResult& sheet = result.sheets[i];
    if (sheet.outcome != outcome) continue;
    text += (text.empty() ? std::string("; ") + label + ": " : std::string(", ")) +
            nameOf(paths[i]) + " (" + sheet.reason + ")";
  }
  return text;
}

}  // namespace

document::BatchResult PaletteEditor::RowsToSheets::run(
    const std::atomic<bool>* cancel, std::function<void(std::size_t, std::size_t)> progress) const {
  document::BatchControl control;
  control.jobs = document::defaultJobs();
  control.cancel = cancel;
  control.progress = std::move(progress);
  try {
    return document::applyToSheets(paths, command, group, options, control);
  } catch (const std::exception& e) {
    // Only a thread the system would not start comes here: every sheet's own failure is its
    // result.
    document::BatchResult failed;
    failed.sheets.assign(paths.size(), {document::SheetOutcome::Failed, e.what(), 0});
    return failed;
  }
}

std::optional<PaletteEditor::RowsToSheets> PaletteEditor::beginRowsToSheets(
    int firstRow, int lastRow, const std::vector<std::string>& paths) {
  std::optional<RowsToSheets> work;
  runCommand([&] {
    endGesture();
    sheetPath();
    if (firstRow < 0 || lastRow < firstRow || lastRow >= static_cast<int>(sheet::kPaletteRows))
      throw std::invalid_argument("Palette rows run from 0 to 15");
    // The rows as the file holds them now, another program's change included.
    catchUpWithFile();
    // The open sheet is left out: its rows are the ones applied, so they would change nothing
    // there, and the one step its history takes for the whole operation (recordGroup) must be
    // the only step of the group in it, or undoing that step would find the group's step here
    // twice.
    const std::optional<sheet::FileIdentity> open = sheet::identityOf(currentPath_);
    RowsToSheets made;
    for (const std::string& path : paths)
      if (!open || sheet::identityOf(path) != open) made.paths.push_back(path);
    if (made.paths.empty()) {
      host_.showStatus("No sheet but " + sheetName() + " to apply its rows to");
      return;
    }
    made.command = document::applyRows(buffer_, firstRow, lastRow, sheetName());
    made.group = document::newGroupId();
    made.firstRow = firstRow;
    made.lastRow = lastRow;
    // Off the window's thread a sheet another program holds may be waited for as the tool waits.
    made.options.journalFolder = document::HistoryJournal::defaultFolder();
    work = std::move(made);
  });
  return work;
}

void PaletteEditor::endRowsToSheets(const RowsToSheets& work, const document::BatchResult& result) {
  runCommand([&] {
    const std::size_t done = result.count(document::SheetOutcome::Done);
    const std::string rows = document::rowsText(work.firstRow, work.lastRow);
    std::string text = result.cancelled
                           ? "Cancelled: " + rows + " applied to " + std::to_string(done) + " of " +
                                 sheetsText(work.paths.size())
                           : "Applied " + rows + " to " + std::to_string(done) + " of " +
                                 sheetsText(work.paths.size());
    const std::size_t unchanged = result.count(document::SheetOutcome::Unchanged);
    if (unchanged > 0) text += "; " + std::to_string(unchanged) + " held them already";
    text += namedSheets(work.paths, result, document::SheetOutcome::Failed, "failed");
    if (done > 0 && !currentPath_.empty()) {
      std::vector<std::string> changed;
      for (std::size_t i = 0; i < work.paths.size(); ++i)
        if (result.sheets[i].outcome == document::SheetOutcome::Done)
          changed.push_back(work.paths[i]);
      document::saveGroupSheets(work.options.journalFolder, work.group, changed);
      document_.recordGroup("Apply " + rows + " to " + sheetsText(done), work.group);
    }
    host_.showStatus(text);
  });
}

bool PaletteEditor::groupStep(std::size_t step) const {
  const document::History& history = document_.history();
  return step < history.size() && history.kind(step) == document::StepKind::Edit &&
         history.group(step) != 0 && history.runsSize(step) == 0;
}

bool PaletteEditor::undoGroupStep() {
  const document::History& history = document_.history();
  const std::size_t step = history.undoable();
  if (!groupStep(step)) return false;
  const std::string name(history.name(step));
  const document::GroupId group = history.group(step);
  const std::string folder = document::HistoryJournal::defaultFolder();
  const std::optional<std::vector<std::string>> sheets = document::loadGroupSheets(folder, group);
  if (!sheets)
    throw std::runtime_error("Cannot undo " + name + ": the list of its sheets is gone from " +
                             folder);
  document::SheetDocument::Options options;
  options.journalFolder = folder;
  document::BatchControl control;
  control.jobs = document::defaultJobs();
  const document::BatchResult result =
      document::undoGroupInSheets(*sheets, group, options, control);
  document_.undo();
  host_.showStatus("Undid " + name + " in " +
                   std::to_string(result.count(document::SheetOutcome::Done)) + " of " +
                   sheetsText(sheets->size()) +
                   namedSheets(*sheets, result, document::SheetOutcome::Skipped, "skipped") +
                   namedSheets(*sheets, result, document::SheetOutcome::Failed, "failed"));
  return true;
}

}  // namespace editor
