#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Exit statuses: every file succeeded; some file failed (or `check` found a file that is not a
// sheet); the command line was wrong, nothing was done.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs palette-tool on `args` as main receives them, the program's name first. A path given as
// "-" stands for the paths read from `in`, one a line. Reports go to `out`, messages to `err`.
// Returns the exit status.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

}  // namespace cli
