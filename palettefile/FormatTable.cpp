// The table of formats, and how each tells its files from the first bytes.

#include "palettefile/FormatTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include "palettefile/Formats.h"
#include "palettefile/Layouts.h"
#include "sheet/SheetLayout.h"

namespace palettefile {
namespace {

using namespace detail;
using namespace layout;

bool startsWith(Bytes bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// An Adobe colour table can begin with any bytes, so at its two sizes the weaker signatures must
// be borne out by what follows them.
bool actSized(Bytes bytes) {
  return bytes.size() == kActTableSize || bytes.size() == kActCountedSize;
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

Claim claimIf(bool matches) { return matches ? Claim::ByContent : Claim::None; }

std::optional<TextLine> firstLine(Bytes bytes) { return LineReader(bytes).next(); }

// The first line of what may be a text palette with a weak signature: at a colour table's sizes,
// only when the whole file is text.
std::optional<TextLine> firstLineOfText(Bytes bytes) {
  if (actSized(bytes) && !looksLikeText(bytes)) return std::nullopt;
  return firstLine(bytes);
}

std::string_view paintNetContent(std::string_view text) {
  text = text.substr(0, text.find(kPaintNetComment));
  return text.substr(0, text.find_last_not_of(" \t") + 1);
}

Claim detectJasc(Bytes bytes) {
  const auto first = firstLine(bytes);
  return claimIf(first && first->text == kJascMagic);
}

Claim detectRiff(Bytes bytes) {
  if (!startsWith(bytes, kRiffMagic)) return Claim::None;
  const bool palette =
      startsWith(bytes.subspan(std::min(bytes.size(), kRiffFormOffset)), kRiffPaletteForm);
  return claimIf(palette || !actSized(bytes));
}

Claim detectGimp(Bytes bytes) {
  const auto first = firstLine(bytes);
  return claimIf(first && first->text == kGimpMagic);
}

Claim detectAct(Bytes bytes) { return actSized(bytes) ? Claim::BySize : Claim::None; }

Claim detectHexList(Bytes bytes) {
  const auto first = firstLineOfText(bytes);
  if (!first) return Claim::None;
  std::string_view digits = first->text;
  if (digits.front() == kHexMark) digits.remove_prefix(1);
  return claimIf(isHex(digits, kRgbDigits));
}

Claim detectPaintNet(Bytes bytes) {
  const auto first = firstLineOfText(bytes);
  return claimIf(first && (first->text.front() == kPaintNetComment ||
                           isHex(paintNetContent(first->text), kArgbDigits)));
}

// "BM" is two bytes any colour table may begin with: at its sizes the structure decides.
Claim detectBmp(Bytes bytes) {
  return claimIf(startsWith(bytes, kBmpMagic) && (!actSized(bytes) || hasFittingBmpHeader(bytes)));
}

Claim detectPng(Bytes bytes) {
  return claimIf(startsWith(
      bytes, {reinterpret_cast<const char*>(kPngSignature.data()), kPngSignature.size()}));
}

// The writers but GIMP's have no use for the palette's name.
template <Output (*writer)(std::span<const Rgb>)>
Output unnamed(std::span<const Rgb> colours, const std::string&) {
  return writer(colours);
}

constexpr std::array<std::string_view, 1> kPal = {"pal"};
constexpr std::array<std::string_view, 1> kGpl = {"gpl"};
constexpr std::array<std::string_view, 1> kAct = {"act"};
constexpr std::array<std::string_view, 1> kHex = {"hex"};
constexpr std::array<std::string_view, 1> kTxt = {"txt"};
constexpr std::array<std::string_view, 1> kBmp = {"bmp"};
constexpr std::array<std::string_view, 1> kPng = {"png"};

// .pal could be either kind; JASC-PAL, first, is the one an export by that ending writes.
constexpr std::array<FormatInfo, 8> kFormats = {{
    {Format::Jasc, "JASC-PAL", "jasc", "a JASC-PAL palette", kPal, detectJasc, readJasc,
     unnamed<writeJasc>, kMaxColours, true,
     "every colour; an alpha column is dropped, a count that disagrees with the lines is said and "
     "overruled"},
    {Format::Riff, "Microsoft RIFF palette", "riff", "a RIFF palette", kPal, detectRiff, readRiff,
     unnamed<writeRiff>, kMaxColours, false,
     "every colour; each entry's flags byte is dropped (written 0)"},
    {Format::Gpl, "GIMP palette", "gpl", "a GIMP palette", kGpl, detectGimp, readGimp, writeGimp,
     kMaxColours, true,
     "every colour; the palette's name and columns, comments and colour names are dropped "
     "(written: the sheet's name and row, 16 columns, \"Index n\")"},
    {Format::Act, "Adobe colour table", "act", "an Adobe colour table", kAct, detectAct, readAct,
     unnamed<writeAct>, kActMaxColours, false,
     "256 colours, or as many as the 772-byte form counts (written so when fewer); the "
     "transparent index is dropped"},
    {Format::Hex, "Hex list", "hex", "a hex list", kHex, detectHexList, readHexList,
     unnamed<writeHexList>, kMaxColours, true, "every colour and nothing else, one rrggbb a line"},
    {Format::PaintNet, "Paint.NET palette", "paintnet", "a Paint.NET palette", kTxt, detectPaintNet,
     readPaintNet, unnamed<writePaintNet>, kPaintNetMaxColours, true,
     "at most 96 colours; alpha (written FF) and comments are dropped"},
    {Format::Bmp, "BMP image or sheet", "bmp", "a BMP image's colour table", kBmp, detectBmp,
     readBmpColourTable, nullptr, 0, false,
     "the colour table of a 1-, 2-, 4- or 8-bit image, up to the colours it uses; the pixels are "
     "dropped"},
    {Format::Png, "Indexed PNG image", "png", "a PNG image's colour table", kPng, detectPng,
     readPngColourTable, nullptr, 0, false,
     "the PLTE chunk of an indexed image; transparency and the pixels are dropped"},
}};

}  // namespace

std::span<const FormatInfo> formats() { return kFormats; }

const FormatInfo& formatInfo(Format format) {
  const auto found = std::find_if(kFormats.begin(), kFormats.end(),
                                  [&](const FormatInfo& info) { return info.format == format; });
  if (found == kFormats.end()) throw std::invalid_argument("no such palette format");
  return *found;
}

std::vector<std::string> shortNames(bool writableOnly) {
  std::vector<std::string> names;
  for (const FormatInfo& info : kFormats)
    if (!writableOnly || info.write != nullptr) names.emplace_back(info.shortName);
  return names;
}

std::vector<std::string> extensions(bool writableOnly) {
  std::vector<std::string> all;
  for (const FormatInfo& info : kFormats) {
    if (writableOnly && info.write == nullptr) continue;
    for (const std::string_view extension : info.extensions) {
      const std::string dotted = "." + std::string(extension);
      if (std::find(all.begin(), all.end(), dotted) == all.end()) all.push_back(dotted);
    }
  }
  return all;
}

std::string orList(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace palettefile
