#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "document/SheetCommands.h"
#include "palettefile/PaletteFile.h"
#include "sheet/Palette.h"

namespace cli {

// The step names, as the window names its own steps; the document adds " (palette-tool)".
inline constexpr const char* kSuffix = " (palette-tool)";

// The sheet check: "FILE: ok", or "FILE: not a sheet: <reason>" as a failure.
FileReport checkSheet(const std::string& path);

// `command` through the worker's document: the edit cycle and a step in the sheet's journal, of
// `group` when it is not 0. With `dryRun` the change runs on a copy of the file's bytes and
// nothing is written, journal included. The line says how many bytes changed, or would.
FileReport editSheet(Worker& worker, const std::string& path, const document::SheetCommand& command,
                     bool dryRun, document::GroupId group = 0);

// Undoes or redoes `steps` steps of the sheet's history; refused whole, before any change, when
// the history has fewer.
FileReport undoSheet(Worker& worker, const std::string& path, std::size_t steps);
FileReport redoSheet(Worker& worker, const std::string& path, std::size_t steps);
// Undoes the step of `group` when it is still the sheet's present step; a sheet where it is not
// fails, its line saying why ("skipped: its history has moved on").
FileReport undoGroupSheet(Worker& worker, const std::string& path, document::GroupId group);

// The rows of the sheet's history as the window's History panel lists them, the sheet's state
// marked.
FileReport listHistory(Worker& worker, const std::string& path);

// The colours of palette row `row`, or all 256 when it is negative.
std::vector<palettefile::Rgb> exportColours(const sheet::SheetBuffer& buffer, int row);

}  // namespace cli
