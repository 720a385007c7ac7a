#include "document/RangeCommands.h"

#include <algorithm>
#include <utility>

namespace document {
namespace {

using sheet::ByteRanges;
using sheet::DisplayColor;
using sheet::Selection;

// The slider tools all take the colours their gesture began with.
using SliderTool = void (*)(sheet::SheetBuffer&, const Selection&, const std::vector<DisplayColor>&,
                            int);

SheetCommand sliderCommand(std::string name, const Selection& selection,
                           std::vector<DisplayColor> original, int value, SliderTool tool) {
  return {std::move(name), sheet::colourToolBytes(selection),
          [selection, original = std::move(original), value, tool](sheet::SheetBuffer& b) {
            tool(b, selection, original, value);
          }};
}

// A gesture of one change begins with the colours the sheet holds as the change runs.
SheetCommand sliderCommand(std::string name, const Selection& selection, int value,
                           SliderTool tool) {
  return {std::move(name), sheet::colourToolBytes(selection),
          [selection, value, tool](sheet::SheetBuffer& b) {
            tool(b, selection, sheet::selectedColours(b, selection), value);
          }};
}

constexpr const char* kHueShift = "Hue shift";
constexpr const char* kSaturation = "Saturation";
constexpr const char* kLightness = "Lightness";

}  // namespace

SheetCommand hueShift(const Selection& selection, std::vector<DisplayColor> original, int degrees) {
  return sliderCommand(kHueShift, selection, std::move(original), degrees, sheet::shiftHue);
}

SheetCommand saturation(const Selection& selection, std::vector<DisplayColor> original,
                        int amount) {
  return sliderCommand(kSaturation, selection, std::move(original), amount,
                       sheet::adjustSaturation);
}

SheetCommand lightness(const Selection& selection, std::vector<DisplayColor> original, int amount) {
  return sliderCommand(kLightness, selection, std::move(original), amount, sheet::adjustLightness);
}

SheetCommand hueShift(const Selection& selection, int degrees) {
  return sliderCommand(kHueShift, selection, degrees, sheet::shiftHue);
}

SheetCommand saturation(const Selection& selection, int amount) {
  return sliderCommand(kSaturation, selection, amount, sheet::adjustSaturation);
}

SheetCommand lightness(const Selection& selection, int amount) {
  return sliderCommand(kLightness, selection, amount, sheet::adjustLightness);
}

std::string channelOrderName(sheet::ChannelOrder order) {
  switch (order) {
    case sheet::ChannelOrder::Rgb:
      break;
    case sheet::ChannelOrder::Rbg:
      return "Swap green and blue";
    case sheet::ChannelOrder::Grb:
      return "Swap red and green";
    case sheet::ChannelOrder::Bgr:
      return "Swap red and blue";
    case sheet::ChannelOrder::Gbr:
      return "Rotate channels RGB \u2192 GBR";
    case sheet::ChannelOrder::Brg:
      return "Rotate channels RGB \u2192 BRG";
  }
  return "Keep channels";
}

SheetCommand swapChannels(const Selection& selection, sheet::ChannelOrder order) {
  return {channelOrderName(order), sheet::colourToolBytes(selection),
          [selection, order](sheet::SheetBuffer& b) { sheet::swapChannels(b, selection, order); }};
}

SheetCommand gradient(const Selection& selection, sheet::GradientSpace space) {
  return {space == sheet::GradientSpace::Rgb ? "Gradient" : "Gradient in OKLab",
          sheet::colourToolBytes(selection),
          [selection, space](sheet::SheetBuffer& b) { sheet::fillGradient(b, selection, space); }};
}

SheetCommand reverse(const Selection& selection) {
  return {"Reverse", sheet::colourToolBytes(selection),
          [selection](sheet::SheetBuffer& b) { sheet::reverseRange(b, selection); }};
}

SheetCommand sort(const Selection& selection, sheet::SortKey key) {
  return {key == sheet::SortKey::Lightness ? "Sort by lightness" : "Sort by hue",
          sheet::colourToolBytes(selection),
          [selection, key](sheet::SheetBuffer& b) { sheet::sortRange(b, selection, key); }};
}

SheetCommand copyRange(const Selection& selection, std::uint8_t target) {
  return {"Copy range to " + std::to_string(target), sheet::copyRangeBytes(selection, target),
          [selection, target](sheet::SheetBuffer& b) { sheet::copyRange(b, selection, target); }};
}

SheetCommand swapEntries(std::uint8_t a, std::uint8_t b) {
  const std::uint8_t low = std::min(a, b);
  const std::uint8_t high = std::max(a, b);
  // Every edit cycle reads the whole sheet, so the declared pixel bytes are all of them, whatever
  // the buffer held when the command was made.
  ByteRanges writes;
  if (low != high) writes = {entryBytes(low), entryBytes(high), pixelBytes()};
  return {
      "Swap entries " + std::to_string(low) + " and " + std::to_string(high), std::move(writes),
      [low, high](sheet::SheetBuffer& buffer) { sheet::swapEntriesAndRemap(buffer, low, high); }};
}

}  // namespace document
