// Reading each format from files written the way the tools in use write them, and refusing
// malformed files with the line or byte where they go wrong.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "PaletteTestSupport.h"
#include "palettefile/PaletteFile.h"

namespace palettefile {
namespace {

using test::Bytes;
using test::text;

const std::vector<Rgb> kPrimaries = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
const std::vector<Rgb> kFour = {{0, 0, 0}, {255, 255, 255}, {12, 34, 56}, {200, 100, 50}};

struct ReadCase {
  std::string name;
  Bytes bytes;
  Format format;
  std::vector<Rgb> colours;
  std::string note;  // a part of the one note expected; empty for none
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<Rgb> withFirst(std::vector<Rgb> colours, std::size_t count) {
  colours.resize(count);
  return colours;
}

// 256 colours whose first bytes are those of another format's signature.
std::vector<Rgb> colourTableStartingWith(char red, char green) {
  auto colours = test::ramp(256);
  colours[0] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), 0};
  return colours;
}

Bytes actStartingWith(char red, char green) {
  return test::actBytes(colourTableStartingWith(red, green));
}

// An Adobe colour table of 256 colours, 772 bytes with a count or 768 without, its first bytes
// patched to look like a bitmap's header: "BM", and each little-endian field at its offset.
struct Field {
  std::size_t offset;
  std::uint32_t value;
};
Bytes actLikeABitmap(bool counted, const std::vector<Field>& fields) {
  Bytes b =
      test::actBytes(test::ramp(256), counted ? std::optional<std::uint16_t>(256) : std::nullopt);
  b[0] = 'B';
  b[1] = 'M';
  for (const Field& f : fields)
    for (std::size_t i = 0; i < 4; ++i)
      b[f.offset + i] = static_cast<std::uint8_t>(f.value >> 8 * i);
  return b;
}

std::vector<Rgb> actColours(const Bytes& act) {
  std::vector<Rgb> colours;
  for (std::size_t i = 0; i < 256; ++i)
    colours.push_back({act[3 * i], act[3 * i + 1], act[3 * i + 2]});
  return colours;
}

ReadCase actLooksLikeABitmap(std::string name, bool counted, const std::vector<Field>& fields) {
  Bytes bytes = actLikeABitmap(counted, fields);
  std::vector<Rgb> colours = actColours(bytes);
  return {std::move(name), std::move(bytes), Format::Act, std::move(colours), ""};
}

// A bitmap padded with pixels to `length` bytes, its file size saying so.
Bytes bmpOfLength(Bytes bmp, std::size_t length) {
  bmp.resize(length, 0xEE);
  for (std::size_t i = 0; i < 4; ++i) bmp[2 + i] = static_cast<std::uint8_t>(length >> 8 * i);
  return bmp;
}

std::vector<ReadCase> readCases() {
  std::vector<ReadCase> cases = {
      {"JascPaintShopPro", text("JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n"),
       Format::Jasc, kPrimaries, ""},
      {"JascAlphaColumn", text("JASC-PAL\n0100\n3\n255 0 0 255\n0 255 0 128\n0 0 255 0\n"),
       Format::Jasc, kPrimaries, ""},
      {"JascCountTooHigh", text("JASC-PAL\r\n0100\r\n4\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n"),
       Format::Jasc, kPrimaries, "the header says 4 colours, the file holds 3"},
      {"JascCountTooLow", text("JASC-PAL\r\n0100\r\n1\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n"),
       Format::Jasc, kPrimaries, "the header says 1 colour, the file holds 3"},
      {"JascBomLoneCrBlanks",
       text("\xEF\xBB\xBFJASC-PAL\r0100\r 3 \r\r  255 0 0\t\r0\t255  0 \r0 0 255"), Format::Jasc,
       kPrimaries, ""},
      {"GimpWithHeader",
       text("GIMP Palette\nName: Team colours\nColumns: 16\n#\n"
            "255   0   0\tIndex 0\n"
            "  0 255   0\tIndex 1\n"
            "  0   0 255\tIndex 2\n"),
       Format::Gpl, kPrimaries, ""},
      {"GimpBareTabsAndSpacedNames",
       text("GIMP Palette\n255\t0\t0\tBright red shade\n0\t255\t0\n0 0 255 Deep sea blue\n"),
       Format::Gpl, kPrimaries, ""},
      {"GimpColumnsAfterCommentCrLf",
       text("GIMP Palette\r\n# exported by hand\r\nColumns: 4\r\nName: x\r\n\r\n"
            "255 0 0 a\r\n#\r\n0 255 0 b\r\n0 0 255 c  \r\n"),
       Format::Gpl, kPrimaries, ""},
      {"GimpBom", text("\xEF\xBB\xBFGIMP Palette\nName: b\n255 0 0\n0 255 0\n0 0 255\n"),
       Format::Gpl, kPrimaries, ""},
      {"HexHashUpperCase", text("#FF0000\n#00FF00\n#0000FF\n"), Format::Hex, kPrimaries, ""},
      {"HexPlainLowerCaseNoFinalLineEnd", text("ff0000\n00ff00\n0000ff"), Format::Hex, kPrimaries,
       ""},
      {"HexMixedCrLfBlanks", text("#Ff0000  \r\n\r\n00fF00\r\n\t#0000ff\r\n"), Format::Hex,
       kPrimaries, ""},
      {"PaintNetWithComments",
       text("; paint.net Palette File\r\n; Lines that start with a semicolon are comments\r\n"
            "FFFF0000\r\n8000FF00\r\n000000FF ; blue\r\n"),
       Format::PaintNet, kPrimaries, ""},
      {"PaintNetNoComments", text("ffff0000\nff00ff00\nff0000ff\n"), Format::PaintNet, kPrimaries,
       ""},
      {"Act768", test::actBytes(test::ramp(256)), Format::Act, test::ramp(256), ""},
      {"Act772HonoursCount", test::actBytes(test::ramp(200), 3, 1), Format::Act,
       withFirst(test::ramp(200), 3), ""},
      {"ActStartingLikeABitmap", actStartingWith('B', 'M'), Format::Act,
       colourTableStartingWith('B', 'M'), ""},
      {"ActStartingLikeAComment", actStartingWith(';', 'x'), Format::Act,
       colourTableStartingWith(';', 'x'), ""},
      // At the two sizes of a colour table, a bitmap is taken only for a header that fits the
      // file: its size, where its pixels start, and an info header size of a real writer.
      actLooksLikeABitmap("Act772WithAnInfoHeaderSize", true, {{14, 40}}),
      actLooksLikeABitmap("Act768WithACoreHeaderSize", false, {{14, 12}}),
      actLooksLikeABitmap("Act772WithTheFileSizeButPixelsPastTheEnd", true,
                          {{2, 772}, {10, 2000}, {14, 40}}),
      actLooksLikeABitmap("Act772WithPixelsInsideTheHeader", true, {{2, 772}, {10, 20}, {14, 40}}),
      actLooksLikeABitmap("Act768WithTheSizeOfTheCountedForm", false,
                          {{2, 772}, {10, 118}, {14, 40}}),
      {"Bmp772InfoHeader", bmpOfLength(test::bmpBytes(40, 4, 0, test::ramp(16)), 772), Format::Bmp,
       test::ramp(16), ""},
      {"Bmp768CoreHeader", bmpOfLength(test::bmpBytes(12, 4, 0, test::ramp(16)), 768), Format::Bmp,
       test::ramp(16), ""},
      {"Bmp772V5Header", bmpOfLength(test::bmpBytes(124, 4, 0, test::ramp(16)), 772), Format::Bmp,
       test::ramp(16), ""},
      {"RiffKeepsEntryZero", test::riffBytes(kFour), Format::Riff, kFour, ""},
      {"RiffWrongDataSize", test::riffBytes(kFour, 0x0300, std::nullopt, 0), Format::Riff, kFour,
       "the data chunk says 0 bytes"},
      {"Bmp8BitFourColoursUsed", test::bmpBytes(40, 8, 4, kFour), Format::Bmp, kFour, ""},
      {"Bmp4BitCoreHeader", test::bmpBytes(12, 4, 0, test::ramp(16)), Format::Bmp, test::ramp(16),
       ""},
      {"Bmp8BitV5AllColours", test::bmpBytes(124, 8, 0, test::ramp(256)), Format::Bmp,
       test::ramp(256), ""},
      {"Bmp1BitOs2v2ShortHeader", test::bmpBytes(16, 1, 0, kFour), Format::Bmp, withFirst(kFour, 2),
       ""},
      {"BmpCoreTableShorterThanBits", test::bmpBytes(12, 8, 0, test::ramp(252)), Format::Bmp,
       test::ramp(252), "the colour table holds 252 colours before the pixels start, not 256"},
      {"BmpColoursUsedBeyondBits", test::bmpBytes(40, 1, 4, kFour), Format::Bmp,
       withFirst(kFour, 2), "the header says 4 colours, more than a 1-bit image can use"},
      {"PngIndexed",
       test::pngBytes({test::ihdr(8, 3),
                       {"tEXt", text("Comment\0made by hand")},
                       test::plte(kFour),
                       {"IDAT", text("not really zlib")},
                       {"IEND", {}}}),
       Format::Png, kFour, ""},
      {"PngPaletteBeyondBitDepth", test::pngBytes({test::ihdr(1, 3), test::plte(kFour)}),
       Format::Png, withFirst(kFour, 2), "the PLTE chunk holds 4 colours, more than a 1-bit image"},
  };
  return cases;
}

class ReadsAsTheToolWroteIt : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsAsTheToolWroteIt, GivesTheColours) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(detectFormat(c.bytes), c.format);
  const Palette palette = readPalette(c.bytes, "fixture");
  EXPECT_EQ(palette.format, c.format);
  EXPECT_EQ(palette.colours, c.colours);
  if (c.note.empty()) {
    EXPECT_TRUE(palette.notes.empty()) << palette.notes.front();
  } else {
    ASSERT_EQ(palette.notes.size(), 1u);
    EXPECT_NE(palette.notes[0].find(c.note), std::string::npos) << palette.notes[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadsAsTheToolWroteIt, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return info.param.name; });

// A malformed file and where its message must point: `line` for text formats, `offset` for
// binary ones (0 and -1 when there is none), and a phrase of the reason.
struct BadCase {
  std::string name;
  Bytes bytes;
  int line;
  std::int64_t offset;
  std::string phrase;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class Refused : public ::testing::TestWithParam<BadCase> {};

TEST_P(Refused, WithWhereAndWhy) {
  const BadCase& c = GetParam();
  try {
    readPalette(c.bytes, "/some/folder/team.pal");
    FAIL() << "read without complaint";
  } catch (const PaletteFileError& e) {
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_EQ(e.offset(), c.offset) << e.what();
    std::string where = c.line > 0      ? "line " + std::to_string(c.line) + ": "
                        : c.offset >= 0 ? "byte " + std::to_string(c.offset) + ": "
                                        : "";
    EXPECT_EQ(std::string(e.what()).rfind("Cannot import team.pal: " + where + c.phrase, 0), 0u)
        << e.what();
    EXPECT_EQ(e.path(), "/some/folder/team.pal");
  }
}

const std::string kJascHead = "JASC-PAL\r\n0100\r\n3\r\n";

INSTANTIATE_TEST_SUITE_P(
    Jasc, Refused,
    ::testing::Values(
        BadCase{"CutShortBeforeCount", text("JASC-PAL\r\n0100\r\n"), 3, -1,
                "missing the count of colours"},
        BadCase{"WrongVersion", text("JASC-PAL\r\n0200\r\n1\r\n1 2 3\r\n"), 2, -1,
                "expected the version \"0100\", found \"0200\""},
        BadCase{"CountNotANumber", text("JASC-PAL\r\n0100\r\nsixteen\r\n1 2 3\r\n"), 3, -1,
                "expected the count of colours, found \"sixteen\""},
        BadCase{"CountBeyondAnyPalette", text("JASC-PAL\n0100\n70000\n1 2 3\n"), 3, -1,
                "the header says 70000 colours, more than 65535 colours"},
        BadCase{"NumberOver255", text(kJascHead + "1 2 3\r\n12 300 4\r\n"), 5, -1,
                "expected three numbers 0-255, found \"12 300 4\""},
        BadCase{"MissingComponent", text(kJascHead + "1 2 3\r\n4 5\r\n"), 5, -1,
                "expected three numbers 0-255, found \"4 5\""},
        BadCase{"NegativeNumber", text(kJascHead + "-1 2 3\r\n"), 4, -1, "expected three"},
        BadCase{"FiveColumns", text(kJascHead + "1 2 3 4 5\r\n"), 4, -1, "expected three"},
        BadCase{"BinaryJunk", text(kJascHead + std::string("\x01\x02\0\xFF", 4)), 4, -1,
                "expected three numbers 0-255, found \"\\x01\\x02\\x00\\xFF\""},
        BadCase{"NoColours", text("JASC-PAL\r\n0100\r\n16\r\n"), 3, -1,
                "the header says 16 colours, but no colour lines follow"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Gimp, Refused,
    ::testing::Values(BadCase{"NumberOver255", text("GIMP Palette\nName: t\n12 300 4 Orange\n"), 3,
                              -1, "expected three numbers 0-255, found \"12 300 4 Orange\""},
                      BadCase{"MissingComponent", text("GIMP Palette\n1 2\n"), 2, -1,
                              "expected three numbers 0-255, found \"1 2\""},
                      BadCase{"NamesInsteadOfNumbers",
                              text("GIMP Palette\r\n#\r\nred green blue\r\n"), 3, -1,
                              "expected three"},
                      BadCase{"HeaderLineAfterColours", text("GIMP Palette\n1 2 3\nColumns: 4\n"),
                              3, -1, "expected three"},
                      BadCase{"NoColours", text("GIMP Palette\nName: empty\nColumns: 16\n#\n"), 4,
                              -1, "the palette holds no colours"},
                      BadCase{"BinaryJunk", text(std::string("GIMP Palette\n\0\x01\x02\x03", 17)),
                              2, -1,
                              "expected three numbers 0-255, found \"\\x00\\x01\\x02\\x03\""}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    HexList, Refused,
    ::testing::Values(
        BadCase{"NotAHexDigit", text("#FF0000\n#12345G\n"), 2, -1,
                "expected six hex digits RRGGBB, found \"#12345G\""},
        BadCase{"FiveDigits", text("ff0000\n\n12345\n"), 3, -1, "expected six hex digits"},
        BadCase{"SevenDigits", text("ff0000\r\n#1234567\r\n"), 2, -1, "expected six hex digits"},
        BadCase{"HashAlone", text("ff0000\n#\n"), 2, -1, "expected six hex digits"},
        BadCase{"BinaryJunk", text("ff0000\n\x01\x02\x03"), 2, -1,
                "expected six hex digits RRGGBB, found \"\\x01\\x02\\x03\""}),
    [](const auto& info) { return info.param.name; });

std::string paintNetLines(int count) {
  std::string s = "; paint.net Palette File\r\n";
  for (int i = 0; i < count; ++i) s += "FF000000\r\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    PaintNet, Refused,
    ::testing::Values(
        BadCase{"SevenDigits", text("; c\nFF12345\n"), 2, -1,
                "expected eight hex digits AARRGGBB, found \"FF12345\""},
        BadCase{"NoAlpha", text("; c\r\nFF0000\r\n"), 2, -1, "expected eight hex digits"},
        BadCase{"MoreThan96", text(paintNetLines(97)), 98, -1,
                "more than 96 colours, the most a Paint.NET palette holds"},
        BadCase{"CommentsOnly", text("; a\r\n; b\r\n"), 2, -1, "the palette holds no colours"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Act, Refused,
    ::testing::Values(
        BadCase{"CountZero", test::actBytes(test::ramp(4), 0), 0, 768,
                "the count of colours is 0, expected 1-256"},
        BadCase{"CountOver256", test::actBytes(test::ramp(4), 257), 0, 768,
                "the count of colours is 257, expected 1-256"},
        BadCase{
            "CutShort",
            [] {
              Bytes b = test::actBytes(test::ramp(256));
              b.resize(700);
              return b;
            }(),
            0, 0,
            "no palette format begins with the bytes 00 FF 00 01 FE 07 02 FD, and at 700 bytes"}),
    [](const auto& info) { return info.param.name; });

Bytes riffWith(std::size_t keep, std::size_t at = 0, std::string_view patch = {}) {
  Bytes b = test::riffBytes(kFour);
  std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  b.resize(keep);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Riff, Refused,
    ::testing::Values(
        BadCase{"CutShortInHeader", riffWith(10), 0, 10, "the file ends inside the RIFF header"},
        BadCase{"NoDataChunk", riffWith(12), 0, 12, "the file ends before the data chunk"},
        BadCase{"WrongForm", riffWith(40, 8, "WAVE"), 0, 8,
                "the RIFF form is \"WAVE\", expected \"PAL \""},
        BadCase{"OversizedChunkBeforeData", riffWith(40, 12, "LIST\xFF\xFF"), 0, 12,
                "the \"LIST\" chunk runs past the end of the file"},
        BadCase{"WrongVersion", test::riffBytes(kFour, 0x0100), 0, 20,
                "version 0x0100, expected 0x0300"},
        BadCase{"CountZero", test::riffBytes(kFour, 0x0300, 0), 0, 22, "the count of colours is 0"},
        BadCase{"EntriesCutShort", riffWith(32), 0, 32, "the file ends after 2 of 4 colours"}),
    [](const auto& info) { return info.param.name; });

Bytes bmpWith(std::size_t at, Bytes patch, std::size_t keep = SIZE_MAX) {
  Bytes b = test::bmpBytes(40, 8, 4, kFour);
  std::copy(patch.begin(), patch.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  if (keep < b.size()) b.resize(keep);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, Refused,
    ::testing::Values(
        BadCase{"CutShortInHeader", bmpWith(0, {}, 16), 0, 16,
                "the file ends inside the bitmap header"},
        BadCase{"CutShortInInfoHeader", bmpWith(0, {}, 40), 0, 40,
                "the file ends inside the bitmap header"},
        BadCase{"HeaderSize66", bmpWith(14, {66}), 0, 14,
                "info header size 66, expected 12, 16-64, 108 or 124"},
        BadCase{"TwentyFourBit", bmpWith(28, {24}), 0, 28,
                "a 24-bit BMP has no colour table, only 1-, 2-, 4- and 8-bit ones have"},
        BadCase{"SevenBit", bmpWith(28, {7}), 0, 28, "bits per pixel 7, expected 1, 2, 4 or 8"},
        BadCase{"TableCutShort", bmpWith(10, {0, 0, 0, 0}, 54 + 10), 0, 64,
                "the file ends after 2 of 4 colours of the colour table"}),
    [](const auto& info) { return info.param.name; });

Bytes pngFlipped(std::size_t at) {
  Bytes b = test::pngBytes({test::ihdr(8, 3), test::plte(kFour), {"IEND", {}}});
  b[at] ^= 0x01;
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Png, Refused,
    ::testing::Values(
        BadCase{"BadCrc", pngFlipped(32), 0, 29, "the \"IHDR\" chunk's CRC is"},
        BadCase{"Truecolour", test::pngBytes({test::ihdr(8, 2), test::plte(kFour)}), 0, 25,
                "colour type 2 (truecolour): only an indexed PNG has a colour table"},
        BadCase{"FirstChunkNotIhdr", test::pngBytes({test::plte(kFour), test::ihdr(8, 3)}), 0,
                12, "the first chunk is \"PLTE\", expected \"IHDR\""},
        BadCase{"ImageDataBeforePalette",
                test::pngBytes({test::ihdr(8, 3), {"IDAT", text("x")}, test::plte(kFour)}), 0, 33,
                "the \"IDAT\" chunk comes before any PLTE chunk"},
        BadCase{"PaletteNotWholeEntries", test::pngBytes({test::ihdr(8, 3), {"PLTE", text("ab")}}),
                0, 33, "the PLTE chunk is 2 bytes"},
        BadCase{"ChunkPastTheEnd",
                [] {
                  Bytes b = test::pngBytes({test::ihdr(8, 3), test::plte(kFour)});
                  b.resize(b.size() - 6);
                  return b;
                }(),
                0, 33, "the \"PLTE\" chunk of 12 bytes runs past the end of the file"},
        BadCase{"CutShortAfterSignature", test::pngBytes({}), 0, 8,
                "the file ends before the PLTE chunk"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    AnyFormat, Refused,
    ::testing::Values(BadCase{"Empty", {}, 0, -1, "the file is empty"},
                      BadCase{"OnlyBlankLines", text("\r\n  \n\t\n"), 0, -1,
                              "the file holds nothing but blank lines"},
                      BadCase{"UnknownText", text("\nhello world\n"), 2, -1,
                              "no palette format begins with \"hello world\""},
                      BadCase{"BinaryJunk", text(std::string("\x12\x34\0\x56junkjunk", 12)), 0, 0,
                              "no palette format begins with the bytes 12 34 00 56 6A 75 6E 6B, "
                              "and at 12 bytes it is no "
                              "Adobe colour table, which has 768 or 772"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace palettefile
