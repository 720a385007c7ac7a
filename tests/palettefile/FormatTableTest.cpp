// The table of formats, walked entry by entry: each format's own files are claimed by it alone and
// read back, each writer's output round-trips up to the most colours the table says it holds, and
// the manual's table of palette files says what the table says.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PaletteTestSupport.h"
#include "palettefile/FormatTable.h"
#include "palettefile/PaletteFile.h"

namespace palettefile {

void PrintTo(const FormatInfo& info, std::ostream* os) { *os << info.shortName; }

namespace {

using test::Bytes;

// A file of each format that has no writer, holding test::ramp(16).
const std::map<Format, Bytes>& readOnlySamples() {
  // Built on first use and kept. A format added to the table without a writer needs an entry here,
  // or EveryFormat stops with a request for one.
  static const std::map<Format, Bytes> samples = {
      {Format::Bmp, test::bmpBytes(40, 8, 16, test::ramp(16))},
      {Format::Png, test::pngBytes({test::ihdr(8, 3), test::plte(test::ramp(16)), {"IEND", {}}})},
  };
  return samples;
}

// Compares for the exact kind of claim, so a format that claims by content isn't listed when the
// question is who claims by size.
std::vector<Format> claimants(const Bytes& bytes, Claim claim) {
  std::vector<Format> found;
  for (const FormatInfo& info : formats())
    if (info.detect(bytes) == claim) found.push_back(info.format);
  return found;
}

// `format` claims `bytes`, and no other format could take them from it.
void expectClaimedByItAlone(const Bytes& bytes, Format format) {
  // A claim by content outranks one by size. A format that claims by content therefore needs only
  // to be the sole one of that kind, while one that claims by size needs that and no claim by
  // content from any other.
  const Claim own = formatInfo(format).detect(bytes);
  ASSERT_NE(own, Claim::None);
  if (own == Claim::ByContent) {
    EXPECT_EQ(claimants(bytes, Claim::ByContent), std::vector<Format>{format});
  } else {
    EXPECT_EQ(claimants(bytes, Claim::ByContent), std::vector<Format>{});
    EXPECT_EQ(claimants(bytes, Claim::BySize), std::vector<Format>{format});
  }
  // Checks that the real detection reaches the same answer as the claims taken one by one.
  EXPECT_EQ(detectFormat(bytes), format);
}

class EveryFormat : public ::testing::TestWithParam<FormatInfo> {};

TEST_P(EveryFormat, IsFoundByItsNameAndItsOwnFilesAreItsAlone) {
  const FormatInfo& info = GetParam();
  // Looking up a format gives a single entry, so if two entries shared a format with different
  // short names, one of them would fail here.
  EXPECT_EQ(formatInfo(info.format).shortName, info.shortName) << "a second entry for its format";
  EXPECT_EQ(formatFromName(info.shortName), info.format) << "a short name taken twice";
  ASSERT_FALSE(info.extensions.empty());

  // Without a writer there is nothing to round-trip: the refusal to write is checked, then a
  // hand-made sample stands in for the writer's output.
  if (info.write == nullptr) {
    EXPECT_FALSE(writable(info.format));
    try {
      writePalette(info.format, test::ramp(4), "x");
      FAIL() << "written";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string(info.title) + " is read only");
    }
    const auto sample = readOnlySamples().find(info.format);
    ASSERT_NE(sample, readOnlySamples().end()) << "give the test a file of " << info.title;
    expectClaimedByItAlone(sample->second, info.format);
    const Palette palette = readPalette(sample->second, "x");
    EXPECT_EQ(palette.format, info.format);
    EXPECT_EQ(palette.colours, test::ramp(16));
    return;
  }

  EXPECT_TRUE(writable(info.format));
  // One colour, sixteen, up to 256, and the format's own limit. For a limit of 256 the last two
  // are the same; for a larger one both 256 and the limit are tried.
  for (const std::size_t count : {std::size_t{1}, std::size_t{16},
                                  std::min<std::size_t>(info.maxColours, 256), info.maxColours}) {
    SCOPED_TRACE(std::to_string(count) + " colours");
    const auto colours = test::ramp(count);
    const Bytes bytes = writePalette(info.format, colours, "Round trip");
    expectClaimedByItAlone(bytes, info.format);
    const Palette palette = readPalette(bytes, "x");
    EXPECT_EQ(palette.format, info.format);
    EXPECT_EQ(palette.colours, colours);
    // A note on a file the program has just written itself would mean that the writer and the
    // reader disagree.
    EXPECT_TRUE(palette.notes.empty());
  }
  // One colour over the limit must be refused, which ties maxColours to what the writer really
  // accepts. In memory the refusal is an invalid_argument; an export to disk reports it as a
  // PaletteFileError.
  EXPECT_THROW(writePalette(info.format, test::ramp(info.maxColours + 1), "x"),
               std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryFormat,
                         ::testing::ValuesIn(formats().begin(), formats().end()),
                         [](const auto& info) { return std::string(info.param.shortName); });

// The manual's table as the table of formats gives it.
std::vector<std::string> readmeRows() {
  // The heading and its rule are fixed text; every row after them is built from one table entry,
  // in the table's order.
  std::vector<std::string> rows = {"| format | ending | export | keeps, and drops |",
                                   "|---|---|---|---|"};
  for (const FormatInfo& info : formats()) {
    // Endings are joined by a space, each with its dot: pal and txt would give ".pal .txt".
    std::string endings;
    for (const std::string_view extension : info.extensions)
      endings += (endings.empty() ? "." : " .") + std::string(extension);
    const std::string exported =
        info.write == nullptr ? "no" : "`--format " + std::string(info.shortName) + "`";
    rows.push_back("| " + std::string(info.name) + " | " + endings + " | " + exported + " | " +
                   std::string(info.keeps) + " |");
  }
  return rows;
}

TEST(FormatTable, IsTheReadmesTableOfPaletteFiles) {
  std::ifstream readme(PALETTE_README);
  ASSERT_TRUE(readme) << PALETTE_README;
  std::vector<std::string> table;
  bool inSection = false;
  for (std::string line; std::getline(readme, line);) {
    // A "### " heading doesn't match, since its third character isn't a space, so subsections stay
    // part of the section. The next "## " heading after the wanted one ends the search.
    if (line.starts_with("## ")) {
      if (inSection) break;
      inSection = line == "## Palette files";
    } else if (inSection && line.starts_with("|")) {
      table.push_back(line);
    } else if (!table.empty()) {
      // The first line after the table that isn't a row ends it, so a later table in the same
      // section isn't compared. Text before the table is skipped, as no row has been collected
      // yet.
      break;
    }
  }
  // If the heading or the table is absent, the collected rows are empty and the comparison fails.
  // The message then prints the expected rows, ready to paste into the manual.
  const std::vector<std::string> expected = readmeRows();
  std::ostringstream shown;
  for (const std::string& row : expected) shown << row << "\n";
  EXPECT_EQ(table, expected)
      << "The manual's section \"Palette files\" (docs/manual.md) should hold this table:\n"
      << shown.str();
}

}  // namespace
}  // namespace palettefile
