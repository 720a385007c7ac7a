// Format names, detection by the first bytes, and the dispatch to each format's reader and writer.

#include "palettefile/PaletteFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "palettefile/Formats.h"
#include "palettefile/Layouts.h"
#include "sheet/SheetLayout.h"

namespace palettefile {
namespace {

using namespace detail;
using namespace layout;

struct FormatInfo {
  Format format;
  const char* name;
  const char* title;  // with its article, as it reads in a message
  std::size_t maxColours;
  bool writable;
};

constexpr std::array<FormatInfo, 8> kFormats = {{
    {Format::Jasc, "jasc", "a JASC-PAL palette", kMaxColours, true},
    {Format::Riff, "riff", "a RIFF palette", kMaxColours, true},
    {Format::Gpl, "gpl", "a GIMP palette", kMaxColours, true},
    {Format::Act, "act", "an Adobe colour table", kActMaxColours, true},
    {Format::Hex, "hex", "a hex list", kMaxColours, true},
    {Format::PaintNet, "paintnet", "a Paint.NET palette", kPaintNetMaxColours, true},
    {Format::Bmp, "bmp", "a BMP image's colour table", 0, false},
    {Format::Png, "png", "a PNG image's colour table", 0, false},
}};

struct Extension {
  const char* extension;
  Format format;
};

// .pal could be either kind; JASC-PAL is the one every tool reads.
constexpr std::array<Extension, 7> kExtensions = {{
    {".pal", Format::Jasc},
    {".gpl", Format::Gpl},
    {".act", Format::Act},
    {".hex", Format::Hex},
    {".txt", Format::PaintNet},
    {".bmp", Format::Bmp},
    {".png", Format::Png},
}};

// The one place the messages count bytes that show what a file begins with.
constexpr std::size_t kShownBytes = 8;

const FormatInfo& infoOf(Format format) {
  return *std::find_if(kFormats.begin(), kFormats.end(),
                       [&](const FormatInfo& info) { return info.format == format; });
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWith(Bytes bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A bitmap header that fits the whole file: "BM", the file's own length in the size field, a
// common info header size, and pixels that start after the headers and inside the file. An
// Adobe colour table, whose first bytes are any colours, almost never has all of these.
bool hasFittingBmpHeader(Bytes bytes) {
  if (!startsWith(bytes, kBmpMagic) || bytes.size() < kBmpInfoHeaderOffset + 4) return false;
  const std::uint32_t fileSize = sheet::readLe32(bytes.data() + kBmpFileSizeField);
  const std::uint32_t pixels = sheet::readLe32(bytes.data() + kBmpPixelOffsetField);
  const std::uint32_t headerSize = sheet::readLe32(bytes.data() + kBmpInfoHeaderOffset);
  return fileSize == bytes.size() &&
         std::find(kBmpCommonHeaderSizes.begin(), kBmpCommonHeaderSizes.end(), headerSize) !=
             kBmpCommonHeaderSizes.end() &&
         pixels >= kBmpInfoHeaderOffset + headerSize && pixels < bytes.size();
}

// No control bytes but tabs and line ends: what a text palette holds and a binary one almost
// never does.
bool looksLikeText(Bytes bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
    return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
  });
}

std::string_view paintNetContent(std::string_view text) {
  text = text.substr(0, text.find(kPaintNetComment));
  return text.substr(0, text.find_last_not_of(" \t") + 1);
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

const char* formatName(Format format) { return infoOf(format).name; }

std::optional<Format> formatFromName(std::string_view name) {
  const std::string lower = lowerCase(name);
  for (const FormatInfo& info : kFormats)
    if (lower == info.name) return info.format;
  return std::nullopt;
}

std::optional<Format> formatFromExtension(const std::string& path) {
  const std::string extension = lowerCase(std::filesystem::path(path).extension().string());
  for (const Extension& e : kExtensions)
    if (extension == e.extension) return e.format;
  return std::nullopt;
}

bool writable(Format format) { return infoOf(format).writable; }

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
  // An Adobe colour table can begin with any bytes, so at its two sizes the weaker signatures
  // must be borne out by what follows them.
  const bool actSized = bytes.size() == kActTableSize || bytes.size() == kActCountedSize;
  if (startsWith(bytes,
                 {reinterpret_cast<const char*>(kPngSignature.data()), kPngSignature.size()}))
    return Format::Png;
  if (startsWith(bytes, kRiffMagic)) {
    const bool palette =
        startsWith(bytes.subspan(std::min(bytes.size(), kRiffFormOffset)), kRiffPaletteForm);
    if (palette || !actSized) return Format::Riff;
  }
  // "BM" is two bytes any colour table may begin with: at its sizes the structure decides.
  if (startsWith(bytes, kBmpMagic) && (!actSized || hasFittingBmpHeader(bytes))) return Format::Bmp;
  LineReader lines(bytes);
  if (const auto first = lines.next()) {
    if (first->text == kJascMagic) return Format::Jasc;
    if (first->text == kGimpMagic) return Format::Gpl;
    if (!actSized || looksLikeText(bytes)) {
      if (first->text.front() == kPaintNetComment ||
          isHex(paintNetContent(first->text), kArgbDigits))
        return Format::PaintNet;
      std::string_view digits = first->text;
      if (digits.front() == kHexMark) digits.remove_prefix(1);
      if (isHex(digits, kRgbDigits)) return Format::Hex;
    }
  }
  if (actSized) return Format::Act;
  return std::nullopt;
}

Palette readPalette(std::span<const std::uint8_t> bytes, const std::string& pathForMessages) {
  try {
    if (bytes.empty()) throw FormatProblem::anywhere("the file is empty");
    const auto format = detectFormat(bytes);
    if (!format) refuseUnknown(bytes);
    switch (*format) {
      case Format::Jasc:
        return readJasc(bytes);
      case Format::Riff:
        return readRiff(bytes);
      case Format::Gpl:
        return readGimp(bytes);
      case Format::Act:
        return readAct(bytes);
      case Format::Hex:
        return readHexList(bytes);
      case Format::PaintNet:
        return readPaintNet(bytes);
      case Format::Bmp:
        return readBmpColourTable(bytes);
      case Format::Png:
        return readPngColourTable(bytes);
    }
    throw FormatProblem::anywhere("unknown format");
  } catch (const FormatProblem& problem) {
    throw PaletteFileError(PaletteFileError::Operation::Import, pathForMessages, problem.what(),
                           problem.line(), problem.offset());
  }
}

std::vector<std::uint8_t> writePalette(Format format, std::span<const Rgb> colours,
                                       const std::string& name) {
  const FormatInfo& info = infoOf(format);
  if (!info.writable) throw std::invalid_argument(std::string(info.title) + " is read only");
  if (colours.empty()) throw std::invalid_argument("the palette holds no colours");
  if (colours.size() > info.maxColours)
    throw std::invalid_argument(std::string(info.title) + " holds at most " +
                                colourCount(info.maxColours) + ", not " +
                                std::to_string(colours.size()));
  switch (format) {
    case Format::Jasc:
      return writeJasc(colours);
    case Format::Riff:
      return writeRiff(colours);
    case Format::Gpl:
      return writeGimp(colours, name);
    case Format::Act:
      return writeAct(colours);
    case Format::Hex:
      return writeHexList(colours);
    case Format::PaintNet:
      return writePaintNet(colours);
    case Format::Bmp:
    case Format::Png:
      break;
  }
  throw std::invalid_argument(std::string(info.title) + " is read only");
}

}  // namespace palettefile
