#include "cli/SheetTasks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "document/RowsBatch.h"
#include "sheet/SheetError.h"

namespace cli {
namespace {

std::string changedText(std::size_t bytes, bool dryRun) {
  if (bytes == 0) return dryRun ? "nothing would change" : "nothing changed";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
         (dryRun ? " would change" : " changed");
}

// The bytes of `writes` that differ between the two buffers, within the first `limit`.
std::size_t differingBytes(const sheet::SheetBuffer& a, const sheet::SheetBuffer& b,
                           const document::ByteRanges& writes, std::size_t limit) {
  std::size_t count = 0;
  for (const document::ByteRange& range : writes)
    for (std::size_t i = range.begin; i < std::min(range.end, limit); ++i) count += a[i] != b[i];
  return count;
}

// The edit steps between the start of the history and its position (what can be undone), or
// between the position and its end (what can be redone).
std::size_t editSteps(const document::History& history, bool beforePosition) {
  std::size_t count = 0;
  const std::size_t begin = beforePosition ? 0 : history.position();
  const std::size_t end = beforePosition ? history.position() : history.size();
  for (std::size_t i = begin; i < end; ++i) count += history.kind(i) == document::StepKind::Edit;
  return count;
}

FileReport moveSheet(Worker& worker, const std::string& path, std::size_t steps, bool back) {
  document::SheetDocument& doc = worker.document;
  doc.open(path);
  const std::size_t available = editSteps(doc.history(), back);
  if (available < steps) {
    const char* verb = back ? "undo" : "redo";
    throw std::runtime_error(available == 0
                                 ? std::string("nothing to ") + verb
                                 : "only " + std::to_string(available) +
                                       (available == 1 ? " step" : " steps") + " to " + verb);
  }
  FileReport report;
  worker.wrote = true;
  for (std::size_t i = 0; i < steps; ++i) {
    const std::string text = back ? doc.undoText() : doc.redoText();
    if (back)
      doc.undo();
    else
      doc.redo();
    report.out += path + ": " + text + "\n";
  }
  if (!doc.journalProblem().empty()) report.err = toolMessage(path + ": " + doc.journalProblem());
  return report;
}

}  // namespace

FileReport checkSheet(const std::string& path) {
  try {
    sheet::SheetFile::checkSheetFile(path);
  } catch (const sheet::NotASheetError& e) {
    return {path + ": " + e.reason() + "\n", {}, true};
  }
  return {path + ": ok\n", {}, false};
}

FileReport editSheet(Worker& worker, const std::string& path, const document::SheetCommand& command,
                     bool dryRun, document::GroupId group) {
  FileReport report;
  if (dryRun) {
    sheet::SheetFile file(worker.buffer);
    file.readWhole(path);
    const auto length = static_cast<std::size_t>(std::max(worker.buffer.bytesRead, 0));
    std::memcpy(worker.trial.data(), worker.buffer.data(), length);
    worker.trial.bytesRead = worker.buffer.bytesRead;
    command.run(worker.trial);
    report.out =
        path + ": " + command.name + ": " +
        changedText(differingBytes(worker.buffer, worker.trial, command.writes, length), true) +
        "\n";
    return report;
  }
  document::SheetDocument& doc = worker.document;
  doc.open(path);
  const std::size_t position = doc.history().position();
  // Before the change: a commit that fails midway may have written part of the file.
  worker.wrote = true;
  doc.apply(command.name, command.writes, command.run, group);
  // A change that left every byte as it was records no step.
  const std::size_t changed =
      doc.history().position() == position ? 0 : doc.history().changedBytes(position);
  report.out = path + ": " + command.name + ": " + changedText(changed, false) + "\n";
  if (!doc.journalProblem().empty()) report.err = toolMessage(path + ": " + doc.journalProblem());
  return report;
}

FileReport undoSheet(Worker& worker, const std::string& path, std::size_t steps) {
  return moveSheet(worker, path, steps, true);
}

FileReport redoSheet(Worker& worker, const std::string& path, std::size_t steps) {
  return moveSheet(worker, path, steps, false);
}

FileReport undoGroupSheet(Worker& worker, const std::string& path, document::GroupId group) {
  document::SheetDocument& doc = worker.document;
  doc.open(path);
  worker.wrote = true;
  const document::SheetDocument::GroupUndo undo = doc.undoGroup(group);
  if (undo != document::SheetDocument::GroupUndo::Undone) {
    worker.wrote = false;
    return {{}, toolMessage(path + ": skipped: " + document::skipReason(undo)), true};
  }
  FileReport report;
  report.out = path + ": Undo " + std::string(doc.history().name(doc.history().position())) + "\n";
  if (!doc.journalProblem().empty()) report.err = toolMessage(path + ": " + doc.journalProblem());
  return report;
}

FileReport listHistory(Worker& worker, const std::string& path) {
  document::SheetDocument& doc = worker.document;
  doc.open(path);
  const std::vector<std::string> rows = doc.rows();
  const std::size_t current = doc.history().position();
  FileReport report;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    report.out += (row == current ? "> " : "  ") + std::to_string(row) + "  " + rows[row];
    if (row > current) report.out += "  [undone]";
    report.out += "\n";
  }
  if (!doc.journalProblem().empty()) report.err = toolMessage(path + ": " + doc.journalProblem());
  return report;
}

std::vector<palettefile::Rgb> exportColours(const sheet::SheetBuffer& buffer, int row) {
  const std::size_t first = row < 0 ? 0 : static_cast<std::size_t>(row) * sheet::kEntriesPerRow;
  const std::size_t count = row < 0 ? sheet::kPaletteEntries : sheet::kEntriesPerRow;
  std::vector<palettefile::Rgb> colours;
  colours.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) {
    const sheet::Channels c =
        sheet::splitChannels(sheet::entryColor(buffer, static_cast<std::uint8_t>(i)));
    colours.push_back({static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                       static_cast<std::uint8_t>(c.blue)});
  }
  return colours;
}

}  // namespace cli
