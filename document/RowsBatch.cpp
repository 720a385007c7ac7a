#include "document/RowsBatch.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <utility>

#include "document/SheetBatch.h"
#include "sheet/Palette.h"
#include "sheet/SheetLayout.h"

namespace document {
namespace {

constexpr std::size_t kGroupDigits = 16;

// Runs `one` on every path through runSheetBatch, gathering the results; a flush that fails
// fails the sheets it was to make durable.
BatchResult runOnSheets(const std::vector<std::string>& paths,
                        const SheetDocument::Options& options, const BatchControl& control,
                        const std::function<SheetResult(SheetWorker&, const std::string&)>& one) {
  BatchResult result;
  result.sheets.resize(paths.size());
  std::mutex progressMutex;
  std::size_t done = 0;
  const SheetBatch batch{
      [&](SheetWorker& worker, std::size_t i) {
        SheetResult sheet;
        try {
          sheet = one(worker, paths[i]);
        } catch (const std::exception& e) {
          sheet = {SheetOutcome::Failed, reasonOf(e, paths[i]), 0};
        } catch (...) {
          sheet = {SheetOutcome::Failed, "the change failed for an unknown reason", 0};
        }
        result.sheets[i] = std::move(sheet);
        const std::lock_guard lock(progressMutex);
        ++done;
        if (control.progress) control.progress(done, paths.size());
      },
      [&](std::size_t i, const std::string& flushProblem) {
        SheetResult& sheet = result.sheets[i];
        if (!flushProblem.empty() && sheet.outcome != SheetOutcome::Failed)
          sheet = {SheetOutcome::Failed, flushProblem, 0};
      }};
  runSheetBatch(paths, control.jobs, options, batch, control.cancel);
  result.cancelled = control.cancel != nullptr && control.cancel->load();
  return result;
}

// What the document has to add to a sheet that went well.
std::string noteOf(const SheetDocument& document) { return document.journalProblem(); }

std::string groupListPath(const std::string& folder, GroupId group) {
  return (std::filesystem::path(folder) / (groupText(group) + ".sheets")).string();
}

}  // namespace

GroupId newGroupId() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  std::random_device random;
  const GroupId id = static_cast<GroupId>(seconds) << 32 | random();
  return id != 0 ? id : 1;
}

std::string groupText(GroupId group) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(kGroupDigits, '0');
  for (std::size_t i = 0; i < kGroupDigits; ++i)
    text[kGroupDigits - 1 - i] = kHex[(group >> (4 * i)) & 15];
  return text;
}

std::optional<GroupId> parseGroupText(std::string_view text) {
  if (text.size() != kGroupDigits) return std::nullopt;
  GroupId group = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), group, 16);
  if (error != std::errc() || stop != text.data() + text.size() || group == 0) return std::nullopt;
  return group;
}

std::string rowsText(int firstRow, int lastRow) {
  return firstRow == lastRow
             ? "row " + std::to_string(firstRow)
             : "rows " + std::to_string(firstRow) + "\u2013" + std::to_string(lastRow);
}

std::string rowsStepName(int firstRow, int lastRow, std::string_view sourceName) {
  std::string name = rowsText(firstRow, lastRow) + " from " + std::string(sourceName);
  name[0] = 'R';
  return name;
}

SheetCommand applyRows(const sheet::SheetBuffer& source, int firstRow, int lastRow,
                       std::string_view sourceName) {
  const auto first = static_cast<std::uint8_t>(firstRow * sheet::kEntriesPerRow);
  const std::size_t count =
      static_cast<std::size_t>(lastRow - firstRow + 1) * sheet::kEntriesPerRow;
  std::vector<sheet::DisplayColor> colours(count);
  for (std::size_t i = 0; i < count; ++i)
    colours[i] = sheet::entryColor(source, static_cast<std::uint8_t>(first + i));
  const std::size_t begin = sheet::entryOffset(first);
  return {rowsStepName(firstRow, lastRow, sourceName),
          {{begin, begin + count * sheet::kEntrySize}},
          [first, colours = std::move(colours)](sheet::SheetBuffer& b) {
            for (std::size_t i = 0; i < colours.size(); ++i)
              sheet::storeEntryColor(b, static_cast<std::uint8_t>(first + i), colours[i]);
          }};
}

std::size_t BatchResult::count(SheetOutcome outcome) const {
  std::size_t n = 0;
  for (const SheetResult& sheet : sheets) n += sheet.outcome == outcome;
  return n;
}

BatchResult applyToSheets(const std::vector<std::string>& paths, const SheetCommand& command,
                          GroupId group, const SheetDocument::Options& options,
                          const BatchControl& control) {
  return runOnSheets(paths, options, control, [&](SheetWorker& worker, const std::string& path) {
    SheetDocument& document = worker.document;
    document.open(path);
    const std::size_t position = document.history().position();
    // Before the change: a commit that fails midway may have written part of the file.
    worker.wrote = true;
    document.apply(command.name, command.writes, command.run, group);
    if (document.history().position() == position) {
      // A change that left every byte as it was wrote nothing and records no step.
      worker.wrote = false;
      return SheetResult{SheetOutcome::Unchanged, noteOf(document), 0};
    }
    return SheetResult{SheetOutcome::Done, noteOf(document),
                       document.history().changedBytes(position)};
  });
}

BatchResult undoGroupInSheets(const std::vector<std::string>& paths, GroupId group,
                              const SheetDocument::Options& options, const BatchControl& control) {
  return runOnSheets(paths, options, control, [&](SheetWorker& worker, const std::string& path) {
    SheetDocument& document = worker.document;
    document.open(path);
    worker.wrote = true;
    const SheetDocument::GroupUndo undo = document.undoGroup(group);
    if (undo != SheetDocument::GroupUndo::Undone) {
      worker.wrote = false;
      return SheetResult{SheetOutcome::Skipped, skipReason(undo), 0};
    }
    const std::size_t step = document.history().position();
    return SheetResult{SheetOutcome::Done, noteOf(document), document.history().changedBytes(step)};
  });
}

void saveGroupSheets(const std::string& folder, GroupId group,
                     const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    text += (ec ? std::filesystem::absolute(path) : canonical).string() + "\n";
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  sheet::replaceFile(groupListPath(folder, group),
                     {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, {});
}

std::optional<std::vector<std::string>> loadGroupSheets(const std::string& folder, GroupId group) {
  std::ifstream in(groupListPath(folder, group));
  if (!in) return std::nullopt;
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) paths.push_back(line);
  return paths;
}

std::string skipReason(SheetDocument::GroupUndo undo) {
  switch (undo) {
    case SheetDocument::GroupUndo::Undone:
      return {};
    case SheetDocument::GroupUndo::ChangedOutside:
      return "changed since by another program";
    case SheetDocument::GroupUndo::MovedOn:
      return "its history has moved on";
    case SheetDocument::GroupUndo::AlreadyUndone:
      return "its step of the group is undone already";
    case SheetDocument::GroupUndo::NotFound:
      break;
  }
  return "its history holds no step of the group";
}

}  // namespace document
