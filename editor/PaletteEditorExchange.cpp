// PaletteEditor's exchange with other tools: palette files, the clipboard and the exact value.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "document/SheetCommands.h"
#include "editor/PaletteEditor.h"
#include "editor/PaletteExchange.h"
#include "palettefile/FormatTable.h"
#include "palettefile/SheetExchange.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using palettefile::Rgb;

constexpr std::size_t kWholePalette = sheet::kPaletteEntries;
constexpr std::size_t kRowEntries = sheet::kEntriesPerRow;

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::string colourCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " colour" : " colours");
}

// "Imported team.gpl into row 2: 20 colours; row 2 took the first 16, 4 dropped".
std::string withNote(std::string done, const std::string& note) {
  return note.empty() ? done : done + ": " + note;
}

std::string rowName(int row) { return "row " + std::to_string(row); }

std::vector<DisplayColor> displayColours(std::span<const Rgb> colours) {
  std::vector<DisplayColor> display;
  display.reserve(colours.size());
  for (const Rgb& colour : colours) display.push_back(displayOf(colour));
  return display;
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

}  // namespace

PaletteEditor::ColourTarget PaletteEditor::targetOf(bool row) const {
  if (!row) return {0, kWholePalette};
  return {static_cast<std::uint8_t>(sheet::paletteRowOf(selection_.current()) * kRowEntries),
          kRowEntries};
}

std::string PaletteEditor::paletteFolder() const {
  std::string remembered = paletteFolder_;
  if (remembered.empty() && !currentPath_.empty()) {
    std::error_code ignored;
    remembered = fs::absolute(currentPath_, ignored).parent_path().string();
  }
  const char* home = std::getenv("HOME");
  return dialogFolderFrom(remembered, startDirectory_, home == nullptr ? "" : home);
}

std::string PaletteEditor::placeColours(const palettefile::Palette& palette, ColourTarget target,
                                        const std::string& targetName,
                                        const document::SheetCommand& command) {
  const std::size_t before = document_.history().position();
  document::apply(document_, command);
  const std::string note =
      palettefile::importNote(palette, {target.first, target.room, 0, targetName});
  // The status bar's line goes with the next; the step keeps it for the History panel's row.
  if (!note.empty() && document_.history().position() == before + 1)
    document_.noteStep(before, note);
  redrawFromFile();
  showSelectedEntry();
  return note;
}

void PaletteEditor::importPalette(bool row) {
  runCommand([&] {
    endGesture();
    sheetPath();
    const std::string into =
        row ? " into " + rowName(sheet::paletteRowOf(selection_.current())) : std::string();
    const std::optional<PaletteFileChoice> choice =
        host_.askPaletteFile({false, "Import palette" + into, paletteFolder(), {}});
    if (!choice) return;
    paletteFolder_ = fs::path(choice->path).parent_path().string();
    // Read whole before anything is written: a malformed file changes nothing.
    const palettefile::Palette palette = palettefile::readPaletteFile(choice->path);
    const std::string file = fileNameOf(choice->path);
    if (palette.colours.empty())
      throw std::runtime_error("Cannot import " + file + ": the file holds no colours");
    catchUpWithFile();
    const int target = sheet::paletteRowOf(selection_.current());
    const std::string note = placeColours(
        palette, targetOf(row), row ? rowName(target) : std::string("the palette"),
        document::importPalette(displayColours(palette.colours), row ? target : -1, file));
    host_.showStatus(withNote("Imported " + file + into, note));
  });
}

void PaletteEditor::exportPalette(bool row) {
  runCommand([&] {
    endGesture();
    sheetPath();
    const int paletteRow = sheet::paletteRowOf(selection_.current());
    const std::string what = row ? rowName(paletteRow) : std::string("the palette");
    // The file dialog suggests a file name without the sheet's ending; the palette's own name keeps
    // it, as the title bar shows the sheet.
    std::string suggested = fs::path(currentPath_).stem().string();
    if (row) suggested += " " + rowName(paletteRow);
    const std::optional<PaletteFileChoice> choice = host_.askPaletteFile(
        {true, row ? "Export " + what : std::string("Export palette"), paletteFolder(), suggested});
    if (!choice) return;
    paletteFolder_ = fs::path(choice->path).parent_path().string();
    const std::optional<palettefile::Format> format =
        choice->format ? choice->format : palettefile::formatFromExtension(choice->path);
    if (!format)
      throw std::runtime_error("Cannot export " + choice->path +
                               ": pick a format, or end the file name in " +
                               palettefile::orList(palettefile::extensions(true)));
    // A palette written over the sheet would leave no sheet.
    if (sameFile(choice->path, currentPath_))
      throw std::runtime_error("Cannot export " + choice->path + ": it is the open sheet");
    // What the file holds now, not what the editor last saw of it.
    catchUpWithFile();
    const ColourTarget source = targetOf(row);
    std::vector<Rgb> colours;
    for (std::size_t i = 0; i < source.room; ++i)
      colours.push_back(
          rgbOf(sheet::entryColor(buffer_, static_cast<std::uint8_t>(source.first + i))));
    palettefile::writePaletteFile(choice->path, *format, colours,
                                  palettefile::exportName(currentPath_, row ? paletteRow : -1));
    host_.showStatus("Exported " + what + " to " + fileNameOf(choice->path) + " (" +
                     colourCount(colours.size()) + ", " + palettefile::formatName(*format) + ")");
  });
}

void PaletteEditor::copyEntryText() {
  runCommand([&] {
    sheetPath();
    catchUpWithFile();
    const std::string text = colourText(sheet::entryColor(buffer_, selection_.current()));
    host_.setClipboardText(text);
    host_.showStatus("Copied entry " + std::to_string(selection_.current()) + ": " + text);
  });
}

void PaletteEditor::copyRowText() {
  runCommand([&] {
    sheetPath();
    catchUpWithFile();
    const ColourTarget row = targetOf(true);
    std::string text;
    for (std::size_t i = 0; i < row.room; ++i)
      text +=
          colourText(sheet::entryColor(buffer_, static_cast<std::uint8_t>(row.first + i))) + "\n";
    host_.setClipboardText(text);
    host_.showStatus("Copied " + rowName(sheet::paletteRowOf(selection_.current())) + " as " +
                     std::to_string(row.room) + " lines");
  });
}

void PaletteEditor::paste(const std::string& text) {
  runCommand([&] {
    endGesture();
    sheetPath();
    const std::vector<Rgb> colours = coloursFromText(text);
    catchUpWithFile();
    const bool one = colours.size() == 1;
    const std::string into = one ? "entry " + std::to_string(selection_.current())
                                 : rowName(sheet::paletteRowOf(selection_.current()));
    const ColourTarget target = one ? ColourTarget{selection_.current(), 1} : targetOf(true);
    const palettefile::Palette pasted{palettefile::Format::Hex, colours, {}};
    const std::string note =
        placeColours(pasted, target, into,
                     document::placeColours(displayColours(colours), target.first, target.room,
                                            "Paste into " + into));
    host_.showStatus(withNote("Pasted into " + into, note));
  });
}

bool PaletteEditor::enterExactValue(const std::string& text) {
  const std::optional<DisplayColor> colour = parseColourText(text);
  if (!colour) return false;
  runCommand([&] {
    endGesture();
    sheetPath();
    catchUpWithFile();
    document::apply(document_, document::setEntryOnLevels(selection_.current(), *colour));
    redrawFromFile();
    showSelectedEntry();
  });
  return true;
}

}  // namespace editor
