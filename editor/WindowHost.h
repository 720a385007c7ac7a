#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/RangeCommands.h"
#include "palettefile/PaletteFile.h"
#include "sheet/Palette.h"

namespace editor {

using sheet::ColorTable;
using sheet::DisplayColor;

// The three sliders, numbered as the window has them: TrackBar1 red, TrackBar2 green, TrackBar3
// blue.
enum class Channel { Red, Green, Blue };

// What a release on the grid does: "none" previews ("Color Edit"), "single" copies one entry
// ("Copy Single"), "row" copies a row ("Copy Row").
enum class EditMode { None, Single, Row };

const char* modeName(EditMode mode);

// The range tools' sliders in the Palette panel: hue in degrees (-180..180), saturation and
// lightness as amounts (-100..100).
enum class RangeSlider { Hue, Saturation, Lightness };
using document::kAmountLimit;
using document::kHueShiftLimit;
// A range slider runs from -rangeLimit to +rangeLimit, with the neutral 0 in the middle.
constexpr int rangeLimit(RangeSlider slider) {
  return slider == RangeSlider::Hue ? kHueShiftLimit : kAmountLimit;
}

// Thrown by WindowHost::loadSheetPicture when a file cannot be shown as a picture.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sheet's history as the window lists it, and what Undo and Redo would do.
struct HistoryView {
  // "Opened <file name>" (or why the history restarted), then one row per step, oldest first.
  std::vector<std::string> rows;
  // The row of the sheet's state; the rows after it can be redone.
  std::size_t current = 0;
  // Rows that are changes made outside the editor: listed, never undone.
  std::vector<bool> outside;
  // What the window said of each row's step when it was made ("4 colours past the row were
  // dropped"), for the row's tooltip; empty for most. Kept in memory: the next session has none.
  std::vector<std::string> notes;
  bool canUndo = false;
  bool canRedo = false;
  // "Undo Copy row 3 to row 5", or "Undo" when there is nothing to undo; likewise for Redo.
  std::string undoText = "Undo";
  std::string redoText = "Redo";
  // Why the history is not being saved; empty while it is.
  std::string note;
  friend bool operator==(const HistoryView&, const HistoryView&) = default;
};

// What the palette-file dialog is asked for.
struct PaletteFileRequest {
  // A file to write (export) rather than one to read (import).
  bool save = false;
  // The dialog's title: "Import palette into row 3", "Export palette".
  std::string title;
  // The folder the dialog starts in.
  std::string folder;
  // For a save, the file name offered, without its extension: "knight row 3".
  std::string suggestedName;
};

// The user's answer to a PaletteFileRequest.
struct PaletteFileChoice {
  std::string path;
  // The format picked by name in the dialog; nothing when the user picked all palette files, and
  // the file's ending (for a save) or its first bytes (for a read) decide.
  std::optional<palettefile::Format> format;
};

// Where a sheet made from a picture goes, and whether a file there may be replaced (the user
// said so).
struct SheetTarget {
  std::string path;
  bool replace = false;
};

// What the window made of an offer to make a sheet of a picture an open refused: whether it told
// the user why (then the refusal is not shown again), and the sheet to make when the user asked
// for one.
struct PictureOffer {
  bool shown = false;
  std::optional<SheetTarget> make;
};

// What the editor needs of its window. The window implements it; the editor drives it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Modal picture-open dialog starting in `initialDirectory`; the chosen path, or nothing when the
  // user cancels.
  virtual std::optional<std::string> askOpenFile(const std::string& initialDirectory) = 0;
  // Shows the file at 1:1 in the sheet view; throws PictureError if it cannot be loaded.
  virtual void loadSheetPicture(const std::string& path) = 0;
  virtual void drawGrid(const ColorTable& colors) = 0;
  // Erases the frame of cell `previous`, then frames cell `current`.
  virtual void drawHighlight(std::uint8_t previous, std::uint8_t current) = 0;
  virtual void drawSwatch(DisplayColor color) = 0;
  virtual DisplayColor readGridPixel(int x, int y) = 0;
  // Moves a slider's thumb without raising its change event.
  virtual void showSliderLevel(Channel channel, int level) = 0;
  virtual void showLevelText(Channel channel, const std::string& text) = 0;
  // Black (0) outside the picture.
  virtual DisplayColor readPickerPixel(int x, int y) = 0;
  virtual void showMode(EditMode mode) = 0;
  virtual void closeWindow() = 0;
  virtual void showError(const std::string& text) = 0;
  // Shows the history in the History panel and in the Edit menu's Undo and Redo.
  virtual void showHistory(const HistoryView& view) = 0;
  // Modal palette-file dialog; nothing when the user cancels.
  virtual std::optional<PaletteFileChoice> askPaletteFile(const PaletteFileRequest& request) = 0;
  // A passing note in the status bar: what an import did to the colours, what an export wrote.
  virtual void showStatus(const std::string& text) = 0;
  virtual void setClipboardText(const std::string& text) = 0;
  // The colour the swatch shows for the selected entry, as "#RRGGBB" in the exact-value field and
  // as its 15-bit value beside it.
  virtual void showEntryValue(DisplayColor color) = 0;

  // Frames the cells of the selected entries, one flag per palette entry, in a colour of their
  // own; the selected entry's frame stays on top.
  virtual void drawSelection(const std::vector<bool>& selected) = 0;
  // Moves a range slider's thumb without raising its change event and shows its value.
  virtual void showRangeLevel(RangeSlider slider, int value) = 0;
  // Asks for a palette entry's index, offering `suggested`; nothing when the user cancels.
  virtual std::optional<int> askEntryIndex(const std::string& question, int suggested) = 0;
  // Marks sprite palette row `k` and its portrait row k + 8 in the grid, over the picture drawGrid
  // painted, which keeps the colours readGridPixel reads; -1 takes the mark away.
  virtual void highlightRows(int k) = 0;
  // These have a default that does nothing, for windows that need not show them.
  // The sheet at `path` is the open one now (after a start-up request, File > Open or Open recent).
  virtual void sheetOpened(const std::string& path);
  // The editor has written the sheet `fileName` (a name without its folder) since it last said so.
  virtual void showSaved(const std::string& fileName);
  // A command rewrote the sheet's pixels, which the user may not have expected of a click: what
  // it wrote and how to take it back, "Preview rows 2 and 10 written to all 124,928 pixels —
  // Ctrl+Z to undo". Said only when the command changed a byte.
  virtual void showDone(const std::string& text);
  // While `watching`, the window calls PaletteEditor::sheetLockPoll now and then (a few times a
  // second), from its event loop: another program holds the sheet's lock, and the editor waits
  // for it without blocking.
  virtual void watchSheetLock(bool watching);
  // The file at `picturePath` is no sheet, as `refusal` says, but a sheet can be made from it:
  // the window may say so and offer to make one. Without an offer the refusal is shown as any
  // error is.
  virtual PictureOffer offerSheetFromPicture(const std::string& refusal,
                                             const std::string& picturePath);
};

}  // namespace editor
