// Line splitting and the small parsers the text formats share.

#include <algorithm>
#include <charconv>
#include <limits>

#include "palettefile/Formats.h"

namespace palettefile::detail {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
// Long enough to recognise a line, short enough for a message box.
constexpr std::size_t kQuotedLimit = 40;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the well-formed multi-byte UTF-8 sequence `text` starts with, else 0. Overlong
// forms are not told apart: the result only decides how a message shows the bytes.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead >= 0xF0 && lead < 0xF5   ? 4
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                                                           : 0;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if (!isUtf8Continuation(text[k])) return 0;
  return length;
}

}  // namespace

LineReader::LineReader(Bytes bytes)
    : rest_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {
  if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
}

std::optional<TextLine> LineReader::next() {
  while (!rest_.empty()) {
    const std::size_t end = rest_.find_first_of("\r\n");
    const std::string_view line = rest_.substr(0, end);
    std::size_t consumed = line.size();
    if (end != std::string_view::npos) {
      consumed += (rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n') ? 2 : 1;
    }
    rest_.remove_prefix(consumed);
    ++number_;
    const std::string_view text = trimmed(line);
    if (!text.empty()) return TextLine{number_, text};
  }
  return std::nullopt;
}

bool looksLikeText(Bytes bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
    return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
  });
}

std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t at = text.find_first_not_of(kBlanks);
  while (at != std::string_view::npos) {
    const std::size_t end = text.find_first_of(kBlanks, at);
    fields.push_back(text.substr(at, end - at));
    at = text.find_first_not_of(kBlanks, end);
  }
  return fields;
}

std::optional<std::size_t> parseCount(std::string_view text, std::size_t limit) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > limit)
    return std::nullopt;
  return value;
}

std::optional<std::uint8_t> parseChannel(std::string_view text) {
  const auto value = parseCount(text, std::numeric_limits<std::uint8_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

std::optional<Rgb> decimalRgb(std::span<const std::string_view> fields) {
  if (fields.size() < 3) return std::nullopt;
  const auto red = parseChannel(fields[0]);
  const auto green = parseChannel(fields[1]);
  const auto blue = parseChannel(fields[2]);
  if (!red || !green || !blue) return std::nullopt;
  return Rgb{*red, *green, *blue};
}

bool isHex(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return false;
  for (const char c : text)
    if (hexValue(c) < 0) return false;
  return true;
}

Rgb hexRgb(std::string_view sixDigits) {
  const auto byteAt = [&](std::size_t i) {
    return static_cast<std::uint8_t>(hexValue(sixDigits[i]) << 4 | hexValue(sixDigits[i + 1]));
  };
  return {byteAt(0), byteAt(2), byteAt(4)};
}

void appendHex(std::string& out, std::uint8_t value, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  out += digits[value >> 4];
  out += digits[value & 15];
}

std::string quoted(std::string_view text) {
  bool cut = false;
  if (text.size() > kQuotedLimit) {
    std::size_t end = kQuotedLimit;
    while (end > 0 && isUtf8Continuation(text[end])) --end;
    text = text.substr(0, end);
    cut = true;
  }
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Colour names may be UTF-8 and show as they are; any other byte outside ASCII is escaped so
    // the message stays valid text.
    const std::size_t sequence = utf8SequenceLength(text.substr(i));
    if (sequence > 1) {
      out.append(text.substr(i, sequence));
      i += sequence;
      continue;
    }
    if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      appendHex(out, byte, true);
    } else {
      if (byte == '"' || byte == '\\') out += '\\';
      out += static_cast<char>(byte);
    }
    ++i;
  }
  return out + (cut ? "...\"" : "\"");
}

std::string colourCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " colour" : " colours");
}

Output bytesOf(const std::string& text) { return Output(text.begin(), text.end()); }

}  // namespace palettefile::detail
