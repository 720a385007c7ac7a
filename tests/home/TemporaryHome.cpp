/*
 * Makes a uniquely named folder, points HOME at it, then makes each XDG folder inside it and sets
 * its variable. Every failing step ends in fail, which throws with the path and the system's error
 * text.
 */
#include "TemporaryHome.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace test_home {
namespace {

namespace fs = std::filesystem;

// Private to the user, as the XDG runtime folder must be.
constexpr mode_t kPrivateFolder = 0700;

struct Variable {
  const char* name;
  const char* folder;  // under the temporary home
};

constexpr Variable kVariables[] = {
    {"XDG_CONFIG_HOME", ".config"}, {"XDG_STATE_HOME", ".local/state"},
    {"XDG_CACHE_HOME", ".cache"},   {"XDG_DATA_HOME", ".local/share"},
    {"XDG_RUNTIME_DIR", "runtime"},
};

// Takes the error code as an argument because it comes from errno in some callers and from a
// std::error_code in others.
[[noreturn]] void fail(const std::string& operation, const std::string& path, int code) {
  throw std::runtime_error("Cannot " + operation + " " + path + ": " + std::strerror(code));
}

void set(const char* name, const std::string& value) {
  // The 1 makes setenv replace a value the environment already has.
  if (setenv(name, value.c_str(), 1) != 0) fail("set $" + std::string(name) + " to", value, errno);
}

}  // namespace

TemporaryHome::TemporaryHome() {
  std::string pattern = (fs::temp_directory_path() / "palette-test-home-XXXXXX").string();
  // mkdtemp writes the chosen name over the XXXXXX, so the pattern must be a writable string, and
  // it holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) fail("make the folder", pattern, errno);
  path_ = pattern;
  set("HOME", path_);
  for (const Variable& variable : kVariables) {
    const fs::path folder = fs::path(path_) / variable.folder;
    std::error_code error;
    // Makes missing parents too, such as .local for .local/state; finding .local there again for
    // .local/share is no error.
    fs::create_directories(folder, error);
    if (error) fail("make the folder", folder.string(), error.value());
    // A separate step, since the mode of a newly made folder depends on the umask.
    fs::permissions(folder, static_cast<fs::perms>(kPrivateFolder), error);
    if (error) fail("restrict the folder", folder.string(), error.value());
    set(variable.name, folder.string());
  }
}

TemporaryHome::~TemporaryHome() {
  // The overload with an error code reports failure without a filesystem_error, which would end
  // the program if it left a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace test_home
