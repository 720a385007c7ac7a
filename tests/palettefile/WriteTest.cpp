// The writers: the exact form each one writes, a round trip through every writable format, and
// what they refuse.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "PaletteTestSupport.h"
#include "palettefile/PaletteFile.h"

namespace palettefile {
namespace {

using test::Bytes;
using test::text;

const std::vector<Rgb> kTwo = {{1, 2, 3}, {255, 128, 0}};

struct WrittenForm {
  Format format;
  Bytes bytes;
  friend void PrintTo(const WrittenForm& w, std::ostream* os) { *os << formatName(w.format); }
};

class WritesTheCommonForm : public ::testing::TestWithParam<WrittenForm> {};

TEST_P(WritesTheCommonForm, ByteForByte) {
  EXPECT_EQ(writePalette(GetParam().format, kTwo, "Team"), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WritesTheCommonForm,
    ::testing::Values(
        WrittenForm{Format::Jasc, text("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n255 128 0\r\n")},
        WrittenForm{Format::Gpl, text("GIMP Palette\nName: Team\nColumns: 16\n#\n"
                                      "  1   2   3\tIndex 0\n"
                                      "255 128   0\tIndex 1\n")},
        WrittenForm{Format::Hex, text("010203\nff8000\n")},
        WrittenForm{Format::PaintNet, text("; paint.net Palette File\r\nFF010203\r\nFFFF8000\r\n")},
        WrittenForm{Format::Riff,
                    Bytes{'R', 'I', 'F', 'F', 24, 0, 0, 0, 'P', 'A', 'L', ' ', 'd', 'a', 't', 'a',
                          12,  0,   0,   0,   0,  3, 2, 0, 1,   2,   3,   0,   255, 128, 0,   0}},
        WrittenForm{Format::Act, test::actBytes(kTwo, 2)}),
    [](const auto& info) { return std::string(formatName(info.param.format)); });

TEST(WritesTheCommonForm, ActWithAllEntriesHasNoCount) {
  const auto colours = test::ramp(256);
  EXPECT_EQ(writePalette(Format::Act, colours, ""), test::actBytes(colours));
}

TEST(WritesTheCommonForm, GimpNameStaysOnItsLine) {
  const Bytes bytes = writePalette(Format::Gpl, kTwo, "two\nlines");
  const std::string written(bytes.begin(), bytes.end());
  EXPECT_NE(written.find("Name: two lines\n"), std::string::npos) << written;
  EXPECT_EQ(readPalette(bytes, "x").colours, kTwo);
}

struct RoundTrip {
  Format format;
  std::size_t count;
  friend void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << r.count << " colours in " << formatName(r.format);
  }
};

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTrips, ReadsBackTheSameColours) {
  const auto colours = test::ramp(GetParam().count);
  const Bytes bytes = writePalette(GetParam().format, colours, "Round trip");
  EXPECT_EQ(detectFormat(bytes), GetParam().format);
  const Palette palette = readPalette(bytes, "x");
  EXPECT_EQ(palette.format, GetParam().format);
  EXPECT_EQ(palette.colours, colours);
  EXPECT_TRUE(palette.notes.empty());
}

std::vector<RoundTrip> roundTrips() {
  std::vector<RoundTrip> trips;
  for (const Format f : {Format::Jasc, Format::Riff, Format::Gpl, Format::Act, Format::Hex})
    for (const std::size_t n : {1, 16, 255, 256}) trips.push_back({f, n});
  for (const std::size_t n : {1, 16, 96}) trips.push_back({Format::PaintNet, n});
  trips.push_back({Format::Jasc, 1000});
  trips.push_back({Format::Riff, 1000});
  return trips;
}

INSTANTIATE_TEST_SUITE_P(EveryWritableFormat, RoundTrips, ::testing::ValuesIn(roundTrips()),
                         [](const auto& info) {
                           return std::string(formatName(info.param.format)) +
                                  std::to_string(info.param.count);
                         });

struct Refusal {
  std::string name;
  Format format;
  std::size_t count;
  std::string reason;
  friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class WriterRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(WriterRefuses, WithTheReason) {
  const auto colours = test::ramp(GetParam().count);
  try {
    writePalette(GetParam().format, colours, "x");
    FAIL() << "written";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WriterRefuses,
    ::testing::Values(Refusal{"ActBeyond256", Format::Act, 257,
                              "an Adobe colour table holds at most 256 colours, not 257"},
                      Refusal{"PaintNetBeyond96", Format::PaintNet, 97,
                              "a Paint.NET palette holds at most 96 colours, not 97"},
                      Refusal{"RiffBeyondItsCount", Format::Riff, 65536,
                              "a RIFF palette holds at most 65535 colours, not 65536"},
                      Refusal{"NoColours", Format::Jasc, 0, "the palette holds no colours"},
                      Refusal{"ImageFormat", Format::Bmp, 4,
                              "a BMP image's colour table is read only"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace palettefile
