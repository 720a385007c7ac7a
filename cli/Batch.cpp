#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "sheet/SheetError.h"

namespace cli {
namespace {

// Runs the task on one path, turning whatever it throws into a failed report.
FileReport runOne(Worker& worker, const std::string& path, const FileTask& task) {
  try {
    return task(worker, path);
  } catch (const std::exception& e) {
    return {{}, toolMessage(path + ": " + reasonOf(e, path)), true};
  } catch (...) {
    return {{}, toolMessage(path + ": the command failed for an unknown reason"), true};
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

void write(std::ostream& out, std::ostream& err, const FileReport& report) {
  if (!report.out.empty()) out << report.out << std::flush;
  if (!report.err.empty()) err << report.err << std::flush;
}

}  // namespace

std::string toolMessage(const std::string& text) { return "palette-tool: " + text + "\n"; }

std::string reasonOf(const std::exception& error, const std::string& path) {
  if (const auto* notSheet = dynamic_cast<const sheet::NotASheetError*>(&error))
    return notSheet->reason();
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
  bool failed = false;
  if (paths.empty()) return true;
  const std::vector<std::vector<std::size_t>> groups = groupBySameFile(paths);
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), groups.size());
  if (threads == 1) {
    Worker worker(options);
    for (const std::string& path : paths) {
      const FileReport report = runOne(worker, path, task);
      failed |= report.failed;
      write(out, err, report);
    }
    return !failed;
  }

  std::vector<FileReport> reports(paths.size());
  std::vector<bool> done(paths.size(), false);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> nextGroup{0};
  {
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        Worker worker(options);
        for (std::size_t g = nextGroup++; g < groups.size(); g = nextGroup++) {
          for (const std::size_t i : groups[g]) {
            FileReport report = runOne(worker, paths[i], task);
            const std::lock_guard lock(mutex);
            reports[i] = std::move(report);
            done[i] = true;
            finished.notify_one();
          }
        }
      });
    }
    // The reports go out in argument order while the workers go on.
    for (std::size_t i = 0; i < paths.size(); ++i) {
      FileReport report;
      {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done[i]; });
        report = std::move(reports[i]);
      }
      failed |= report.failed;
      write(out, err, report);
    }
  }
  return !failed;
}

}  // namespace cli
