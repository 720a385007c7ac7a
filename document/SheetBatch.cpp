#include "document/SheetBatch.h"

#include <algorithm>
#include <latch>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "sheet/SheetError.h"

namespace document {
namespace {

// The indices of each file's paths, in the order given; paths naming no existing file are a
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

class Run {
 public:
  Run(const std::vector<std::string>& paths, const SheetBatch& batch,
      const std::atomic<bool>* cancel)
      : paths_(paths),
        batch_(batch),
        cancel_(cancel),
        groups_(groupBySameFile(paths)),
        wrote_(paths.size(), 0) {}

  std::size_t files() const { return groups_.size(); }

  // The edits of one file's paths, in order. One that wrote nothing is finished at once.
  void edit(SheetWorker& worker, std::size_t group) {
    for (const std::size_t i : groups_[group]) {
      if (cancel_ != nullptr && cancel_->load()) return;
      worker.wrote = false;
      batch_.edit(worker, i);
      wrote_[i] = worker.wrote;
      if (!worker.wrote) batch_.finished(i, {});
    }
  }

  // Flushes one file if any of its paths' edits wrote it, and finishes them.
  void flush(std::size_t group) {
    const std::vector<std::size_t>& members = groups_[group];
    const auto first =
        std::find_if(members.begin(), members.end(), [&](std::size_t i) { return wrote_[i]; });
    if (first == members.end()) return;
    const std::string& flushed = paths_[*first];
    std::string problem;
    try {
      sheet::SheetFile::flush(flushed);
    } catch (const std::exception& e) {
      problem = reasonOf(e, flushed);
    }
    for (const std::size_t i : members)
      if (wrote_[i]) batch_.finished(i, problem);
  }

 private:
  const std::vector<std::string>& paths_;
  const SheetBatch& batch_;
  const std::atomic<bool>* cancel_;
  std::vector<std::vector<std::size_t>> groups_;
  // Each written by the one thread that edits its file, read once every edit is done.
  std::vector<char> wrote_;
};

}  // namespace

void runSheetBatch(const std::vector<std::string>& paths, unsigned jobs,
                   const SheetDocument::Options& options, const SheetBatch& batch,
                   const std::atomic<bool>* cancel) {
  if (paths.empty()) return;
  Run run(paths, batch, cancel);
  SheetDocument::Options unflushed = options;
  unflushed.flushSteps = false;
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), run.files());
  if (threads == 1) {
    {
      SheetWorker worker(unflushed);
      for (std::size_t g = 0; g < run.files(); ++g) run.edit(worker, g);
    }
    for (std::size_t g = 0; g < run.files(); ++g) run.flush(g);
    return;
  }

  std::atomic<std::size_t> nextEdit{0};
  std::atomic<std::size_t> nextFlush{0};
  std::latch edited(static_cast<std::ptrdiff_t>(threads));
  const auto work = [&] {
    {
      SheetWorker worker(unflushed);
      for (std::size_t g = nextEdit++; g < run.files(); g = nextEdit++) run.edit(worker, g);
    }
    // Flushing before the last edit is written would commit the file system's journal again and
    // again.
    edited.arrive_and_wait();
    for (std::size_t g = nextFlush++; g < run.files(); g = nextFlush++) run.flush(g);
  };
  std::vector<std::jthread> workers;
  workers.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
}

std::string reasonOf(const std::exception& error, const std::string& path) {
  if (const auto* notSheet = dynamic_cast<const sheet::NotASheetError*>(&error))
    return notSheet->reason();
  if (const auto* busy = dynamic_cast<const SheetBusy*>(&error)) return busy->reason();
  // The file errors read "Cannot open <path> for reading: ...": the path goes, as whoever shows
  // the reason names it first.
  std::string text = error.what();
  const std::string named = " " + path;
  const std::size_t at = text.find(named);
  if (at != std::string::npos) text.erase(at, named.size());
  if (text.rfind("Cannot ", 0) == 0) text[0] = 'c';
  return text;
}

unsigned defaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace document
