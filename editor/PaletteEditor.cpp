#include "editor/PaletteEditor.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "sheet/Layout.h"
#include "sheet/PaletteRows.h"

namespace editor {
namespace {

constexpr int kCellPitch = 12;
constexpr int kGridCells = 16;
constexpr int kGridExtent = kCellPitch * kGridCells;  // 192: the last pixel line is no cell's
constexpr int kCellCentre = kCellPitch / 2;

int& levelOf(SliderLevels& levels, Channel channel) {
  switch (channel) {
    case Channel::Red:
      return levels.red;
    case Channel::Green:
      return levels.green;
    case Channel::Blue:
      break;
  }
  return levels.blue;
}

std::uint8_t cellAt(int x, int y) {
  // Truncated to a byte, as the index is one: a press on the last pixel line wraps to row 0.
  return static_cast<std::uint8_t>((y / kCellPitch) * kGridCells + x / kCellPitch);
}

bool onCell(int x, int y) { return x >= 0 && x < kGridExtent && y >= 0 && y < kGridExtent; }

}  // namespace

PaletteEditor::PaletteEditor(WindowHost& host) : host_(host) {}

void PaletteEditor::runCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    host_.showError(e.what());
  } catch (...) {
    host_.showError("The command failed for an unknown reason.");
  }
}

// Window events ----------------------------------------------------------------------------------

void PaletteEditor::FormCreate() {
  runCommand([&] {
    // Never throws: started inside a deleted folder, the editor takes the nearest existing one.
    startDirectory_ = startFolder();
    mode_ = EditMode::None;
    selectedIndex_ = 0;
    highlightedIndex_ = 0;
  });
}

void PaletteEditor::FormActivate() {
  startupMode_ = true;
  runCommand([&] { OpenRequest(); });
  startupMode_ = false;
}

void PaletteEditor::FormShow() {
  runCommand([&] {
    if (!currentPath_.empty()) Refresh();
  });
}

void PaletteEditor::Open1Click() {
  runCommand([&] { OpenRequest(); });
}

void PaletteEditor::Exit1Click() {
  runCommand([&] { host_.closeWindow(); });
}

// Palette grid -----------------------------------------------------------------------------------

void PaletteEditor::Image2MouseDown(int x, int y) {
  runCommand([&] {
    selectedIndex_ = cellAt(x, y);
    LoadPaletteColor(selectedIndex_);
  });
}

void PaletteEditor::Image2MouseUp(int x, int y) {
  runCommand([&] {
    // A release past the grid's cells (after dragging off it) does nothing.
    if (!onCell(x, y)) return;
    const std::string& path = sheetPath();
    if (mode_ == EditMode::Row) {
      targetIndex_ = static_cast<std::uint8_t>(y / kCellPitch);
      file_.edit(path, [&](sheet::SheetBuffer& b) {
        sheet::copyRow(b, sheet::paletteRowOf(selectedIndex_), targetIndex_);
      });
      changepalette((targetIndex_ & 7) + 1, (targetIndex_ & 7) + 9);
    } else {
      targetIndex_ = cellAt(x, y);
      if (mode_ == EditMode::Single) {
        file_.edit(path, [&](sheet::SheetBuffer& b) {
          sheet::copyEntry(b, selectedIndex_, targetIndex_);
        });
      }
      const int k = sheet::paletteRowOf(targetIndex_) & 7;
      changepalette(k + 1, k + 9);
    }
    Refresh();
  });
}

// Sliders and picker -----------------------------------------------------------------------------

void PaletteEditor::TrackBar1Change(int level) {
  runCommand([&] { sliderChanged(Channel::Red, level); });
}

void PaletteEditor::TrackBar2Change(int level) {
  runCommand([&] { sliderChanged(Channel::Green, level); });
}

void PaletteEditor::TrackBar3Change(int level) {
  runCommand([&] { sliderChanged(Channel::Blue, level); });
}

void PaletteEditor::Image3MouseDown(int x, int y) {
  runCommand([&] {
    pickerDragging_ = true;
    WorldPalette(x, y);
  });
}

void PaletteEditor::Image3MouseMove(int x, int y) {
  runCommand([&] {
    if (pickerDragging_) WorldPalette(x, y);
  });
}

void PaletteEditor::Image3MouseUp(int x, int y) {
  runCommand([&] {
    if (!pickerDragging_) return;
    // The release ends the drag even when its last write fails; otherwise later moves without a
    // press would go on writing.
    struct EndDrag {
      bool& dragging;
      ~EndDrag() { dragging = false; }
    } endDrag{pickerDragging_};
    WorldPalette(x, y);
  });
}

// Mode buttons and sheet commands ----------------------------------------------------------------

void PaletteEditor::Button1Click() { setMode(EditMode::None); }
void PaletteEditor::Button2Click() { setMode(EditMode::Single); }
void PaletteEditor::Button4Click() { setMode(EditMode::Row); }

void PaletteEditor::Button10Click() {
  runCommand([&] { changepalette(1, 1); });
}

void PaletteEditor::Converttonewlurvan1Click() {
  runCommand([&] {
    file_.edit(sheetPath(), [&](sheet::SheetBuffer& b) { sheet::toNewLayout(b, scratch_); });
    // The palette is unchanged, so only the picture needs reloading.
    host_.loadSheetPicture(currentPath_);
  });
}

void PaletteEditor::Reverttooldlurvan1Click() {
  runCommand([&] {
    file_.edit(sheetPath(), [&](sheet::SheetBuffer& b) { sheet::toOldLayout(b, scratch_); });
    host_.loadSheetPicture(currentPath_);
  });
}

void PaletteEditor::Oldlurvanportraitmode1Click() { oldPortraitMode_ = !oldPortraitMode_; }

// Operations behind the entry points; these throw ------------------------------------------------

void PaletteEditor::OpenRequest() {
  const std::optional<std::string> path = host_.askOpenFile(dialogFolder_.next(startDirectory_));
  if (path) dialogFolder_.chose(*path);
  if (!path) {
    if (startupMode_) host_.closeWindow();
    return;
  }
  // Refuse a file that is not a sheet before anything changes: the editor addresses the sheet at
  // fixed offsets, which would corrupt any other file.
  sheet::SheetFile::checkSheetFile(*path);
  host_.loadSheetPicture(*path);
  currentPath_ = *path;
  Refresh();
  selectedIndex_ = 0;
  LoadPaletteColor(selectedIndex_);
}

void PaletteEditor::Refresh() {
  file_.readHeader(sheetPath());
  colorTable_ = sheet::readColorTable(buffer_);
  host_.drawGrid(colorTable_);
  host_.loadSheetPicture(currentPath_);
}

void PaletteEditor::LoadPaletteColor(std::uint8_t index) {
  // The grid shows what the table holds after a Refresh, and white before the first one.
  const DisplayColor c =
      host_.readGridPixel(kCellPitch * sheet::paletteColumnOf(index) + kCellCentre,
                          kCellPitch * sheet::paletteRowOf(index) + kCellCentre);
  takeColour(c);
  host_.drawHighlight(highlightedIndex_, selectedIndex_);
  highlightedIndex_ = selectedIndex_;
}

void PaletteEditor::takeColour(DisplayColor c) {
  host_.drawSwatch(sheet::quantised(c));
  const SliderLevels levels = sheet::levelsOf(c);
  // Each level that changes writes the selected entry, red first.
  setSliderLevel(Channel::Red, levels.red);
  setSliderLevel(Channel::Green, levels.green);
  setSliderLevel(Channel::Blue, levels.blue);
  host_.showLevelText(Channel::Red, std::to_string(sliders_.red));
  host_.showLevelText(Channel::Green, std::to_string(sliders_.green));
  host_.showLevelText(Channel::Blue, std::to_string(sliders_.blue));
}

void PaletteEditor::setSliderLevel(Channel channel, int level) {
  if (levelOf(sliders_, channel) == level) return;
  levelOf(sliders_, channel) = level;
  host_.showSliderLevel(channel, level);
  sliderChanged(channel, level);
}

void PaletteEditor::sliderChanged(Channel channel, int level) {
  levelOf(sliders_, channel) = level;
  host_.showLevelText(channel, std::to_string(level));
  CustomPalette();
}

void PaletteEditor::CustomPalette() {
  const DisplayColor v = sheet::sliderColor(sliders_);
  host_.drawSwatch(v);
  file_.edit(sheetPath(),
             [&](sheet::SheetBuffer& b) { sheet::storeEntryColor(b, selectedIndex_, v); });
  Refresh();
}

void PaletteEditor::WorldPalette(int x, int y) {
  const DisplayColor c = host_.readPickerPixel(x, y);
  takeColour(c);
}

void PaletteEditor::changepalette(int spriteRow, int portraitRow) {
  file_.edit(sheetPath(), [&](sheet::SheetBuffer& b) {
    sheet::assignPaletteRows(b, spriteRow, portraitRow, oldPortraitMode_);
  });
  Refresh();
}

void PaletteEditor::setMode(EditMode mode) {
  runCommand([&] {
    mode_ = mode;
    host_.showMode(mode);
  });
}

const std::string& PaletteEditor::sheetPath() const {
  if (currentPath_.empty()) throw std::runtime_error("No sheet is open");
  return currentPath_;
}

}  // namespace editor
