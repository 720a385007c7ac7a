/*
 * Picks the folder a file dialog starts in. The process's working directory wins whenever it can
 * be read; otherwise candidates are tried in order of preference, a lost folder's surviving
 * parents before the fallbacks. DialogFolder keeps the last folder between calls, so that search
 * has somewhere to begin.
 */
#include "editor/DialogFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace editor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRootFolder = "/";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool isFolder(const std::string& path) {
  // With an error code a missing or unreadable folder counts as no folder instead of throwing.
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

}  // namespace

std::vector<std::string> withParents(const std::string& folder) {
  std::vector<std::string> chain;
  // Works on the text alone, so the folder need not exist any more.
  fs::path at = fs::path(folder).lexically_normal();
  if (!at.is_absolute()) return chain;
  // "/a/b/" names the same folder as "/a/b", whose parent is "/a".
  if (!at.has_filename() && at.has_relative_path()) at = at.parent_path();
  // Nearest first and without the root: "/a/b" gives "/a/b", "/a"; "/" gives nothing.
  for (; at != at.root_path(); at = at.parent_path()) chain.push_back(at.string());
  return chain;
}

std::string nearestExistingFolder(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // An unset HOME arrives here as an empty string and is passed over, as is a relative path.
    if (fs::path(candidate).is_absolute() && isFolder(candidate)) return candidate;
  }
  return kRootFolder;
}

std::string startFolderFrom(const std::optional<std::string>& workingDirectory,
                            const std::string& shellDirectory, const std::string& home) {
  if (workingDirectory) return *workingDirectory;
  std::vector<std::string> candidates = withParents(shellDirectory);
  candidates.push_back(home);
  return nearestExistingFolder(candidates);
}

std::string dialogFolderFrom(const std::string& remembered, const std::string& startDirectory,
                             const std::string& home) {
  std::vector<std::string> candidates = withParents(remembered);
  candidates.push_back(startDirectory);
  candidates.push_back(home);
  return nearestExistingFolder(candidates);
}

std::optional<std::string> readWorkingDirectory() {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  if (error) return std::nullopt;
  return folder.string();
}

std::string startFolder() {
  return startFolderFrom(readWorkingDirectory(), environment("PWD"), environment("HOME"));
}

std::string DialogFolder::next(const std::string& startDirectory) {
  if (const std::optional<std::string> current = readWorkingDirectory()) {
    // Replaces what chose() stored; that folder counts only while the working directory cannot be
    // read.
    remembered_ = *current;
    return remembered_;
  }
  return dialogFolderFrom(remembered_, startDirectory, environment("HOME"));
}

void DialogFolder::chose(const std::string& file) {
  // A bare file name leaves this empty, and the next search then begins at its fallbacks.
  remembered_ = fs::path(file).parent_path().string();
}

}  // namespace editor
