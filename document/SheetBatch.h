#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "document/SheetDocument.h"
#include "sheet/SheetFile.h"

namespace document {

// One worker thread's working state, made once and reused for every sheet the thread takes: the
// sheet buffer and the document that edits through it, the layout conversions' scratch buffer and
// the copy a dry run changes in place of the file.
struct SheetWorker {
  explicit SheetWorker(const SheetDocument::Options& options) : document(buffer, options) {}

  sheet::SheetBuffer buffer;
  sheet::SheetBuffer scratch;
  sheet::SheetBuffer trial;
  SheetDocument document;
  // Set by the work on a sheet before it writes the file through `document`, whose steps end
  // unflushed in a batch: the batch flushes the file once all its edits are done. Cleared before
  // each sheet.
  bool wrote = false;
};

// The work of a batch on many sheets, called from its worker threads.
struct SheetBatch {
  // The work on `paths[index]`. It must not throw: whatever goes wrong is its own result.
  std::function<void(SheetWorker& worker, std::size_t index)> edit;
  // Once per path whose edit ran, when its file is flushed if the edit wrote it: `flushProblem`
  // is why the flush failed (reasonOf), empty when it did not or there was none.
  std::function<void(std::size_t index, const std::string& flushProblem)> finished;
};

// Runs `batch` on every path with up to `jobs` worker threads (one runs on the calling thread),
// each path its own edit. Paths that name the same file run one after the other on one thread,
// in the order given, so two edits of one sheet never race for its journal. The documents' steps
// end without a flush (`options.flushSteps` is not used): once every edit of the batch is done,
// each file an edit wrote is flushed once, which costs little more than one file's flush, as it
// commits the file system's journal for all the others. `cancel`, when given, is looked at before
// each path: once it is set no further path is begun, and the paths not begun are never finished.
// Returns when every path is finished or left.
void runSheetBatch(const std::vector<std::string>& paths, unsigned jobs,
                   const SheetDocument::Options& options, const SheetBatch& batch,
                   const std::atomic<bool>* cancel = nullptr);

// A batch's workers when none are asked for: one a core.
unsigned defaultJobs();

// What went wrong with `path`, in one sentence without the path itself: "cannot open for
// reading: No such file or directory", "not a sheet: it is 255x488, a sheet is 256x488 (no
// conversion possible)".
std::string reasonOf(const std::exception& error, const std::string& path);

}  // namespace document
