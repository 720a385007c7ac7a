// Format names, detection by the first bytes, and the dispatch to each format's reader and writer,
// all through the table of formats.

#include "palettefile/PaletteFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "palettefile/FormatTable.h"
#include "palettefile/Formats.h"

namespace palettefile {
namespace {

using namespace detail;

// The one place the messages count bytes that show what a file begins with.
constexpr std::size_t kShownBytes = 8;

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

[[noreturn]] void refuseUnknown(Bytes bytes) {
  if (looksLikeText(bytes)) {
    LineReader lines(bytes);
    const auto first = lines.next();
    if (!first) throw FormatProblem::anywhere("the file holds nothing but blank lines");
    throw FormatProblem::atLine(first->number,
                                "no palette format begins with " + quoted(first->text));
  }
  std::string shown;
  for (const std::uint8_t b : bytes.first(std::min(bytes.size(), kShownBytes))) {
    if (!shown.empty()) shown += ' ';
    appendHex(shown, b, true);
  }
  throw FormatProblem::atByte(0, "no palette format begins with the bytes " + shown + ", and at " +
                                     std::to_string(bytes.size()) +
                                     " bytes it is no Adobe colour table, which has 768 or 772");
}

}  // namespace

// The short names are literals, so the view ends where the string does.
const char* formatName(Format format) { return formatInfo(format).shortName.data(); }

std::optional<Format> formatFromName(std::string_view name) {
  const std::string lower = lowerCase(name);
  for (const FormatInfo& info : formats())
    if (lower == info.shortName) return info.format;
  return std::nullopt;
}

std::optional<Format> formatFromExtension(const std::string& path) {
  const std::string extension = lowerCase(std::filesystem::path(path).extension().string());
  if (extension.empty()) return std::nullopt;
  for (const FormatInfo& info : formats())
    for (const std::string_view own : info.extensions)
      if (extension.substr(1) == own) return info.format;
  return std::nullopt;
}

bool writable(Format format) { return formatInfo(format).write != nullptr; }

namespace {

std::string errorText(PaletteFileError::Operation operation, const std::string& path,
                      const std::string& reason, int line, std::int64_t offset) {
  const bool import = operation == PaletteFileError::Operation::Import;
  std::string shown = path;
  if (import) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (!name.empty()) shown = name;
  }
  if (shown.empty()) shown = "\"\"";
  std::string where;
  if (line > 0)
    where = "line " + std::to_string(line) + ": ";
  else if (offset >= 0)
    where = "byte " + std::to_string(offset) + ": ";
  return std::string(import ? "Cannot import " : "Cannot export ") + shown + ": " + where + reason;
}

}  // namespace

PaletteFileError::PaletteFileError(Operation operation, std::string path, std::string reason,
                                   int line, std::int64_t offset, int code)
    : std::runtime_error(errorText(operation, path, reason, line, offset)),
      operation_(operation),
      path_(std::move(path)),
      reason_(std::move(reason)),
      line_(line),
      offset_(offset),
      code_(code) {}

std::optional<Format> detectFormat(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  std::optional<Format> bySize;
  for (const FormatInfo& info : formats()) {
    const Claim claim = info.detect(bytes);
    if (claim == Claim::ByContent) return info.format;
    if (claim == Claim::BySize && !bySize) bySize = info.format;
  }
  return bySize;
}

Palette readPalette(std::span<const std::uint8_t> bytes, const std::string& pathForMessages) {
  try {
    if (bytes.empty()) throw FormatProblem::anywhere("the file is empty");
    const auto format = detectFormat(bytes);
    if (!format) refuseUnknown(bytes);
    return formatInfo(*format).read(bytes);
  } catch (const FormatProblem& problem) {
    throw PaletteFileError(PaletteFileError::Operation::Import, pathForMessages, problem.what(),
                           problem.line(), problem.offset());
  }
}

std::vector<std::uint8_t> writePalette(Format format, std::span<const Rgb> colours,
                                       const std::string& name) {
  const FormatInfo& info = formatInfo(format);
  const std::string title(info.title);
  if (info.write == nullptr) throw std::invalid_argument(title + " is read only");
  if (colours.empty()) throw std::invalid_argument("the palette holds no colours");
  if (colours.size() > info.maxColours)
    throw std::invalid_argument(title + " holds at most " + colourCount(info.maxColours) +
                                ", not " + std::to_string(colours.size()));
  return info.write(colours, name);
}

}  // namespace palettefile
