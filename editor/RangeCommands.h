#pragma once

// The range tools as sheet commands: each names the step the history shows, declares the bytes
// it may write and changes the buffer through sheet/RangeTools.h. A selection is a
// sheet::Selection (palette indices, ascending, without repeats).

#include <cstdint>
#include <string>
#include <vector>

#include "document/SheetCommands.h"
#include "sheet/RangeTools.h"

namespace editor {

// "Hue shift" by `degrees`, from the colours the gesture began with.
document::SheetCommand hueShift(const sheet::Selection& selection,
                                std::vector<sheet::DisplayColor> original, int degrees);
// "Saturation" and "Lightness" by `amount` (-100..100), likewise.
document::SheetCommand saturation(const sheet::Selection& selection,
                                  std::vector<sheet::DisplayColor> original, int amount);
document::SheetCommand lightness(const sheet::Selection& selection,
                                 std::vector<sheet::DisplayColor> original, int amount);
// "Swap red and blue", "Rotate channels RGB → GBR", ...
document::SheetCommand swapChannels(const sheet::Selection& selection, sheet::ChannelOrder order);
// "Gradient", "Gradient in OKLab".
document::SheetCommand gradient(const sheet::Selection& selection, sheet::GradientSpace space);
// "Reverse".
document::SheetCommand reverse(const sheet::Selection& selection);
// "Sort by lightness", "Sort by hue".
document::SheetCommand sort(const sheet::Selection& selection, sheet::SortKey key);
// "Copy range to 40": the selection's first entry lands on `target`, the others keep their
// distance to it; those that would land past 255 are dropped.
document::SheetCommand copyRange(const sheet::Selection& selection, std::uint8_t target);
// "Swap entries 3 and 5": the two entries exchanged and every pixel of one turned into the other.
document::SheetCommand swapEntries(std::uint8_t a, std::uint8_t b);

// The name of a channel order as the menu and the history show it.
std::string channelOrderName(sheet::ChannelOrder order);

}  // namespace editor
