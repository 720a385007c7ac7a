#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/Gesture.h"
#include "document/RowsBatch.h"
#include "document/Selection.h"
#include "document/SheetCommands.h"
#include "document/SheetDocument.h"
#include "editor/DialogFolder.h"
#include "editor/WindowHost.h"
#include "palettefile/PaletteFile.h"
#include "sheet/Palette.h"
#include "sheet/RangeTools.h"
#include "sheet/SheetFile.h"

namespace editor {

using sheet::SliderLevels;

// The keys held at a press on the palette grid.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// The controller behind the main window. It holds all editor state, changes the sheet through its
// SheetDocument and drives the window through WindowHost. Every public entry point runs to
// completion and never throws: a failure ends the command where it happened and reaches
// WindowHost::showError, and the state keeps what was set before it.
//
// A gesture (a press on the grid or the picker to its release, a slider drag, a run of key
// presses on one slider) is one step of the history, and one failing gesture shows one error.
class PaletteEditor {
 public:
  explicit PaletteEditor(WindowHost& host);
  ~PaletteEditor();
  PaletteEditor(const PaletteEditor&) = delete;
  PaletteEditor& operator=(const PaletteEditor&) = delete;

  // The window was created, activated for the first time, shown.
  void windowCreated();
  void windowActivated();
  void windowShown();
  // The program was given a sheet (palette-editor FILE): at the first activation, in place of
  // windowActivated, opens `path` without asking. A file that cannot be opened shows its error,
  // then the start-up dialog asks as windowActivated does.
  void openAtStart(const std::string& path);
  // File > Open, File > Open recent (`path` as the open dialog would give it had the user chosen
  // it), File > Exit.
  void openSheet();
  void openRecent(const std::string& path);
  void exit();
  // File > Make a sheet from picture, or the offer after a refused open: makes a sheet of the
  // picture at `picturePath` (256 x 488, an indexed BMP or PNG, or one of at most 256 colours)
  // at `sheetPath` and opens it, its history's first row "Made from <picture's name>"; the status
  // bar says what the sheet did not keep of the picture. A file at `sheetPath` is replaced only
  // with `replace` (the window asks first), the picture itself never. A picture no sheet can be
  // made from, or a sheet that cannot be written, shows its error and leaves the open sheet open.
  void makeSheetFromPicture(const std::string& picturePath, const std::string& sheetPath,
                            bool replace);
  // Whether a file an open refused as no sheet is a picture a sheet can be made from: the window
  // then offers to make one.
  static bool canMakeSheetFrom(const std::string& path);

  // The user pressed on the palette grid's cell of entry `index`, then let go on the cell of
  // entry `index` or off the cells (after dragging off them). A press with keys held changes only
  // the selection, and neither it nor its release loads, writes, previews or copies anything:
  // Shift extends the selection from the selected entry to the pressed one, Control adds or
  // removes the pressed entry. Alt grabs the selection at a selected entry; the release copies
  // the selection so that the grabbed entry lands on the released one. A press with no keys is
  // the plain press: it selects and loads the entry, and its release previews the released
  // entry's row pair, copying onto it first in Copy Single and Copy Row mode. A press off the
  // cells selects nothing and its release does nothing.
  void pressEntry(std::uint8_t index, Modifiers keys = {});
  void pressOffTheGrid();
  void releaseOnEntry(std::uint8_t index);
  void releaseOffTheGrid();

  // The user changed the selection, the entries the range tools work on, in palette order: added
  // or removed one entry, went back to the selected entry alone (Escape; a plain press and
  // opening a sheet do the same), took its whole row (Edit > Select row).
  void toggleEntry(std::uint8_t index);
  void selectOneEntry();
  void selectRow();

  // The user moved a range slider. A drag (a press and its release, or a run of key presses)
  // computes every level from the selected colours as they were when it began, is one step of
  // the history, and puts the slider back at 0 when it ends. A level set outside a drag is a
  // drag of its own.
  void beginRangeDrag(RangeSlider slider);
  void setRangeLevel(RangeSlider slider, int value);
  void endRangeDrag(RangeSlider slider);

  // The user ran a range tool, one step each; every one leaves the entries outside the selection
  // alone.
  void swapChannels(sheet::ChannelOrder order);
  void gradient(sheet::GradientSpace space);
  void reverseRange();
  void sortRange(sheet::SortKey key);
  // Edit > Copy range to...: asks where the selection's first entry goes.
  void copyRangeTo();
  // Exchanges the two selected entries and remaps the pixels; refused unless exactly two are
  // selected.
  void swapSelectedEntries();
  // Edit > Repeat: the last of the tools above (a range slider with the amount its gesture ended
  // at, swap or rotate channels, gradient, reverse, sort) used in this window, run again on the
  // selection as one step. Nothing happens until a tool has been used. Copy range and the swap of
  // two entries are not repeated: they name their own entries.
  void repeatLastTool();
  // What repeatLastTool would run, "Hue +30°", "Swap red and blue", "Sort by hue"; empty when
  // nothing yet.
  const std::string& lastToolName() const;

  // The user moved a level slider to `level`, the position read back from the slider. A drag (a
  // press and its release, or a run of key presses or wheel steps) is one step; levels set
  // outside a drag are a step each.
  void setChannel(Channel channel, int level);
  void beginSliderDrag();
  void endSliderDrag();

  // The user went through the history: Undo, Redo, or a click on History panel row `row` (0: as
  // opened), which moves the sheet to that row's state.
  void undo();
  void redo();
  void moveToHistoryRow(std::size_t row);
  // Escape during a press, a drag or a slider's run of keys: the sheet goes back to what it held
  // before the gesture, and no step is made.
  void cancelGesture();

  // Another program touched the sheet. The window saw it change on disk: shows what the file now
  // holds, writing nothing. A tick of the window's timer while another program holds the sheet's
  // lock: once it is free, the editor catches up with what that program did and makes the slider
  // change it refused.
  void sheetChangedOutside();
  void sheetLockPoll();
  bool waitingForLock() const { return waitingForLock_; }

  // The user pressed on the colour picker, dragged over it and let go, in picker pixels: the
  // picker is a picture of colours, and the entry takes the colour under the pointer.
  void pickerPress(int x, int y);
  void pickerDrag(int x, int y);
  void pickerRelease(int x, int y);

  // The user chose what a release on the grid does (Color Edit, Copy Single, Copy Row), or ran a
  // sheet command: Null palette, Edit > Convert to new lurvan and Revert to old lurvan, Settings >
  // Old lurvan portrait mode.
  void chooseMode(EditMode mode);
  void nullPalette();
  void convertToNewLayout();
  void revertToOldLayout();
  void toggleOldPortraitLayout();

  // The user exchanged colours with other tools. Palette files: `row` chooses the 16 entries of
  // the selected entry's palette row, otherwise it is the whole palette of 256. An import is one
  // step; it keeps every reserved byte and brings each channel onto the sliders' levels. An export
  // writes the stored colours as they are.
  void importPalette(bool row);
  void exportPalette(bool row);
  // The clipboard, from the grid: the selected entry as "#RRGGBB", or its row as 16 such lines.
  void copyEntryText();
  void copyRowText();
  // Pastes the clipboard's text: one colour into the selected entry, several into its row, as one
  // step. Text that holds no colour changes nothing and says so.
  void paste(const std::string& text);
  // Enter in the exact-value field: the entry takes the colour, on the sliders' levels, as one
  // step. False, changing nothing, when `text` is no "#RRGGBB" colour.
  bool enterExactValue(const std::string& text);

  // Edit > Colours from picture…: the colours of a picture (a BMP, PNG or JPEG of any size),
  // quantised to as many as there are entries in rowOrSelection() and ordered dark to light
  // (picture/Quantise.h), go into those entries as one step, "Colours from banner.png into entries
  // 32–47", each on the sliders' levels, the reserved bytes kept. The window may look first:
  // previewColoursFromPicture gives the colours and writes nothing, applyColours writes the
  // colours it gave. A picture that cannot be read shows its error and nothing is written;
  // applyColours refuses colours that are not one for each entry (the selection changed since).
  void coloursFromPicture(const std::string& picturePath);
  std::optional<std::vector<DisplayColor>> previewColoursFromPicture(
      const std::string& picturePath);
  void applyColours(const std::string& picturePath, const std::vector<DisplayColor>& colours);
  // The entries Colours from picture fills and the Ramp dock shows: the selection, or the
  // selected entry's row when the selection is that entry alone.
  sheet::Selection rowOrSelection() const;

  // The Ramp dock: a drag of one entry's dot, from the press to the release, is one step of the
  // history. Each move gives the entry a colour (on the sliders' levels; its reserved byte
  // stays), whichever entry is selected; a colour given outside a drag is a step of its own.
  // Escape during the drag is cancelGesture.
  void beginEntryDrag();
  void setEntryColourDuringDrag(std::uint8_t index, DisplayColor colour);
  void endEntryDrag();

  // The user clicked or hovered over the variants panel's thumbnails, by sprite palette row k
  // (0-7). A click previews rows k and k + 8 on the sheet exactly as a Color Edit release on an
  // entry of row k does, as one step; a hover marks the two rows in the grid, -1 when the pointer
  // leaves the thumbnails.
  void previewVariant(int k);
  void hoverVariant(int k);

  // The user chose an entry without pressing on the grid. The eyedropper (Alt+click or
  // right-click on a sheet pixel, in the sheet view or the Zoom panel) with the pixel's palette
  // index: selects the entry (frame, range, swatch, sliders) and shows its colour as the file
  // holds it, on the sliders' levels or not. It writes nothing: no quantising step, no preview,
  // no copy.
  void pickEntryFromSheet(std::uint8_t index);
  // An arrow key on the grid: moves the selection `columns` and `rows` cells, stopping at the
  // grid's edges, and selects the entry there as the eyedropper does.
  void moveSelection(int columns, int rows);
  // Enter on the grid: previews the selected entry's row as a click on its cell in Color Edit
  // mode does, whatever the mode.
  void previewSelectedRow();

  // Edit > Apply rows to sheets…: palette rows `firstRow` to `lastRow` (0-15) of the open sheet,
  // its colours as the file holds them, into every sheet of `paths`, each sheet one step of a new
  // group in its own history. The window asks beginRowsToSheets for the work, runs it off its
  // thread (RowsToSheets::run, which never throws) and hands its result to endRowsToSheets: the
  // open sheet's history then takes one step for the whole operation ("Apply rows 0–7 to 38
  // sheets"), and the status bar says what became of the sheets. Undoing that step undoes the
  // group in every sheet that still holds its step and names the others in the status bar; each
  // sheet's own step stays in its own history, to be undone there alone.
  struct RowsToSheets {
    document::SheetCommand command;
    document::GroupId group = 0;
    std::vector<std::string> paths;
    document::SheetDocument::Options options;
    int firstRow = 0;
    int lastRow = 0;
    // `progress` as document::BatchControl has it.
    document::BatchResult run(const std::atomic<bool>* cancel,
                              std::function<void(std::size_t, std::size_t)> progress) const;
  };
  // Nothing, having said why, when no sheet is open or no sheet but the open one is given.
  std::optional<RowsToSheets> beginRowsToSheets(int firstRow, int lastRow,
                                                const std::vector<std::string>& paths);
  void endRowsToSheets(const RowsToSheets& work, const document::BatchResult& result);

  // Runs `command` as an entry point does: any exception it throws reaches showError. For the
  // window's own commands that work on the editor's buffers (the demo tools).
  // Runs one command, showing its failure in one box. A change refused because another program
  // holds the sheet's lock shows no box: the status bar says so, and `retry`, when given, is
  // made once the lock is free.
  void runCommand(const std::function<void()>& command, std::function<void()> retry = {});
  // The open sheet's file name, as the status bar says it.
  std::string sheetName() const;
  void sheetBusy(const document::SheetBusy& busy, std::function<void()> retry);

  // State.
  const std::string& startDirectory() const { return startDirectory_; }
  const std::string& currentPath() const { return currentPath_; }
  const sheet::ColorTable& colorTable() const { return colorTable_; }
  std::uint8_t selectedIndex() const { return selection_.current(); }
  // The palette row (0-15) of the selected entry, which the row commands work on.
  int selectedRow() const;
  std::uint8_t targetIndex() const { return targetIndex_; }
  std::uint8_t highlightedIndex() const { return highlightedIndex_; }
  EditMode mode() const { return mode_; }
  bool startupMode() const { return startupMode_; }
  bool pickerDragging() const { return pickerDragging_; }
  // A press, drag or run of key presses is under way.
  bool gestureOpen() const { return gesture_ != nullptr; }
  bool oldPortraitMode() const { return oldPortraitMode_; }
  // "old layout" or "new layout": where the previews and the status bar take the portrait to be,
  // as Settings > Old lurvan portrait mode says. A sheet's bytes do not say which layout it has.
  const char* layoutName() const;
  SliderLevels sliders() const { return sliders_; }
  const sheet::Selection& selection() const { return selection_.entries(); }

  const document::SheetDocument& document() const { return document_; }
  HistoryView historyView() const;

  // The three working buffers, allocated once with the editor.
  sheet::SheetBuffer& buffer() { return buffer_; }
  sheet::SheetBuffer& newSheetBuffer() { return newSheet_; }

 private:
  // These throw; the entry points above catch.
  // makeSheetFromPicture's work; throws.
  void makeSheet(const std::string& picturePath, const std::string& sheetPath, bool replace);
  // Asks for a sheet, or takes `chosen` without asking, and opens it.
  void askAndOpen(const std::optional<std::string>& chosen = std::nullopt);
  // Opens the chosen `path`, as askAndOpen does after its dialog.
  void openChosen(const std::string& path);
  // Reads the palette from the file, draws the grid from it and reloads the sheet view.
  void redrawFromFile();
  // Selects entry `index` as the grid shows it: swatch, sliders and frame; each level that
  // changes writes it.
  void loadEntryColour(std::uint8_t index);
  // Writes the sliders' colour into the selected entry as a step named `stepName`.
  void writeSliderColour(const std::string& stepName);
  // The selected entry takes the colour at picker pixel (x, y).
  void pickColourAt(int x, int y);
  // Shows the sheet's sprites in palette row `spriteRow` and its portrait in `portraitRow`. Returns
  // what the window is told once the gesture is over, empty when no byte changed.
  std::string previewRows(int spriteRow, int portraitRow);
  // A release on the grid: on entry `index`, or off the cells when there is none.
  void releaseGrid(std::optional<std::uint8_t> index);
  // Shows `c` in the swatch and moves the sliders to its levels, the way loading an entry and
  // picking a colour both do.
  void takeColour(DisplayColor c);
  void setSliderLevel(Channel channel, int level);
  void sliderChanged(Channel channel, int level);
  // A level setChannel set that was refused because another program holds the sheet's lock, made
  // again once the lock is free.
  void remakeSliderChange(Channel channel, int level, std::uint8_t entry);
  void beginGesture();
  // True when a gesture was under way and its step ended without an error.
  bool endGesture();
  // Reads the sheet again when another program changed it since the editor's last write, and
  // redraws the grid and the sheet view from it.
  void catchUpWithFile();
  // Shows the selected entry as the file holds it in the swatch and on the sliders, without
  // writing (after an undo, or a change made elsewhere).
  void showSelectedEntry();
  void publishHistory();
  // When the step Undo takes back stands for a group (recordGroup), undoes the group in its
  // sheets, then the step, and says which sheets were skipped; false for any other step.
  bool undoGroupStep();
  // Whether history step `step` stands for a group's steps in other sheets.
  bool groupStep(std::size_t step) const;
  // Selects `index` as a press on its grid cell does and ends the gesture as a release off the
  // cells does.
  void pickEntry(std::uint8_t index);
  // Tells the window when the editor has written the sheet since the last look: a write leaves a
  // content hash the editor has not seen yet. Reads of the sheet are seen where they happen.
  void noticeWrites();
  void sawSheet() { seenHash_ = document_.knownHash(); }
  // The open sheet's path; throws "No sheet is open" when there is none.
  const std::string& sheetPath() const;

  // Where the colours of an import or a paste go: `room` entries from `first`.
  struct ColourTarget {
    std::uint8_t first = 0;
    std::size_t room = 0;
  };
  ColourTarget targetOf(bool row) const;
  // Runs `command`, which writes the first of `palette`'s colours into `target` (named so in the
  // note: "row 2"), each channel on the sliders' levels, as one step, and shows the result.
  // Returns what the status bar says about it beyond the step itself: palettefile::importNote,
  // empty when the colours landed as they are.
  std::string placeColours(const palettefile::Palette& palette, ColourTarget target,
                           const std::string& targetName, const document::SheetCommand& command);
  std::string paletteFolder() const;
  // Makes `selection` the selection and draws it; a range slider's gesture over the old one
  // stops computing from its colours.
  // Makes `change` to the selection; when the range changed, redraws its marks and drops a range
  // slider's colours taken for another range.
  void changeSelection(const std::function<void(document::Selection&)>& change);
  // One entry chosen: framed, current and the whole range.
  void selectEntry(std::uint8_t index);
  // The same, with its colour shown in the swatch and the sliders as it is: nothing is written.
  void chooseEntry(std::uint8_t index);
  void setSelection(sheet::Selection selection);
  // From the selected entry to `index`, in palette order.
  void extendSelectionTo(std::uint8_t index);
  // Adds `index` to the selection, or takes it out.
  void toggleSelected(std::uint8_t index);
  // Takes the selected colours a range slider's gesture computes from.
  void beginRangeGesture(RangeSlider slider);
  // Forgets them and puts the slider back at 0.
  void dropRangeGesture();
  void rangeSliderChanged(RangeSlider slider, int value);
  // Runs a range tool over the selection as one step and shows the result; nothing to do for an
  // empty selection.
  void applyRangeTool(const document::SheetCommand& command);
  // A range tool with its setting, for any selection: what Edit > Repeat runs again.
  struct RepeatableTool {
    std::string name;
    std::function<document::SheetCommand(const sheet::Selection&)> command;
  };
  // Runs `tool` over the selection as an entry point does, and makes it the one to repeat.
  void runRangeTool(RepeatableTool tool);
  // The range slider's tool at `value`; nothing at 0, which changes nothing.
  static std::optional<RepeatableTool> sliderTool(RangeSlider slider, int value);
  // Copies the selection `offset` entries on; the entries that would land outside the palette
  // are left out.
  void copySelectionBy(int offset);
  // Writes one colour of an entry drag and shows it.
  void writeDraggedColour(std::uint8_t index, DisplayColor colour);

  WindowHost& host_;
  sheet::SheetBuffer buffer_;
  sheet::SheetBuffer scratch_;
  sheet::SheetBuffer newSheet_;
  sheet::SheetFile file_{buffer_};
  // The document's own working copy: the reads that redraw the window go into buffer_.
  sheet::SheetBuffer documentBuffer_;
  document::SheetDocument document_;
  // Another program held the sheet's lock: the change to make once it is free.
  bool waitingForLock_ = false;
  std::function<void()> retry_;

  std::string startDirectory_;
  DialogFolder dialogFolder_;
  std::string currentPath_;
  sheet::ColorTable colorTable_{};
  std::uint8_t targetIndex_ = 0;
  std::uint8_t highlightedIndex_ = 0;
  EditMode mode_ = EditMode::None;
  bool startupMode_ = false;
  bool pickerDragging_ = false;
  bool oldPortraitMode_ = false;
  SliderLevels sliders_{};

  // The gesture in progress.
  // The press, drag and release under way, if any.
  std::unique_ptr<document::Gesture> gesture_;
  bool gestureFailed_ = false;
  bool sliderGesture_ = false;
  bool loadingEntry_ = false;
  SliderLevels gestureStartLevels_{};
  std::uint8_t gestureEntry_ = 0;
  std::optional<HistoryView> shownHistory_;
  std::uint64_t shownRevision_ = 0;

  // The folder of the last palette file chosen; empty until one is.
  std::string paletteFolder_;
  // The framed entry and the range: one state, whichever way the user chose.
  document::Selection selection_;
  // What the press on the grid in progress does at its release.
  // Cancelled: Escape ended the press's gesture, and its release does nothing.
  enum class GridPress { Plain, Selecting, Grabbing, Cancelled };
  GridPress gridPress_ = GridPress::Plain;
  std::uint8_t grabbedEntry_ = 0;
  struct RangeGesture {
    RangeSlider slider = RangeSlider::Hue;
    sheet::Selection selection;
    std::vector<DisplayColor> original;
  };
  std::optional<RangeGesture> rangeGesture_;
  // The tool Edit > Repeat runs; a range slider's becomes it when the slider's gesture ends,
  // with the last amount the slider wrote.
  std::optional<RepeatableTool> lastTool_;
  std::optional<RepeatableTool> sliderTool_;

  // The content hash of the sheet as the window was last told about it.
  std::uint64_t seenHash_ = 0;
};

}  // namespace editor
