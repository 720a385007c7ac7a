#include "editor/PaletteExchange.h"

#include <cstdio>
#include <span>
#include <stdexcept>

#include "palettefile/FormatTable.h"

namespace editor {
namespace {

// The 15-bit value: five bits a level, red lowest.
constexpr int kGreenShift = 5;
constexpr int kBlueShift = 10;

constexpr const char* kNoColour = "Cannot paste: the clipboard holds no colour";

std::string_view trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Text a person copies: the palette files that are text. The binary ones can begin with any
// bytes, so text that happens to be 768 bytes long would otherwise read as an Adobe colour table.
bool isTextFormat(palettefile::Format format) { return palettefile::formatInfo(format).text; }

}  // namespace

std::string colourText(DisplayColor color) {
  const sheet::Channels c = sheet::splitChannels(color);
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

std::uint16_t bgr555(DisplayColor color) {
  const sheet::SliderLevels levels = sheet::levelsOf(color);
  return static_cast<std::uint16_t>(levels.blue << kBlueShift | levels.green << kGreenShift |
                                    levels.red);
}

std::string bgr555Text(DisplayColor color) {
  char text[16];
  std::snprintf(text, sizeof text, "BGR555 %04X", static_cast<unsigned>(bgr555(color)));
  return text;
}

std::optional<DisplayColor> parseColourText(std::string_view text) {
  return sheet::parseHexColour(trimmed(text));
}

std::vector<palettefile::Rgb> coloursFromText(const std::string& text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  const std::optional<palettefile::Format> format = palettefile::detectFormat(bytes);
  if (!format || !isTextFormat(*format)) throw std::runtime_error(kNoColour);
  try {
    return palettefile::readPalette(bytes, "clipboard").colours;
  } catch (const palettefile::PaletteFileError& e) {
    const std::string where = e.line() > 0 ? "line " + std::to_string(e.line()) + " " : "";
    throw std::runtime_error("Cannot paste: " + where + "of the clipboard: " + e.reason());
  }
}

palettefile::Rgb rgbOf(DisplayColor color) {
  const sheet::Channels c = sheet::splitChannels(color);
  return {static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
          static_cast<std::uint8_t>(c.blue)};
}

DisplayColor displayOf(palettefile::Rgb colour) {
  return sheet::joinChannels({colour.red, colour.green, colour.blue});
}

}  // namespace editor
