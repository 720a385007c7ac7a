#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/SheetCommands.h"
#include "document/Gesture.h"
#include "document/Selection.h"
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

  // Window events.
  void FormCreate();
  void FormActivate();
  void FormShow();
  // The start-up request when the program was given a sheet (palette-editor FILE), in place of
  // FormActivate: opens `path` without asking. A file that cannot be opened shows its error, then
  // the start-up dialog asks as FormActivate does.
  void OpenAtStart(const std::string& path);
  void Open1Click();
  void Exit1Click();

  // Palette grid, in grid pixels.
  void Image2MouseDown(int x, int y);
  void Image2MouseUp(int x, int y);
  // A press with keys held changes only the selection, and neither it nor its release loads,
  // writes, previews or copies anything: Shift extends the selection from the selected entry to
  // the pressed one, Control adds or removes the pressed entry. Alt grabs the selection at a
  // selected entry; the release copies the selection so that the grabbed entry lands on the
  // released one. Presses off the cells do nothing. A press with no keys is the plain press.
  void Image2MouseDown(int x, int y, Modifiers keys);

  // The selection: the entries the range tools work on, in palette order. A plain press, Escape
  // and opening a sheet make it the selected entry alone.
  void ToggleSelection(std::uint8_t index);
  void ClearSelection();
  // Edit > Select row: the 16 entries of the selected entry's row.
  void SelectRowClick();

  // The range sliders. A gesture (a press and its release, or a run of key presses) computes
  // every notification from the selected colours as they were when it began, is one step of the
  // history, and puts the slider back at 0 when it ends. A notification outside a gesture is a
  // gesture of its own.
  void RangeSliderGestureBegan(RangeSlider slider);
  void RangeSliderChange(RangeSlider slider, int value);
  void RangeSliderGestureEnded(RangeSlider slider);

  // The range tools, one step each; every one leaves the entries outside the selection alone.
  void SwapChannelsClick(sheet::ChannelOrder order);
  void GradientClick(sheet::GradientSpace space);
  void ReverseClick();
  void SortClick(sheet::SortKey key);
  // Edit > Copy range to...: asks where the selection's first entry goes.
  void CopyRangeClick();
  // Exchanges the two selected entries and remaps the pixels; refused unless exactly two are
  // selected.
  void SwapEntriesClick();

  // The start and end of a gesture on a slider: a press and its release, or a run of key presses
  // or wheel steps. Notifications outside a gesture are a step each.
  void SliderGestureBegan();
  void SliderGestureEnded();

  // History.
  void Undo1Click();
  void Redo1Click();
  // Moves the sheet to the state of History panel row `row` (0: as opened).
  void HistoryRowClick(std::size_t row);
  // The window saw the sheet change on disk: shows what the file now holds, writing nothing.
  void SheetChangedOutside();
  // A tick of the window's timer while another program holds the sheet's lock: once it is free,
  // the editor catches up with what that program did and makes the slider change it refused.
  void SheetLockPoll();
  // Escape during a press, a drag or a slider's run of keys: the sheet goes back to what it held
  // before the gesture, and no step is made.
  void CancelGesture();
  bool waitingForLock() const { return waitingForLock_; }

  // Slider change notifications with the position read back from the slider.
  void TrackBar1Change(int level);
  void TrackBar2Change(int level);
  void TrackBar3Change(int level);

  // Colour picker, in picker pixels.
  void Image3MouseDown(int x, int y);
  void Image3MouseMove(int x, int y);
  void Image3MouseUp(int x, int y);

  // Mode buttons and sheet commands.
  void Button1Click();   // "Color Edit"
  void Button2Click();   // "Copy Single"
  void Button4Click();   // "Copy Row"
  void Button10Click();  // "Null palette"
  void Converttonewlurvan1Click();
  void Reverttooldlurvan1Click();
  void Oldlurvanportraitmode1Click();

  // Palette files of other tools. `row` chooses the 16 entries of the selected entry's palette row,
  // otherwise it is the whole palette of 256. An import is one step; it keeps every reserved byte
  // and brings each channel onto the sliders' levels. An export writes the stored colours as
  // they are.
  void ImportPaletteClick(bool row);
  void ExportPaletteClick(bool row);
  // The clipboard, from the grid: the selected entry as "#RRGGBB", or its row as 16 such lines.
  void CopyEntryClick();
  void CopyRowClick();
  // Pastes the clipboard's text: one colour into the selected entry, several into its row, as one
  // step. Text that holds no colour changes nothing and says so.
  void PasteClick(const std::string& text);
  // Enter in the exact-value field: the entry takes the colour, on the sliders' levels, as one
  // step. False, changing nothing, when `text` is no "#RRGGBB" colour.
  bool EntryValueEntered(const std::string& text);

  // The variants panel's thumbnails, by sprite palette row k (0-7). A click previews rows k and
  // k + 8 on the sheet exactly as a Color Edit release on an entry of row k does, as one step; a
  // hover marks the two rows in the grid, -1 when the pointer leaves the thumbnails.
  void VariantClick(int k);
  void VariantHover(int k);
  // The eyedropper (Alt+click or right-click on a sheet pixel, in the sheet view or the Zoom
  // panel) with the pixel's palette index: selects the entry (frame, swatch, sliders) and shows
  // its colour as the file holds it, on the sliders' levels or not. It writes nothing: no
  // quantising step, no preview, no copy.
  void SheetPixelPicked(std::uint8_t index);
  // An arrow key on the grid: moves the selection `columns` and `rows` cells, stopping at the
  // grid's edges, and selects the entry there as the eyedropper does.
  void GridArrowPressed(int columns, int rows);
  // Enter on the grid: previews the selected entry's row as a click on its cell in Color Edit
  // mode does, whatever the mode.
  void GridEnterPressed();
  // File > Open recent: opens `path` as the open dialog would had the user chosen it.
  void OpenRecentClick(const std::string& path);

  // Runs `command` as an entry point does: any exception it throws reaches showError. For the
  // window's own commands that work on the editor's buffers (the demo tools).
  // Runs one command, showing its failure in one box. A change refused because another program
  // holds the sheet's lock shows no box: the status bar says so, and `retry`, when given, is
  // made once the lock is free.
  void runCommand(const std::function<void()>& command, std::function<void()> retry = {});
  void sheetBusy(const document::SheetBusy& busy, std::function<void()> retry);

  // State.
  const std::string& startDirectory() const { return startDirectory_; }
  const std::string& currentPath() const { return currentPath_; }
  const sheet::ColorTable& colorTable() const { return colorTable_; }
  std::uint8_t selectedIndex() const { return selection_.current(); }
  std::uint8_t targetIndex() const { return targetIndex_; }
  std::uint8_t highlightedIndex() const { return highlightedIndex_; }
  EditMode mode() const { return mode_; }
  bool startupMode() const { return startupMode_; }
  bool pickerDragging() const { return pickerDragging_; }
  // A press, drag or run of key presses is under way.
  bool gestureOpen() const { return gesture_ != nullptr; }
  bool oldPortraitMode() const { return oldPortraitMode_; }
  SliderLevels sliders() const { return sliders_; }
  const sheet::Selection& selection() const { return selection_.entries(); }

  const document::SheetDocument& document() const { return document_; }
  HistoryView historyView() const;

  // The three working buffers, allocated once with the editor.
  sheet::SheetBuffer& buffer() { return buffer_; }
  sheet::SheetBuffer& newSheetBuffer() { return newSheet_; }

 private:
  // These throw; the entry points above catch.
  // Asks for a sheet, or takes `chosen` without asking, and opens it.
  void OpenRequest(const std::optional<std::string>& chosen = std::nullopt);
  // Opens the chosen `path`, as the open request does after its dialog.
  void openChosen(const std::string& path);
  void Refresh();
  void LoadPaletteColor(std::uint8_t index);
  void CustomPalette(const std::string& stepName);
  void WorldPalette(int x, int y);
  void changepalette(int spriteRow, int portraitRow);
  // Shows `c` in the swatch and moves the sliders to its levels, the way loading an entry and
  // picking a colour both do.
  void takeColour(DisplayColor c);
  void setSliderLevel(Channel channel, int level);
  void sliderChanged(Channel channel, int level);
  // A slider's change notification; refused because another program holds the sheet's lock, it
  // is made again by remakeSliderChange once the lock is free.
  void sliderNotified(Channel channel, int level);
  void remakeSliderChange(Channel channel, int level, std::uint8_t entry);
  void setMode(EditMode mode);
  void beginGesture();
  void endGesture();
  // Reads the sheet again when another program changed it since the editor's last write, and
  // redraws the grid and the sheet view from it.
  void catchUpWithFile();
  // Shows the selected entry as the file holds it in the swatch and on the sliders, without
  // writing (after an undo, or a change made elsewhere).
  void showSelectedEntry();
  void publishHistory();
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
  // Runs `command`, which writes the first of `colours` into `target`, each channel on the
  // sliders' levels, as one step, and shows the result. Returns what the status bar says about it
  // beyond the step itself; `source` begins those sentences ("The file").
  std::vector<std::string> placeColours(std::span<const palettefile::Rgb> colours,
                                        ColourTarget target, const document::SheetCommand& command,
                                        const std::string& source);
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
  // Copies the selection `offset` entries on; the entries that would land outside the palette
  // are left out.
  void copySelectionBy(int offset);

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

  // The content hash of the sheet as the window was last told about it.
  std::uint64_t seenHash_ = 0;
};

}  // namespace editor
