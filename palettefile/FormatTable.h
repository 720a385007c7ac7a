#pragma once

// Every palette and picture format as one entry of one table: what the file dialogs list, what
// `palette-tool export --format` takes, how `readPalette` tells the formats apart and what the
// README's table of palette files says all come from here, so a new format is one more entry.
// Standard library only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "palettefile/PaletteFile.h"

namespace palettefile {

// How a format's first bytes speak for it.
enum class Claim {
  None,
  // Only the file's size fits: an Adobe colour table, which has no signature, is taken when no
  // format claims the bytes by their content.
  BySize,
  // Its signature, borne out by the file's structure where the signature alone is weak. No two
  // formats claim the same bytes so.
  ByContent,
};

struct FormatInfo {
  Format format;
  // As a file dialog lists it: "JASC-PAL", "GIMP palette".
  std::string_view name;
  // The value of `--format` and the name in messages: "jasc". Lower case.
  std::string_view shortName;
  // With its article, as it reads inside a sentence: "a JASC-PAL palette".
  std::string_view title;
  // Lower case, without the dot; a written file gets the first.
  std::span<const std::string_view> extensions;
  // At the two sizes of an Adobe colour table the structure is looked at before the signature:
  // a colour table may begin with any bytes.
  Claim (*detect)(std::span<const std::uint8_t> bytes);
  // Reads a whole file this format claims. Throws std::runtime_error with the reason alone;
  // `readPalette` adds the file's name and the line or byte.
  Palette (*read)(std::span<const std::uint8_t> bytes);
  // Null for the formats only read. Takes 1 to `maxColours` colours; `name` is the palette's
  // name where the format stores one.
  std::vector<std::uint8_t> (*write)(std::span<const Rgb> colours, const std::string& name);
  // The most colours a written file holds; 0 for the formats only read.
  std::size_t maxColours;
  // A text file, which a clipboard may carry.
  bool text;
  // What a file of the format keeps and drops, in a few words.
  std::string_view keeps;
};

// In the order the dialogs and the help list them: the writable ones first, JASC-PAL (the one
// every tool reads) before them all.
std::span<const FormatInfo> formats();
const FormatInfo& formatInfo(Format format);

// The short names, in the table's order; only those of the writable formats when `writableOnly`.
std::vector<std::string> shortNames(bool writableOnly);
// Each extension once, with its dot (".pal"), in the table's order.
std::vector<std::string> extensions(bool writableOnly);
// "a, b or c".
std::string orList(const std::vector<std::string>& items);

}  // namespace palettefile
