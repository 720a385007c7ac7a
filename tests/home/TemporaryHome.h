#pragma once

#include <string>

namespace test_home {

// Points HOME and the XDG base folders (config, state, cache, data, runtime) at a fresh temporary
// folder for its lifetime, so that what libraries keep per user, such as the file dialog's state
// in QtProject.conf, lands there and not in the developer's own home. Make it first thing in
// main: the libraries read these variables once, when they start. The folder is removed on
// destruction; the previous values are not restored, as the process ends with it.
class TemporaryHome {
 public:
  // Throws std::runtime_error naming the folder and errno when a folder cannot be made.
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test_home
