#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "sheet/SheetError.h"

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

// The argument indices of each file, in argument order; paths naming no existing file are a
// group of their own.
std::vector<std::vector<std::size_t>> groupBySameFile(const std::vector<std::string>& paths) {
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> groupOf;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::optional<sheet::FileIdentity> identity = sheet::identityOf(paths[i]);
    if (identity) {
      const auto [it, fresh] =
          groupOf.try_emplace({identity->device, identity->inode}, groups.size());
      if (!fresh) {
        groups[it->second].push_back(i);
        continue;
      }
    }
    groups.push_back({i});
  }
  return groups;
}

// One batch's reports on their way out: each is released once its task is done and, when the task
// wrote the file, once the file is flushed; they are written in argument order. Editing, flushing
// and writing may run on different threads.
class Reports {
 public:
  Reports(const std::vector<std::string>& paths,
          const std::vector<std::vector<std::size_t>>& groups, std::ostream& out, std::ostream& err)
      : paths_(paths),
        groups_(groups),
        out_(out),
        err_(err),
        reports_(paths.size()),
        wrote_(paths.size(), false),
        ready_(paths.size(), false) {}

  // Runs the tasks of one file's paths in argument order. A report whose task wrote nothing is
  // ready at once.
  void edit(Worker& worker, std::size_t group, const FileTask& task) {
    for (const std::size_t i : groups_[group]) {
      worker.wrote = false;
      FileReport report = runOne(worker, paths_[i], task);
      const std::lock_guard lock(mutex_);
      reports_[i] = std::move(report);
      wrote_[i] = worker.wrote;
      if (!wrote_[i]) release(i);
    }
  }

  // Flushes one file if any of its paths' tasks wrote it, and releases their reports. A task that
  // failed keeps its own reason; the others become the flush's failure.
  void flush(std::size_t group) {
    const std::vector<std::size_t>& members = groups_[group];
    const auto first =
        std::find_if(members.begin(), members.end(), [&](std::size_t i) { return wrote_[i]; });
    if (first == members.end()) return;
    const std::string& flushed = paths_[*first];
    std::optional<std::string> problem;
    try {
      sheet::SheetFile::flush(flushed);
    } catch (const std::exception& e) {
      problem = reasonOf(e, flushed);
    }
    const std::lock_guard lock(mutex_);
    for (const std::size_t i : members) {
      if (!wrote_[i]) continue;
      if (problem && !reports_[i].failed) reports_[i] = failure(paths_[i], *problem);
      release(i);
    }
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
  // With the mutex held.
  void release(std::size_t i) {
    ready_[i] = true;
    released_.notify_one();
  }

  const std::vector<std::string>& paths_;
  const std::vector<std::vector<std::size_t>>& groups_;
  std::ostream& out_;
  std::ostream& err_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<FileReport> reports_;
  std::vector<bool> wrote_;
  std::vector<bool> ready_;
  // Only the writing thread reads or changes these.
  std::size_t next_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string toolMessage(const std::string& text) { return "palette-tool: " + text + "\n"; }

std::string reasonOf(const std::exception& error, const std::string& path) {
  if (const auto* notSheet = dynamic_cast<const sheet::NotASheetError*>(&error))
    return notSheet->reason();
  if (const auto* busy = dynamic_cast<const document::SheetBusy*>(&error)) return busy->reason();
  // The file errors read "Cannot open <path> for reading: ...": the path goes, as the line
  // names it first.
  std::string text = error.what();
  const std::string named = " " + path;
  const std::size_t at = text.find(named);
  if (at != std::string::npos) text.erase(at, named.size());
  if (text.rfind("Cannot ", 0) == 0) text[0] = 'c';
  return text;
}

bool runOnFiles(const std::vector<std::string>& paths, unsigned jobs,
                const document::SheetDocument::Options& options, const FileTask& task,
                std::ostream& out, std::ostream& err) {
  if (paths.empty()) return true;
  const std::vector<std::vector<std::size_t>> groups = groupBySameFile(paths);
  // One flush a file once the batch is done costs little more than the first: it commits the
  // file system's journal for all the others.
  document::SheetDocument::Options unflushed = options;
  unflushed.flushSteps = false;
  Reports reports(paths, groups, out, err);
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), groups.size());
  if (threads == 1) {
    Worker worker(unflushed);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      reports.edit(worker, g, task);
      reports.write(false);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
      reports.flush(g);
      reports.write(false);
    }
    return reports.write(true);
  }

  std::atomic<std::size_t> nextEdit{0};
  std::atomic<std::size_t> nextFlush{0};
  std::latch edited(static_cast<std::ptrdiff_t>(threads));
  {
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        {
          Worker worker(unflushed);
          for (std::size_t g = nextEdit++; g < groups.size(); g = nextEdit++)
            reports.edit(worker, g, task);
        }
        // Flushing before the last edit is written would commit the journal again and again.
        edited.arrive_and_wait();
        for (std::size_t g = nextFlush++; g < groups.size(); g = nextFlush++) reports.flush(g);
      });
    }
    // The reports go out in argument order while the workers go on.
    return reports.write(true);
  }
}

}  // namespace cli
