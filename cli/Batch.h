#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "document/SheetBatch.h"
#include "document/SheetDocument.h"

namespace cli {

// What one file's command has to say, held until every file before it has been reported.
struct FileReport {
  // Whole lines for standard output and standard error.
  std::string out;
  std::string err;
  bool failed = false;
};

// One worker thread's working state, made once and reused for every file the thread takes.
using Worker = document::SheetWorker;

// The work on one file. It may throw: the exception becomes "palette-tool: FILE: <reason>" on
// standard error and the file counts as failed.
using FileTask = std::function<FileReport(Worker& worker, const std::string& path)>;

// Runs `task` on every path with up to `jobs` worker threads, each path its own edit, as
// document::runSheetBatch runs them: paths naming one file in argument order on one thread, each
// file a task wrote flushed once every edit is done. A flush that fails fails every path naming
// that file, as a failing write would. Reports are written in argument order, each file's lines
// in one write, as soon as the files before them are done and flushed. True when no file failed.
bool runOnFiles(const std::vector<std::string>& paths, unsigned jobs,
                const document::SheetDocument::Options& options, const FileTask& task,
                std::ostream& out, std::ostream& err);

// What went wrong with `path`, without the path itself (document/SheetBatch.h).
using document::reasonOf;

// "palette-tool: <text>" as one line.
std::string toolMessage(const std::string& text);

}  // namespace cli
