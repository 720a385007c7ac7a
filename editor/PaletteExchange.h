#pragma once

// Colours as text and as other tools hold them: the "#RRGGBB" of the clipboard and the exact-value
// field, the 15-bit value of 16-colour console palettes, and the palettefile colours of imports
// and exports. No window system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palettefile/PaletteFile.h"
#include "sheet/Palette.h"

namespace editor {

using sheet::DisplayColor;

// "#F8C800": red, green, blue, two upper-case hex digits each.
std::string colourText(DisplayColor color);

// Blue level << 10 | green level << 5 | red level, the levels being the sliders' 0..31.
std::uint16_t bgr555(DisplayColor color);
// "BGR555 7FFF".
std::string bgr555Text(DisplayColor color);

// Six hex digits in either case, with or without a leading '#', spaces and tabs around them
// allowed; nothing for any other text.
std::optional<DisplayColor> parseColourText(std::string_view text);

// The colours of clipboard text: one "#RRGGBB" line, a list of them, or the text of a palette
// file (JASC-PAL, GIMP, Paint.NET) copied from an editor. Throws std::runtime_error, "Cannot paste:
// the clipboard holds no colour" when the text begins like none of these, or with the line that is
// not a colour.
std::vector<palettefile::Rgb> coloursFromText(const std::string& text);

palettefile::Rgb rgbOf(DisplayColor color);
DisplayColor displayOf(palettefile::Rgb colour);

}  // namespace editor
