#pragma once

#include <optional>
#include <string>
#include <vector>

namespace editor {

// Where the open dialog starts, and the start directory, when the folders they came from may
// have been deleted since. A deleted working directory cannot be read back (getcwd fails), so the
// folders are kept as path strings and the nearest one that still exists is taken.

// `folder` and each of its parents below the root, nearest first; nothing for a relative or empty
// path, which would be read against a working directory that may be gone. The root is left out:
// it is the last resort of nearestExistingFolder, after the better guesses that follow a chain.
std::vector<std::string> withParents(const std::string& folder);

// The first of `candidates` that is an absolute path naming an existing folder; "/" when none is.
std::string nearestExistingFolder(const std::vector<std::string>& candidates);

// The start directory: `workingDirectory` when it could be read; otherwise the nearest existing
// parent of `shellDirectory` (the shell's $PWD still names the deleted folder), then `home`.
std::string startFolderFrom(const std::optional<std::string>& workingDirectory,
                            const std::string& shellDirectory, const std::string& home);

// The dialog's folder: `remembered` or its nearest existing parent, then `startDirectory`, then
// `home`.
std::string dialogFolderFrom(const std::string& remembered, const std::string& startDirectory,
                             const std::string& home);

// The process's working directory; nothing when it cannot be read, as once it is deleted.
std::optional<std::string> readWorkingDirectory();

// startFolderFrom on this process's working directory, $PWD and $HOME.
std::string startFolder();

// The folder each open request starts in. The window moves the working directory to the folder
// of each chosen file, so that is the folder while it can be read; once it is deleted, the folder
// of the last chosen file, or the last working directory read, stands in for it.
class DialogFolder {
 public:
  std::string next(const std::string& startDirectory);
  // Remembers the folder of `file`, chosen in the dialog.
  void chose(const std::string& file);

 private:
  std::string remembered_;
};

}  // namespace editor
