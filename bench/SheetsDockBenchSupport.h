#pragma once

// The Sheets dock on a folder of 500 sheets, for its benchmarks and the process that measures
// its memory.

#include <filesystem>

#include "bench/WindowBenchSupport.h"
#include "window/MainWindow.h"
#include "window/SheetsDock.h"

namespace bench {

inline constexpr int kFolderSheets = 500;

// Writes the folder of 500 sheets into `folder`: ten units' folders of fifty, each sheet with a
// palette and pixels of its own, so each has a thumbnail of its own.
void writeSheetsFolder(const std::filesystem::path& folder);

// The process's resident memory (VmRSS), in bytes, what the allocator holds free handed back to
// the system first.
double residentBytes();

void emptyThumbnailCache();

// The window as the user has it after opening a sheet, the Sheets dock shown beside the form wide
// enough for five thumbnails side by side (about twenty in view); File > Open folder answers
// `folder`.
class DockWindow {
 public:
  explicit DockWindow(const std::filesystem::path& folder);
  window::MainWindow& form() { return window_.form(); }
  window::SheetsDock& dock() { return *form().sheetsDock(); }
  // True when the dock is on the screen at the width asked for.
  bool placed();

  // File > Open folder, then events until the list is painted with every file in view shown:
  // the milliseconds that took.
  double openUntilViewShown();
  // Events until every thumbnail is in: the milliseconds that took.
  double finish();
  // How many sheets the list has in view.
  int inView();

 private:
  OpenWindow window_;
};

}  // namespace bench
