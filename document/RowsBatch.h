#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/History.h"
#include "document/SheetCommands.h"
#include "document/SheetDocument.h"
#include "sheet/SheetFile.h"

namespace document {

// Palette rows applied to many sheets as one operation: each sheet takes a step of its own in
// its own history, every step carrying the operation's group id, and the group is undone in
// every sheet that still holds its step's bytes.

// A group id of its own: the time in seconds in the high 32 bits, so that later groups sort
// after earlier ones, and 32 random bits; never 0.
GroupId newGroupId();
// 16 lowercase hex digits, "0123456789abcdef".
std::string groupText(GroupId group);
// The id 16 hex digits (either case) give; nothing for anything else, 0 included.
std::optional<GroupId> parseGroupText(std::string_view text);

// "Rows 0–7 from knight.bmp", "Row 3 from knight.bmp".
std::string rowsStepName(int firstRow, int lastRow, std::string_view sourceName);
// "row 3", "rows 0–7".
std::string rowsText(int firstRow, int lastRow);
// The colours of palette rows `firstRow` to `lastRow` (0-15) of `source`, its blue, green and red
// bytes as stored, into the same rows of a sheet, whose reserved bytes stay; named by
// rowsStepName.
SheetCommand applyRows(const sheet::SheetBuffer& source, int firstRow, int lastRow,
                       std::string_view sourceName);

enum class SheetOutcome {
  // The step was made, or the group's step undone.
  Done,
  // The sheet already held the rows: no step.
  Unchanged,
  // The group's step was left as it is: `reason` says why.
  Skipped,
  Failed,
  // Cancelled before the sheet was begun: untouched.
  NotReached,
};

struct SheetResult {
  SheetOutcome outcome = SheetOutcome::NotReached;
  // Why it failed or was skipped, one sentence without the path: "not a sheet: ...",
  // "changed since by another program". For a sheet done, what else there is to know ("History
  // is not being saved: ..."), else empty.
  std::string reason;
  // The bytes the step changed.
  std::size_t changedBytes = 0;
};

struct BatchControl {
  // Worker threads (runSheetBatch).
  unsigned jobs = 1;
  // Looked at before each sheet: once set, no further sheet is begun. A sheet begun is applied
  // whole.
  const std::atomic<bool>* cancel = nullptr;
  // After each sheet's edit, from the thread that made it, one call at a time: how many sheets
  // are done so far, of how many.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

struct BatchResult {
  // One per path, in the order given.
  std::vector<SheetResult> sheets;
  bool cancelled = false;
  std::size_t count(SheetOutcome outcome) const;
};

// `command` on every sheet of `paths`, each one step of `group` in its sheet's history. A sheet
// that fails (not a sheet, unreadable, busy) is reported and the others go on.
BatchResult applyToSheets(const std::vector<std::string>& paths, const SheetCommand& command,
                          GroupId group, const SheetDocument::Options& options,
                          const BatchControl& control = {});

// Undoes `group`'s step in every sheet of `paths` that still holds it as its present step
// (SheetDocument::undoGroup); the others are skipped with the reason.
BatchResult undoGroupInSheets(const std::vector<std::string>& paths, GroupId group,
                              const SheetDocument::Options& options,
                              const BatchControl& control = {});

// The sheets a group's steps were made in, kept beside the journals in `folder` (one file a
// group, its paths canonical, one a line) for whoever undoes the group later, in this session or
// another; nothing when the group's list is not there.
void saveGroupSheets(const std::string& folder, GroupId group,
                     const std::vector<std::string>& paths);
std::optional<std::vector<std::string>> loadGroupSheets(const std::string& folder, GroupId group);

// Why a sheet's step of the group was not undone: "changed since by another program", "its
// history has moved on", ...; empty for Undone.
std::string skipReason(SheetDocument::GroupUndo undo);

}  // namespace document
