#include "cli/Batch.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <ostream>
#include <thread>

namespace cli {
namespace {

FileReport failure(const std::string& path, const std::string& reason) {
  return {{}, toolMessage(path + ": " + reason), true};
}

// Runs the task on one path, turning whatever it throws into a failed report.
FileReport runOne(Worker& worker, const std::string& path, const FileTask& task) {
  try {
    return task(worker, path);
  } catch (const std::exception& e) {
    return failure(path, reasonOf(e, path));
  } catch (...) {
    return failure(path, "the command failed for an unknown reason");
  }
}

// One batch's reports on their way out: each is held once its task is done, released once the
// batch finishes its path (after the file's flush when the task wrote it), and written in
// argument order. Editing, flushing and writing may run on different threads.
class Reports {
 public:
  Reports(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err)
      : paths_(paths), out_(out), err_(err), reports_(paths.size()), ready_(paths.size(), false) {}

  void edited(std::size_t i, FileReport report) {
    const std::lock_guard lock(mutex_);
    reports_[i] = std::move(report);
  }

  // A task that failed keeps its own reason; the others become the flush's failure.
  void finished(std::size_t i, const std::string& flushProblem) {
    const std::lock_guard lock(mutex_);
    if (!flushProblem.empty() && !reports_[i].failed)
      reports_[i] = failure(paths_[i], flushProblem);
    ready_[i] = true;
    released_.notify_one();
  }

  // Writes the reports that are ready, in argument order, up to the first that is not; with
  // `wait`, waits for each until all are written. True while no written report failed.
  bool write(bool wait) {
    while (next_ < reports_.size()) {
      FileReport report;
      {
        std::unique_lock lock(mutex_);
        if (wait)
          released_.wait(lock, [&] { return ready_[next_]; });
        else if (!ready_[next_])
          break;
        report = std::move(reports_[next_]);
      }
      ++next_;
      failed_ |= report.failed;
      if (!report.out.empty()) out_ << report.out << std::flush;
      if (!report.err.empty()) err_ << report.err << std::flush;
    }
    return !failed_;
  }

 private:
  const std::vector<std::string>& paths_;
  std::ostream& out_;
  std::ostream& err_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<FileReport> reports_;
  std::vector<bool> ready_;
  // Only the writing thread reads or changes these.
  std::size_t next_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string toolMessage(const std::string& text) { return "palette-tool: " + text + "\n"; }

bool runOnFiles(const std::vector<std::string>& paths, unsigned jobs,
                const document::SheetDocument::Options& options, const FileTask& task,
                std::ostream& out, std::ostream& err) {
  if (paths.empty()) return true;
  Reports reports(paths, out, err);
  // One worker edits on this thread and writes each report as it is released; more edit
  // alongside this thread, which writes the reports as they come.
  const bool alone = jobs <= 1;
  const document::SheetBatch batch{
      [&](Worker& worker, std::size_t i) { reports.edited(i, runOne(worker, paths[i], task)); },
      [&](std::size_t i, const std::string& flushProblem) {
        reports.finished(i, flushProblem);
        if (alone) reports.write(false);
      }};
  if (alone) {
    document::runSheetBatch(paths, 1, options, batch);
    return reports.write(true);
  }
  const std::jthread workers([&] { document::runSheetBatch(paths, jobs, options, batch); });
  return reports.write(true);
}

}  // namespace cli
