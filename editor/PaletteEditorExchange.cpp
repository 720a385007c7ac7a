// PaletteEditor's exchange with other tools: palette files, the clipboard and the exact value.

#include <algorithm>
#include <cctype>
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

namespace editor {
namespace {

namespace fs = std::filesystem;
using palettefile::Rgb;

constexpr std::size_t kWholePalette = sheet::kPaletteEntries;
constexpr std::size_t kRowEntries = sheet::kEntriesPerRow;
constexpr const char* kSentenceBreak = ". ";

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::string colourCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " colour" : " colours");
}

// "entries 48-57 were set", "entry 48 was set".
std::string entriesSet(std::size_t first, std::size_t count) {
  if (count == 1) return "entry " + std::to_string(first) + " was set";
  return "entries " + std::to_string(first) + "-" + std::to_string(first + count - 1) + " were set";
}

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string sentences(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += kSentenceBreak;
    text += capitalised(part);
  }
  return text;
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

std::vector<std::string> PaletteEditor::placeColours(std::span<const Rgb> colours,
                                                     ColourTarget target,
                                                     const document::SheetCommand& command,
                                                     const std::string& source) {
  const std::size_t used = std::min(colours.size(), target.room);
  std::size_t rounded = 0;
  for (std::size_t i = 0; i < used; ++i) {
    const DisplayColor exact = displayOf(colours[i]);
    if (sheet::quantised(exact) != exact) ++rounded;
  }
  document::apply(document_, command);
  redrawFromFile();
  showSelectedEntry();

  std::vector<std::string> notes;
  if (colours.size() < target.room) {
    notes.push_back(source + " holds " + colourCount(colours.size()) + ": " +
                    entriesSet(target.first, used));
  } else if (colours.size() > target.room) {
    notes.push_back(source + " holds " + colourCount(colours.size()) + ": the first " +
                    std::to_string(used) + " were used, " + std::to_string(colours.size() - used) +
                    " left out");
  }
  if (rounded > 0)
    notes.push_back(colourCount(rounded) + (rounded == 1 ? " was" : " were") +
                    " rounded to 32 levels");
  return notes;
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
    std::vector<std::string> status = {"Imported " + file + into};
    status.insert(status.end(), palette.notes.begin(), palette.notes.end());
    const std::vector<std::string> placed = placeColours(
        palette.colours, targetOf(row),
        document::importPalette(displayColours(palette.colours),
                                row ? sheet::paletteRowOf(selection_.current()) : -1, file),
        "the file");
    status.insert(status.end(), placed.begin(), placed.end());
    host_.showStatus(sentences(status));
  });
}

void PaletteEditor::exportPalette(bool row) {
  runCommand([&] {
    endGesture();
    sheetPath();
    const int paletteRow = sheet::paletteRowOf(selection_.current());
    const std::string what = row ? rowName(paletteRow) : std::string("the palette");
    std::string name = fs::path(currentPath_).stem().string();
    if (row) name += " " + rowName(paletteRow);
    const std::optional<PaletteFileChoice> choice = host_.askPaletteFile(
        {true, row ? "Export " + what : std::string("Export palette"), paletteFolder(), name});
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
    palettefile::writePaletteFile(choice->path, *format, colours, name);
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
    std::vector<std::string> status = {"Pasted into " + into};
    const std::vector<std::string> placed =
        placeColours(colours, target,
                     document::placeColours(displayColours(colours), target.first, target.room,
                                            "Paste into " + into),
                     "the clipboard");
    status.insert(status.end(), placed.begin(), placed.end());
    host_.showStatus(sentences(status));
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
