#pragma once

// Temporary sheet files for the benchmarks.

#include <filesystem>
#include <string>

namespace bench {

// A folder under the system's temporary directory, removed when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a valid 126006-byte sheet with a patterned palette and pixels; returns its path.
std::string writeSampleSheet(const std::filesystem::path& folder, const std::string& name);

}  // namespace bench
