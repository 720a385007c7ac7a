#include "sheet/Palette.h"

#include <cstring>

namespace sheet {

DisplayColor entryColor(const SheetBuffer& buffer, std::uint8_t index) {
  const std::uint8_t* entry = buffer.data() + entryOffset(index);
  return joinChannels({entry[2], entry[1], entry[0]});
}

void storeEntryColor(SheetBuffer& buffer, std::uint8_t index, DisplayColor v) {
  const Channels c = splitChannels(v);
  std::uint8_t* entry = buffer.data() + entryOffset(index);
  entry[0] = static_cast<std::uint8_t>(c.blue);
  entry[1] = static_cast<std::uint8_t>(c.green);
  entry[2] = static_cast<std::uint8_t>(c.red);
}

ColorTable readColorTable(const SheetBuffer& buffer) {
  ColorTable table{};
  for (std::size_t i = 0; i < kPaletteEntries; ++i)
    table[i] = entryColor(buffer, static_cast<std::uint8_t>(i));
  return table;
}

namespace {

constexpr char kHexMark = '#';
// Two hex digits a channel, red first.
constexpr std::size_t kHexColourDigits = 6;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<DisplayColor> parseHexColour(std::string_view text) {
  if (!text.empty() && text.front() == kHexMark) text.remove_prefix(1);
  if (text.size() != kHexColourDigits) return std::nullopt;
  int channels[3] = {};
  for (std::size_t i = 0; i < kHexColourDigits; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) return std::nullopt;
    channels[i / 2] = channels[i / 2] * 16 + digit;
  }
  return joinChannels({channels[0], channels[1], channels[2]});
}

void copyEntry(SheetBuffer& buffer, std::uint8_t source, std::uint8_t target) {
  std::memmove(buffer.data() + entryOffset(target), buffer.data() + entryOffset(source),
               kEntrySize);
}

void copyRow(SheetBuffer& buffer, int source, int target) {
  std::memmove(buffer.data() + rowOffset(target), buffer.data() + rowOffset(source), kRowSize);
}

}  // namespace sheet
