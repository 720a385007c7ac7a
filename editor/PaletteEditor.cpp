#include "editor/PaletteEditor.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "document/RangeCommands.h"
#include "document/SheetCommands.h"
#include "editor/GridGeometry.h"
#include "editor/PixelInfo.h"
#include "sheet/Layout.h"
#include "sheet/PaletteRows.h"
#include "sheet/SheetError.h"

namespace editor {
namespace {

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

// What a refused file's message starts with.
constexpr const char* kOpensOnly = "Only 8-bit BMP sheets of 256 x 488 pixels can be opened: ";

// The end of what the window is told after a command that rewrote the pixels.
constexpr const char* kToUndo = " \u2014 Ctrl+Z to undo";

// 124928 as "124,928".
std::string withThousands(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The previews and Null palette rewrite every pixel of the sheet, which is always whole.
std::string allPixels() { return "all " + withThousands(sheet::kPixelBytes) + " pixels"; }

// "y 456\u2013487": the image rows, from the top as the status bar counts them, of the band
// holding the portrait in one layout.
std::string bandRows(bool oldLayout) {
  const std::size_t begin =
      oldLayout ? sheet::LayoutBand::kOldBandBegin : sheet::LayoutBand::kRegionBegin;
  const std::size_t firstStored = (begin - sheet::kPixelOffset) / sheet::kRowStride;
  return "y " +
         std::to_string(sheet::storedRowOfImageRow(firstStored + sheet::LayoutBand::kRows - 1)) +
         "\u2013" + std::to_string(sheet::storedRowOfImageRow(firstStored));
}

// "Converted to new lurvan: the 32-row portrait band moved to y 456–487, 59,392 pixels rewritten
// — Ctrl+Z to undo".
std::string conversionDone(bool toOld) {
  return std::string(toOld ? "Reverted to old lurvan" : "Converted to new lurvan") + ": the " +
         std::to_string(sheet::LayoutBand::kRows) + "-row portrait band moved to " +
         bandRows(toOld) + ", " +
         withThousands(sheet::LayoutBand::kRegionEnd - sheet::LayoutBand::kRegionBegin) +
         " pixels rewritten" + kToUndo;
}

}  // namespace

namespace {

// The window never waits long for another program's lock on the sheet: that would freeze it. A
// change refused is made again once the lock is free (sheetLockPoll).
constexpr std::chrono::milliseconds kWindowLockWait{100};

document::SheetDocument::Options windowDocumentOptions() {
  document::SheetDocument::Options options;
  options.lockWait = kWindowLockWait;
  return options;
}

}  // namespace

PaletteEditor::PaletteEditor(WindowHost& host)
    : host_(host), document_(documentBuffer_, windowDocumentOptions()) {}

// The window closing ends the gesture under way: what the user did stays, as one step.
PaletteEditor::~PaletteEditor() { endGesture(); }

void PaletteEditor::sheetBusy(const document::SheetBusy& busy, std::function<void()> retry) {
  if (retry) retry_ = std::move(retry);
  if (!waitingForLock_) {
    waitingForLock_ = true;
    host_.watchSheetLock(true);
  }
  host_.showStatus(sheetName() + ": " + busy.reason());
}

std::string PaletteEditor::sheetName() const {
  return std::filesystem::path(currentPath_).filename().string();
}

void PaletteEditor::sheetLockPoll() {
  if (!waitingForLock_ || document_.lockedElsewhere()) return;
  waitingForLock_ = false;
  host_.watchSheetLock(false);
  std::function<void()> retry = std::exchange(retry_, {});
  runCommand([&] {
    // What the other program did comes first: the change refused follows it.
    catchUpWithFile();
    if (retry) retry();
    if (currentPath_.empty()) return;
    redrawFromFile();
    showSelectedEntry();
    host_.showStatus(sheetName() + " is free again");
  });
}

void PaletteEditor::runCommand(const std::function<void()>& command, std::function<void()> retry) {
  std::string error;
  // A newer change of the same kind takes the place of the one waiting.
  if (retry) retry_ = {};
  try {
    command();
  } catch (const document::SheetBusy& busy) {
    sheetBusy(busy, std::move(retry));
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "The command failed for an unknown reason.";
  }
  // A gesture whose first write failed fails the same way at every move that follows: it says so
  // once.
  if (!error.empty() && !(gesture_ && gestureFailed_)) {
    if (gesture_) gestureFailed_ = true;
    host_.showError(error);
  }
  publishHistory();
}

// The window and the sheet it opens --------------------------------------------------------------

void PaletteEditor::windowCreated() {
  runCommand([&] {
    // Never throws: started inside a deleted folder, the editor takes the nearest existing one.
    startDirectory_ = startFolder();
    mode_ = EditMode::None;
    selection_.select(0);
    highlightedIndex_ = 0;
  });
}

void PaletteEditor::windowActivated() {
  startupMode_ = true;
  runCommand([&] { askAndOpen(); });
  startupMode_ = false;
}

void PaletteEditor::openAtStart(const std::string& path) {
  startupMode_ = true;
  bool opened = false;
  runCommand([&] {
    dialogFolder_.chose(path);
    openChosen(path);
    opened = true;
  });
  if (!opened) runCommand([&] { askAndOpen(); });
  startupMode_ = false;
}

void PaletteEditor::windowShown() {
  runCommand([&] {
    if (!currentPath_.empty()) redrawFromFile();
  });
}

void PaletteEditor::openSheet() {
  runCommand([&] { askAndOpen(); });
}

void PaletteEditor::exit() {
  runCommand([&] { host_.closeWindow(); });
}

// Palette grid -----------------------------------------------------------------------------------

void PaletteEditor::pressEntry(std::uint8_t index, Modifiers keys) {
  if (keys.shift || keys.control || keys.alt) {
    // Its release changes nothing unless the press grabs the selection.
    gridPress_ = GridPress::Selecting;
    runCommand([&] {
      if (keys.alt) {
        if (selection_.contains(index)) {
          gridPress_ = GridPress::Grabbing;
          grabbedEntry_ = index;
        }
      } else if (keys.shift) {
        extendSelectionTo(index);
      } else {
        toggleSelected(index);
      }
    });
    return;
  }
  gridPress_ = GridPress::Plain;
  beginGesture();
  runCommand([&] {
    selectEntry(index);
    // The colour loaded is the file's as it is now, not a picture drawn before another program
    // changed it.
    catchUpWithFile();
    loadEntryColour(selection_.current());
  });
}

void PaletteEditor::pressOffTheGrid() {
  gridPress_ = GridPress::Selecting;
  runCommand([] {});
}

void PaletteEditor::releaseOnEntry(std::uint8_t index) { releaseGrid(index); }

void PaletteEditor::releaseOffTheGrid() { releaseGrid(std::nullopt); }

void PaletteEditor::releaseGrid(std::optional<std::uint8_t> index) {
  if (gridPress_ != GridPress::Plain) {
    const GridPress press = std::exchange(gridPress_, GridPress::Plain);
    runCommand([&] {
      if (press == GridPress::Grabbing && index) copySelectionBy(*index - grabbedEntry_);
    });
    return;
  }
  std::string done;
  runCommand([&] {
    // A release past the grid's cells (after dragging off it) does nothing.
    if (!index) return;
    sheetPath();
    if (mode_ == EditMode::Row) {
      targetIndex_ = static_cast<std::uint8_t>(sheet::paletteRowOf(*index));
      const document::SheetCommand copy =
          document::copyRow(sheet::paletteRowOf(selection_.current()), targetIndex_);
      document_.nameGesture(copy.name);
      document::apply(document_, copy);
      previewRows(targetIndex_ & 7, (targetIndex_ & 7) + 8);
    } else {
      targetIndex_ = *index;
      if (mode_ == EditMode::Single) {
        const document::SheetCommand copy = document::copyEntry(selection_.current(), targetIndex_);
        document_.nameGesture(copy.name);
        document::apply(document_, copy);
      }
      const int k = sheet::paletteRowOf(targetIndex_) & 7;
      const std::string previewed = previewRows(k, k + 8);
      // A copy mode's release writes what the user asked it to; a Color Edit click rewriting the
      // whole sheet is worth saying.
      if (mode_ == EditMode::None) done = previewed;
    }
    // The preview's own refresh shows the copy too: one refresh for the release.
  });
  if (endGesture() && !done.empty()) host_.showDone(done);
}

void PaletteEditor::beginSliderDrag() {
  beginGesture();
  publishHistory();
}

void PaletteEditor::endSliderDrag() { endGesture(); }

// History ----------------------------------------------------------------------------------------

void PaletteEditor::undo() {
  runCommand([&] {
    endGesture();
    sheetPath();
    if (!undoGroupStep()) document_.undo();
    redrawFromFile();
    showSelectedEntry();
  });
}

void PaletteEditor::redo() {
  runCommand([&] {
    endGesture();
    sheetPath();
    const std::size_t step = document_.history().redoable();
    if (groupStep(step))
      throw std::runtime_error("Cannot redo " + std::string(document_.history().name(step)) +
                               ": apply the rows to the sheets again");
    document_.redo();
    redrawFromFile();
    showSelectedEntry();
  });
}

void PaletteEditor::moveToHistoryRow(std::size_t row) {
  runCommand([&] {
    endGesture();
    sheetPath();
    // A refused step leaves the sheet where the steps before it brought it: show that too.
    struct Show {
      PaletteEditor& editor;
      ~Show() {
        try {
          editor.redrawFromFile();
          editor.showSelectedEntry();
        } catch (...) {
        }
      }
    } show{*this};
    const document::History& history = document_.history();
    row = std::min(row, history.size());
    const std::size_t from = std::min(row, history.position());
    const std::size_t to = std::max(row, history.position());
    bool crossesGroup = false;
    for (std::size_t step = from; step < to; ++step) crossesGroup = crossesGroup || groupStep(step);
    if (!crossesGroup) {
      document_.moveTo(row);
      return;
    }
    // A group's step on the way is undone in its sheets as Undo undoes it, one step at a time.
    while (history.position() > row && history.undoable() < history.size() &&
           history.undoable() >= row)
      if (!undoGroupStep()) document_.undo();
    while (history.position() < row) {
      if (groupStep(history.redoable()))
        throw std::runtime_error("Cannot redo " + std::string(history.name(history.redoable())) +
                                 ": apply the rows to the sheets again");
      document_.redo();
    }
    if (history.position() != row) document_.moveTo(row);
  });
}

void PaletteEditor::sheetChangedOutside() {
  // The editor's own writes reach the window's watcher too; they leave the hash the editor knows
  // and change nothing here. A sheet that cannot be read now (replaced by something else, or
  // half written by a program that does not lock) is not worth a box the user did not ask for:
  // the next command that needs it says what is wrong.
  if (currentPath_.empty() || gesture_) return;
  try {
    if (document_.noticeOutsideChange()) {
      sawSheet();
      redrawFromFile();
      showSelectedEntry();
    }
  } catch (const document::SheetBusy& busy) {
    // The other program is still at it: its steps are read once it lets go.
    sheetBusy(busy, {});
  } catch (const std::exception&) {
  }
  publishHistory();
}

// Sliders and picker -----------------------------------------------------------------------------

void PaletteEditor::setChannel(Channel channel, int level) {
  runCommand([&] { sliderChanged(channel, level); },
             [this, channel, level, entry = selection_.current()] {
               remakeSliderChange(channel, level, entry);
             });
}

void PaletteEditor::remakeSliderChange(Channel channel, int level, std::uint8_t entry) {
  // The change was made for the entry the sliders showed then; it is not made on another one.
  if (entry != selection_.current()) return;
  // The refused change moved the slider already, but the program that held the lock may have
  // changed the entry since: the change goes over the colour the file holds now, and its step is
  // named from it.
  sliders_ = sheet::levelsOf(sheet::entryColor(buffer_, entry));
  sliderChanged(channel, level);
}

void PaletteEditor::pickerPress(int x, int y) {
  beginGesture();
  runCommand([&] {
    pickerDragging_ = true;
    pickColourAt(x, y);
  });
}

void PaletteEditor::pickerDrag(int x, int y) {
  runCommand([&] {
    if (pickerDragging_) pickColourAt(x, y);
  });
}

void PaletteEditor::pickerRelease(int x, int y) {
  runCommand([&] {
    if (!pickerDragging_) return;
    // The release ends the drag even when its last write fails; otherwise later moves without a
    // press would go on writing.
    struct EndDrag {
      bool& dragging;
      ~EndDrag() { dragging = false; }
    } endDrag{pickerDragging_};
    pickColourAt(x, y);
  });
  endGesture();
}

// Modes and sheet commands -----------------------------------------------------------------------

void PaletteEditor::chooseMode(EditMode mode) {
  runCommand([&] {
    mode_ = mode;
    host_.showMode(mode);
  });
}

void PaletteEditor::nullPalette() {
  runCommand([&] {
    if (document::apply(document_, document::nullPalette(oldPortraitMode_)))
      host_.showDone("Null palette: palette row 0 written to " + allPixels() + kToUndo);
    redrawFromFile();
  });
}

void PaletteEditor::convertToNewLayout() {
  runCommand([&] {
    if (document::apply(document_, document::convertToNewLayout(scratch_)))
      host_.showDone(conversionDone(false));
    // The palette is unchanged, so only the picture needs reloading.
    host_.loadSheetPicture(currentPath_);
  });
}

void PaletteEditor::revertToOldLayout() {
  runCommand([&] {
    if (document::apply(document_, document::revertToOldLayout(scratch_)))
      host_.showDone(conversionDone(true));
    host_.loadSheetPicture(currentPath_);
  });
}

void PaletteEditor::toggleOldPortraitLayout() { oldPortraitMode_ = !oldPortraitMode_; }

// Operations behind the entry points; these throw ------------------------------------------------

void PaletteEditor::askAndOpen(const std::optional<std::string>& chosen) {
  const std::optional<std::string> path =
      chosen ? chosen : host_.askOpenFile(dialogFolder_.next(startDirectory_));
  if (path) dialogFolder_.chose(*path);
  if (!path) {
    if (startupMode_) host_.closeWindow();
    return;
  }
  openChosen(*path);
}

void PaletteEditor::openChosen(const std::string& path) {
  // Refuse a file that is not a sheet before anything changes: the editor addresses the sheet at
  // fixed offsets, which would corrupt any other file.
  try {
    sheet::SheetFile::checkSheetFile(path);
  } catch (const sheet::NotASheetError& e) {
    const std::string refusal = kOpensOnly + e.reason() + " (" + e.path() + ")";
    if (!canMakeSheetFrom(path)) throw std::runtime_error(refusal);
    const PictureOffer offer = host_.offerSheetFromPicture(refusal, path);
    if (!offer.shown) throw std::runtime_error(refusal);
    if (offer.make) makeSheet(path, offer.make->path, offer.make->replace);
    return;
  }
  // A gesture on the sheet open so far ends with it.
  endGesture();
  host_.loadSheetPicture(path);
  try {
    document_.open(path);
  } catch (const document::SheetBusy& busy) {
    // Nothing was opened: the sheet open so far stays in the view, and a box, not a passing
    // note, says why.
    if (!currentPath_.empty()) host_.loadSheetPicture(currentPath_);
    throw std::runtime_error(busy.what());
  }
  sawSheet();
  currentPath_ = path;
  host_.sheetOpened(currentPath_);
  redrawFromFile();
  // Opening writes nothing: entry 0 is shown as it is, on the sliders' levels or not.
  chooseEntry(0);
}

void PaletteEditor::chooseEntry(std::uint8_t index) {
  selectEntry(index);
  showSelectedEntry();
  host_.drawHighlight(highlightedIndex_, index);
  highlightedIndex_ = index;
}

void PaletteEditor::redrawFromFile() {
  file_.readHeader(sheetPath());
  colorTable_ = sheet::readColorTable(buffer_);
  host_.drawGrid(colorTable_);
  host_.loadSheetPicture(currentPath_);
}

void PaletteEditor::loadEntryColour(std::uint8_t index) {
  // The grid shows what the table holds after a redraw, and white before the first one.
  const DisplayColor c =
      host_.readGridPixel(cellLeft(index) + kCellCentre, cellTop(index) + kCellCentre);
  loadingEntry_ = true;
  struct Done {
    bool& loading;
    ~Done() { loading = false; }
  } done{loadingEntry_};
  takeColour(c);
  host_.drawHighlight(highlightedIndex_, selection_.current());
  highlightedIndex_ = selection_.current();
}

void PaletteEditor::takeColour(DisplayColor c) {
  host_.drawSwatch(sheet::quantised(c));
  host_.showEntryValue(sheet::quantised(c));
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
  const SliderLevels before = sliders_;
  levelOf(sliders_, channel) = level;
  host_.showLevelText(channel, std::to_string(level));
  if (gesture_ && !loadingEntry_ && !pickerDragging_) sliderGesture_ = true;
  writeSliderColour(loadingEntry_ ? document::quantiseEntryName(selection_.current())
                    : pickerDragging_
                        ? document::entryColourName(selection_.current())
                        : document::sliderStepName(before, sliders_, selection_.current()));
}

void PaletteEditor::writeSliderColour(const std::string& stepName) {
  const DisplayColor v = sheet::sliderColor(sliders_);
  host_.drawSwatch(v);
  host_.showEntryValue(v);
  document::apply(document_, document::setEntryColour(selection_.current(), v, stepName));
  redrawFromFile();
}

void PaletteEditor::pickColourAt(int x, int y) {
  const DisplayColor c = host_.readPickerPixel(x, y);
  takeColour(c);
}

std::string PaletteEditor::previewRows(int spriteRow, int portraitRow) {
  const document::SheetCommand preview =
      document::previewRows(spriteRow, portraitRow, oldPortraitMode_);
  const bool changed = document::apply(document_, preview);
  redrawFromFile();
  if (!changed) return {};
  return preview.name + " written to " + allPixels() + kToUndo;
}

void PaletteEditor::beginGesture() {
  if (gesture_) return;
  gestureFailed_ = false;
  sliderGesture_ = false;
  sliderTool_.reset();
  gestureStartLevels_ = sliders_;
  gestureEntry_ = selection_.current();
  gesture_ = std::make_unique<document::Gesture>(document_);
}

bool PaletteEditor::endGesture() {
  if (!gesture_) return false;
  // The step is named when it ends: a drag of one slider from 12 to 13 and back to 13 again is
  // "Green 12 → 13", however many notifications it took.
  if (sliderGesture_ && gestureEntry_ == selection_.current())
    gesture_->name(document::sliderStepName(gestureStartLevels_, sliders_, selection_.current()));
  const bool failed = gestureFailed_;
  const std::unique_ptr<document::Gesture> gesture = std::move(gesture_);
  // Its step stands, even when the flush below fails.
  if (sliderTool_) lastTool_ = *std::exchange(sliderTool_, std::nullopt);
  bool committed = !failed;
  try {
    gesture->commit();
  } catch (const std::exception& e) {
    if (!failed) host_.showError(e.what());
    committed = false;
  }
  publishHistory();
  return committed;
}

void PaletteEditor::cancelGesture() {
  if (!gesture_) return;
  // What is left of the press, the drag or the release does nothing.
  if (gridPress_ == GridPress::Plain) gridPress_ = GridPress::Cancelled;
  pickerDragging_ = false;
  const std::unique_ptr<document::Gesture> gesture = std::move(gesture_);
  runCommand([&] {
    gesture->cancel();
    dropRangeGesture();
    if (currentPath_.empty()) return;
    sawSheet();
    redrawFromFile();
    showSelectedEntry();
  });
}

void PaletteEditor::catchUpWithFile() {
  if (currentPath_.empty()) return;
  if (document_.noticeOutsideChange()) {
    sawSheet();
    redrawFromFile();
  }
}

void PaletteEditor::showSelectedEntry() {
  const DisplayColor c = sheet::entryColor(buffer_, selection_.current());
  host_.drawSwatch(sheet::quantised(c));
  host_.showEntryValue(c);
  sliders_ = sheet::levelsOf(c);
  for (Channel channel : {Channel::Red, Channel::Green, Channel::Blue}) {
    host_.showSliderLevel(channel, levelOf(sliders_, channel));
    host_.showLevelText(channel, std::to_string(levelOf(sliders_, channel)));
  }
}

HistoryView PaletteEditor::historyView() const {
  HistoryView view;
  if (!document_.isOpen()) return view;
  view.rows = document_.rows();
  view.current = document_.history().position();
  view.outside.assign(view.rows.size(), false);
  for (std::size_t i = 0; i < document_.history().size(); ++i)
    view.outside[i + 1] = document_.history().kind(i) == document::StepKind::Outside;
  view.notes = document_.rowNotes();
  view.canUndo = document_.canUndo();
  view.canRedo = document_.canRedo();
  view.undoText = document_.undoText();
  view.redoText = document_.redoText();
  view.note = document_.journalProblem();
  return view;
}

void PaletteEditor::publishHistory() {
  noticeWrites();
  if (shownHistory_ && shownRevision_ == document_.revision()) return;
  shownRevision_ = document_.revision();
  HistoryView view = historyView();
  if (shownHistory_ && *shownHistory_ == view) return;
  host_.showHistory(view);
  shownHistory_ = std::move(view);
}

const std::string& PaletteEditor::sheetPath() const {
  if (currentPath_.empty()) throw std::runtime_error("No sheet is open");
  return currentPath_;
}

// Selection and range tools ---------------------------------------------------------------------

void PaletteEditor::toggleEntry(std::uint8_t index) {
  runCommand([&] { toggleSelected(index); });
}

void PaletteEditor::selectOneEntry() {
  runCommand([&] { selectEntry(selection_.current()); });
}

void PaletteEditor::selectRow() {
  runCommand([&] {
    const int first =
        sheet::paletteRowOf(selection_.current()) * static_cast<int>(sheet::kEntriesPerRow);
    sheet::Selection row;
    for (std::size_t k = 0; k < sheet::kEntriesPerRow; ++k)
      row.push_back(static_cast<std::uint8_t>(first + static_cast<int>(k)));
    setSelection(std::move(row));
  });
}

void PaletteEditor::beginRangeDrag(RangeSlider slider) {
  beginGesture();
  runCommand([&] { beginRangeGesture(slider); });
}

void PaletteEditor::setRangeLevel(RangeSlider slider, int value) {
  runCommand([&] { rangeSliderChanged(slider, value); });
}

void PaletteEditor::endRangeDrag(RangeSlider slider) {
  endGesture();
  runCommand([&] {
    rangeGesture_.reset();
    host_.showRangeLevel(slider, 0);
  });
}

void PaletteEditor::swapChannels(sheet::ChannelOrder order) {
  runRangeTool({document::channelOrderName(order), [order](const sheet::Selection& selection) {
                  return document::swapChannels(selection, order);
                }});
}

void PaletteEditor::gradient(sheet::GradientSpace space) {
  runRangeTool({document::gradientName(space), [space](const sheet::Selection& selection) {
                  return document::gradient(selection, space);
                }});
}

void PaletteEditor::reverseRange() {
  runRangeTool({document::reverseName(),
                [](const sheet::Selection& selection) { return document::reverse(selection); }});
}

void PaletteEditor::sortRange(sheet::SortKey key) {
  runRangeTool({document::sortName(key), [key](const sheet::Selection& selection) {
                  return document::sort(selection, key);
                }});
}

void PaletteEditor::runRangeTool(RepeatableTool tool) {
  runCommand([&] {
    applyRangeTool(tool.command(selection_.entries()));
    // A tool that had no entries to work on was not used.
    if (!selection_.entries().empty()) lastTool_ = std::move(tool);
  });
}

std::optional<PaletteEditor::RepeatableTool> PaletteEditor::sliderTool(RangeSlider slider,
                                                                       int value) {
  if (value == 0) return std::nullopt;
  switch (slider) {
    case RangeSlider::Hue:
      return RepeatableTool{document::hueShiftName(value), [value](const sheet::Selection& s) {
                              return document::hueShift(s, value);
                            }};
    case RangeSlider::Saturation:
      return RepeatableTool{document::saturationName(value), [value](const sheet::Selection& s) {
                              return document::saturation(s, value);
                            }};
    case RangeSlider::Lightness:
      break;
  }
  return RepeatableTool{document::lightnessName(value), [value](const sheet::Selection& s) {
                          return document::lightness(s, value);
                        }};
}

void PaletteEditor::repeatLastTool() {
  runCommand([&] {
    if (lastTool_) applyRangeTool(lastTool_->command(selection_.entries()));
  });
}

const std::string& PaletteEditor::lastToolName() const {
  static const std::string kNone;
  return lastTool_ ? lastTool_->name : kNone;
}

int PaletteEditor::selectedRow() const { return sheet::paletteRowOf(selection_.current()); }

const char* PaletteEditor::layoutName() const { return editor::layoutName(oldPortraitMode_); }

void PaletteEditor::copyRangeTo() {
  runCommand([&] {
    sheetPath();
    if (selection_.entries().empty()) return;
    // The next row's place is the usual target: a ramp copied to become another team's colour.
    const int front = selection_.entries().front();
    const int below = front + static_cast<int>(sheet::kEntriesPerRow);
    const int suggested = below < static_cast<int>(sheet::kPaletteEntries) ? below : front;
    const std::optional<int> target =
        host_.askEntryIndex("Copy the selected entries to the entries from index:", suggested);
    if (!target) return;
    if (*target < 0 || *target >= static_cast<int>(sheet::kPaletteEntries))
      throw std::invalid_argument("Cannot copy the range to entry " + std::to_string(*target) +
                                  ": the palette's entries are 0 to 255.");
    copySelectionBy(*target - front);
  });
}

void PaletteEditor::swapSelectedEntries() {
  runCommand([&] {
    sheetPath();
    if (selection_.entries().size() != 2)
      throw std::invalid_argument("Swapping entries needs exactly two selected entries, not " +
                                  std::to_string(selection_.entries().size()) + ".");
    applyRangeTool(document::swapEntries(selection_.entries()[0], selection_.entries()[1]));
  });
}

void PaletteEditor::changeSelection(const std::function<void(document::Selection&)>& change) {
  const sheet::Selection before = selection_.entries();
  change(selection_);
  if (before == selection_.entries()) return;
  dropRangeGesture();
  std::vector<bool> selected(sheet::kPaletteEntries, false);
  for (std::uint8_t index : selection_.entries()) selected[index] = true;
  host_.drawSelection(selected);
}

void PaletteEditor::selectEntry(std::uint8_t index) {
  changeSelection([&](document::Selection& s) { s.select(index); });
}

void PaletteEditor::setSelection(sheet::Selection selection) {
  changeSelection([&](document::Selection& s) { s.setEntries(std::move(selection)); });
}

void PaletteEditor::extendSelectionTo(std::uint8_t index) {
  changeSelection([&](document::Selection& s) { s.extendTo(index); });
}

void PaletteEditor::toggleSelected(std::uint8_t index) {
  changeSelection([&](document::Selection& s) { s.toggle(index); });
}

void PaletteEditor::beginRangeGesture(RangeSlider slider) {
  dropRangeGesture();
  sheetPath();
  // The colours to start from are the file's as it is now.
  catchUpWithFile();
  rangeGesture_ = RangeGesture{slider, selection_.entries(),
                               sheet::selectedColours(buffer_, selection_.entries())};
}

void PaletteEditor::dropRangeGesture() {
  if (!rangeGesture_) return;
  const RangeSlider slider = rangeGesture_->slider;
  rangeGesture_.reset();
  host_.showRangeLevel(slider, 0);
}

void PaletteEditor::rangeSliderChanged(RangeSlider slider, int value) {
  // Colours taken for another slider, or by a gesture that has ended since, are not this one's.
  if (rangeGesture_ && (rangeGesture_->slider != slider || !gesture_)) dropRangeGesture();
  const bool ownGesture = gesture_ == nullptr;
  if (ownGesture) beginGesture();
  struct End {
    PaletteEditor& editor;
    bool own;
    ~End() {
      if (!own) return;
      try {
        editor.endGesture();
        editor.dropRangeGesture();
      } catch (...) {
      }
    }
  } end{*this, ownGesture};

  value = std::clamp(value, -rangeLimit(slider), rangeLimit(slider));
  host_.showRangeLevel(slider, value);
  if (!rangeGesture_) beginRangeGesture(slider);
  const RangeGesture& gesture = *rangeGesture_;
  if (gesture.selection.empty()) return;
  const DisplayColor shown = sheet::entryColor(buffer_, selection_.current());
  switch (slider) {
    case RangeSlider::Hue:
      document::apply(document_, document::hueShift(gesture.selection, gesture.original, value));
      break;
    case RangeSlider::Saturation:
      document::apply(document_, document::saturation(gesture.selection, gesture.original, value));
      break;
    case RangeSlider::Lightness:
      document::apply(document_, document::lightness(gesture.selection, gesture.original, value));
      break;
  }
  // The gesture's step now holds this amount, and so does the tool to repeat once it ends.
  sliderTool_ = sliderTool(slider, value);
  redrawFromFile();
  // Most steps of a drag leave many entries on the levels they had; the selected one is shown
  // again only when it changed.
  if (sheet::entryColor(buffer_, selection_.current()) != shown) showSelectedEntry();
}

void PaletteEditor::applyRangeTool(const document::SheetCommand& command) {
  sheetPath();
  dropRangeGesture();
  // A tool is a step of its own, even in the middle of a run of key presses on a slider.
  endGesture();
  if (command.writes.empty()) return;
  document::apply(document_, command);
  redrawFromFile();
  showSelectedEntry();
}

void PaletteEditor::copySelectionBy(int offset) {
  sheetPath();
  sheet::Selection moved;
  for (std::uint8_t index : selection_.entries()) {
    const int to = index + offset;
    if (to >= 0 && to < static_cast<int>(sheet::kPaletteEntries)) moved.push_back(index);
  }
  if (moved.empty() || offset == 0) return;
  applyRangeTool(document::copyRange(moved, static_cast<std::uint8_t>(moved.front() + offset)));
}

}  // namespace editor
