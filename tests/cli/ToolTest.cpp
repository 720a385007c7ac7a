// palette-tool through the real executable, on sheets in a fresh temporary folder: each command's
// bytes against the sheet functions the window's commands run, the errors, many files at once and
// the history it shares with the window.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "PictureWriters.h"
#include "TestSupport.h"
#include "ToolRunner.h"
#include "colour/Teams.h"
#include "demo/DemoSprites.h"
#include "document/HistoryJournal.h"
#include "document/RowsBatch.h"
#include "document/SheetDocument.h"
#include "editor/PaletteEditor.h"
#include "palettefile/PaletteFile.h"
#include "picture/Quantise.h"
#include "sheet/Layout.h"
#include "sheet/Palette.h"
#include "sheet/PaletteRows.h"
#include "sheet/RangeTools.h"
#include "version/Version.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using editor::test::Bytes;
using editor::test::makeSheet;
using editor::test::readBytes;
using editor::test::sameBytes;
using editor::test::writeBytes;

constexpr const char* kSuffix = " (palette-tool)";

// Colours with their three low bits set in places, so that rounding to the sliders' levels shows.
const std::vector<palettefile::Rgb> kTeam = {
    {0xFF, 0x81, 0x07}, {0x10, 0x2F, 0xEE}, {0x00, 0x00, 0x09}, {0x7D, 0x7E, 0x7F},
    {0xA1, 0xB2, 0xC3}, {0x01, 0x02, 0x03}, {0xF8, 0xF9, 0xFA}, {0x44, 0x55, 0x66},
    {0x0F, 0x1F, 0x2F}, {0x3F, 0x4F, 0x5F}, {0x6F, 0x7F, 0x8F}, {0x9F, 0xAF, 0xBF},
    {0xCF, 0xDF, 0xEF}, {0xFF, 0xFE, 0xFD}, {0x13, 0x57, 0x9B}, {0x24, 0x68, 0xAC},
    {0x35, 0x79, 0xBD}, {0x46, 0x8A, 0xCE},
};

sheet::DisplayColor displayOf(const palettefile::Rgb& c) {
  return sheet::joinChannels({c.red, c.green, c.blue});
}

// A whole palette of 256, off the sliders' levels, for the rows taken from their own places.
palettefile::Rgb wholeColour(std::size_t i) {
  const auto n = static_cast<std::uint8_t>(i);
  return {n, static_cast<std::uint8_t>(255 - n), static_cast<std::uint8_t>(n * 7 + 3)};
}

// A sheet whose palette and pixels differ with `seed`, entries off the sliders' levels and with
// reserved bytes of their own.
Bytes seededSheet(int seed) {
  Bytes bytes = makeSheet([seed](int index) {
    editor::test::Entry e = editor::test::defaultEntry((index + seed * 13) & 255);
    if (index == 0) e = {0, 0, 0, 0x11};
    return e;
  });
  for (std::size_t at = sheet::kPixelOffset; at < sheet::kSheetSize; ++at)
    bytes[at] = static_cast<std::uint8_t>(bytes[at] + seed * 17);
  return bytes;
}

// A banner of 24 colours, in blocks of 4 x 4 pixels, each with low bits the levels drop.
Bytes bannerPicture() {
  test_support::ColourPicture p{48, 32, {}, {}};
  for (std::size_t y = 0; y < p.height; ++y)
    for (std::size_t x = 0; x < p.width; ++x) {
      const std::uint32_t k = static_cast<std::uint32_t>((y / 4 * 12 + x / 4) % 24);
      p.colours.push_back((k * 41 + 7) << 16 | (255 - k * 9) << 8 | (k * 83 + 3) % 256);
    }
  return test_support::pngOf(p);
}

// The colours the window's Colours from picture takes from the banner, for `count` entries.
std::vector<sheet::DisplayColor> bannerColours(std::size_t count) {
  const picture::RgbaPicture p = picture::readRgbaPicture(bannerPicture(), "banner.png");
  return picture::quantiseColours(p.rgba, p.width, p.height, count);
}

// What the window's command leaves, run on the sheet functions themselves.
Bytes transformed(const Bytes& bytes, const std::function<void(sheet::SheetBuffer&)>& change) {
  sheet::SheetBuffer buffer;
  std::copy(bytes.begin(), bytes.end(), buffer.bytes.begin());
  buffer.bytesRead = static_cast<std::int32_t>(bytes.size());
  change(buffer);
  return Bytes(buffer.bytes.begin(),
               buffer.bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size()));
}

std::size_t differing(const Bytes& a, const Bytes& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) count += a[i] != b[i];
  return count;
}

std::string journalOf(const fs::path& sheet) {
  return document::HistoryJournal::journalPath(document::HistoryJournal::defaultFolder(),
                                               fs::canonical(sheet).string());
}

// The journals of every sheet the tests have touched so far.
std::size_t journalCount() {
  const fs::path folder = document::HistoryJournal::defaultFolder();
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The rows a SheetDocument opened on the sheet lists, as the window's History panel would.
std::vector<std::string> historyRows(const fs::path& sheet) {
  sheet::SheetBuffer buffer;
  document::SheetDocument doc(buffer);
  doc.open(sheet.string());
  return doc.rows();
}

// The group `import --rows` said on standard error, taken out of `err`; nothing when it said none.
std::optional<document::GroupId> takeGroupLine(std::string& err) {
  static const std::regex kLine("palette-tool: group ([0-9a-f]{16})\n");
  std::smatch found;
  if (!std::regex_search(err, found, kLine)) return std::nullopt;
  const std::optional<document::GroupId> group = document::parseGroupText(found[1].str());
  err.erase(static_cast<std::size_t>(found.position(0)), static_cast<std::size_t>(found.length(0)));
  return group;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "palette-tool-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path file(const std::string& name) const { return dir_ / name; }
  fs::path writeSheet(const std::string& name, const Bytes& bytes) const {
    writeBytes(dir_ / name, bytes);
    return dir_ / name;
  }
  ToolRun tool(const std::vector<std::string>& args, const std::string& input = {}) const {
    return runTool(args, dir_, input);
  }

  // Every file in the folder with its bytes, directories and FIFOs left out.
  std::map<std::string, Bytes> contents(const fs::path& folder) const {
    std::map<std::string, Bytes> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = readBytes(e.path());
    return files;
  }

  fs::path dir_;
};

// --- Each command's bytes ------------------------------------------------------------------------

struct CommandCase {
  std::string name;
  std::vector<std::string> args;  // the sheet's name goes last
  std::string step;
  std::function<void(sheet::SheetBuffer&)> expected;
  std::string said = {};  // on standard error, once each run
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

void storeRounded(sheet::SheetBuffer& b, std::size_t first, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    sheet::storeEntryColor(b, static_cast<std::uint8_t>(first + i),
                           sheet::quantised(displayOf(kTeam[i])));
}

// Entries first to last, as --range names them and the window's Shift+click selects them.
sheet::Selection entries(int first, int last) {
  sheet::Selection selection;
  for (int i = first; i <= last; ++i) selection.push_back(static_cast<std::uint8_t>(i));
  return selection;
}

// A range slider's gesture of one change: from the colours the selection holds as it begins.
using SliderTool = void (*)(sheet::SheetBuffer&, const sheet::Selection&,
                            const std::vector<sheet::DisplayColor>&, int);
std::function<void(sheet::SheetBuffer&)> slid(SliderTool tool, sheet::Selection selection,
                                              int value) {
  return [=](sheet::SheetBuffer& b) {
    tool(b, selection, sheet::selectedColours(b, selection), value);
  };
}

std::function<void(sheet::SheetBuffer&)> swapped(sheet::Selection selection,
                                                 sheet::ChannelOrder order) {
  return [=](sheet::SheetBuffer& b) { sheet::swapChannels(b, selection, order); };
}

const CommandCase kCommands[] = {
    {"PreviewSpriteRow",
     {"preview", "--sprite-row", "2"},
     "Preview rows 2 and 10",
     [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 3, 11, false); }},
    {"PreviewPortraitRowOldLayout",
     {"preview", "--sprite-row", "7", "--portrait-row", "3", "--old-layout"},
     "Preview rows 7 and 3",
     [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 8, 4, true); }},
    {"NullPalette",
     {"null"},
     "Null palette",
     [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 1, 1, false); }},
    {"NullPaletteOldLayout",
     {"null", "--old-layout"},
     "Null palette",
     [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 1, 1, true); }},
    {"ConvertToNew",
     {"convert", "--to", "new"},
     "Convert to new lurvan",
     [](sheet::SheetBuffer& b) {
       sheet::SheetBuffer scratch;
       sheet::toNewLayout(b, scratch);
     }},
    {"ConvertToOld",
     {"convert", "--to", "old"},
     "Revert to old lurvan",
     [](sheet::SheetBuffer& b) {
       sheet::SheetBuffer scratch;
       sheet::toOldLayout(b, scratch);
     }},
    // The sliders' levels: 0xFF, 0x81, 0x07 become 248, 128, 0; the reserved byte stays.
    {"SetEntryRoundsToLevels",
     {"set-entry", "37", "#FF8107"},
     "Colour of entry 37",
     [](sheet::SheetBuffer& b) {
       sheet::storeEntryColor(b, 37, sheet::joinChannels({248, 128, 0}));
     }},
    {"SetEntryWithoutHash",
     {"set-entry", "255", "0f1E2d"},
     "Colour of entry 255",
     [](sheet::SheetBuffer& b) {
       sheet::storeEntryColor(b, 255, sheet::joinChannels({8, 24, 40}));
     }},
    {"CopyEntryAllFourBytes",
     {"copy-entry", "3", "200"},
     "Copy entry 3 to 200",
     [](sheet::SheetBuffer& b) { sheet::copyEntry(b, 3, 200); }},
    {"CopyRow",
     {"copy-row", "3", "15"},
     "Copy row 3 to row 15",
     [](sheet::SheetBuffer& b) { sheet::copyRow(b, 3, 15); }},
    {"ImportWholePalette",
     {"import", "team.gpl"},
     "Import team.gpl",
     [](sheet::SheetBuffer& b) { storeRounded(b, 0, kTeam.size()); },
     "palette-tool: team.gpl: 18 colours; the palette took them into entries 0-17, entries "
     "18-255 unchanged; colours rounded to the sliders' 32 levels: 18 entries changed by at most "
     "7\n"},
    // --strict lets an import through when every colour finds its entry.
    {"ImportStrictWhenEveryColourFits",
     {"import", "--strict", "team.gpl"},
     "Import team.gpl",
     [](sheet::SheetBuffer& b) { storeRounded(b, 0, kTeam.size()); },
     "palette-tool: team.gpl: 18 colours; the palette took them into entries 0-17, entries "
     "18-255 unchanged; colours rounded to the sliders' 32 levels: 18 entries changed by at most "
     "7\n"},
    // A row takes the first 16 colours of a longer palette.
    {"ImportIntoRow",
     {"import", "--row", "4", "team.hex"},
     "Import team.hex into row 4",
     [](sheet::SheetBuffer& b) { storeRounded(b, 4 * sheet::kEntriesPerRow, 16); },
     "palette-tool: team.hex: 18 colours; row 4 took the first 16, 2 dropped; colours rounded to "
     "the sliders' 32 levels: 16 entries changed by at most 7\n"},
    // Rows at once: a whole palette gives them from their own places, a short one its first
    // colours.
    {"ImportRowsFromTheirPlaces",
     {"import", "--rows", "2-3", "whole.gpl"},
     "Import whole.gpl into rows 2\u20133",
     [](sheet::SheetBuffer& b) {
       for (std::size_t i = 32; i < 64; ++i)
         sheet::storeEntryColor(b, static_cast<std::uint8_t>(i),
                                sheet::quantised(displayOf(wholeColour(i))));
     },
     "palette-tool: whole.gpl: 256 colours; rows 2\u20133 took colours 32-63, 224 dropped; colours "
     "rounded to the sliders' 32 levels: 32 entries changed by at most 7\n"},
    {"ImportRowsFromAShortFile",
     {"import", "--rows", "5", "team.gpl"},
     "Import team.gpl into row 5",
     [](sheet::SheetBuffer& b) { storeRounded(b, 5 * sheet::kEntriesPerRow, 16); },
     "palette-tool: team.gpl: 18 colours; row 5 took the first 16, 2 dropped; colours rounded to "
     "the sliders' 32 levels: 16 entries changed by at most 7\n"},
    // The range tools: --range is the window's selection, the step the window's step, named with
    // the tool's setting and the entries.
    {"Reverse",
     {"reverse", "--range", "32-47"},
     "Reverse on entries 32\u201347",
     [](sheet::SheetBuffer& b) { sheet::reverseRange(b, entries(32, 47)); }},
    {"HueShiftBackwards",
     {"hue", "--range", "40-70", "--degrees", "-90"},
     "Hue \u221290\u00B0 on entries 40\u201370",
     slid(sheet::shiftHue, entries(40, 70), -90)},
    {"HueShiftOfOneEntry",
     {"hue", "--range", "77", "--degrees", "180"},
     "Hue +180\u00B0 on entry 77",
     slid(sheet::shiftHue, {77}, 180)},
    {"Desaturate",
     {"saturation", "--range", "0-255", "--amount", "-40"},
     "Saturation \u221240 on entries 0\u2013255",
     slid(sheet::adjustSaturation, entries(0, 255), -40)},
    {"Saturate",
     {"saturation", "--range", "16-31", "--amount", "100"},
     "Saturation +100 on entries 16\u201331",
     slid(sheet::adjustSaturation, entries(16, 31), 100)},
    {"Lighten",
     {"lightness", "--range", "100-131", "--amount", "25"},
     "Lightness +25 on entries 100\u2013131",
     slid(sheet::adjustLightness, entries(100, 131), 25)},
    {"Darken",
     {"lightness", "--range", "100-131", "--amount", "-100"},
     "Lightness \u2212100 on entries 100\u2013131",
     slid(sheet::adjustLightness, entries(100, 131), -100)},
    {"SwapGreenAndBlue",
     {"swap-channels", "--range", "8-23", "--order", "rbg"},
     "Swap green and blue on entries 8\u201323",
     swapped(entries(8, 23), sheet::ChannelOrder::Rbg)},
    {"SwapRedAndGreen",
     {"swap-channels", "--range", "8-23", "--order", "grb"},
     "Swap red and green on entries 8\u201323",
     swapped(entries(8, 23), sheet::ChannelOrder::Grb)},
    {"SwapRedAndBlue",
     {"swap-channels", "--range", "8-23", "--order", "bgr"},
     "Swap red and blue on entries 8\u201323",
     swapped(entries(8, 23), sheet::ChannelOrder::Bgr)},
    {"RotateToGbr",
     {"swap-channels", "--range", "8-23", "--order", "gbr"},
     "Rotate channels RGB \u2192 GBR on entries 8\u201323",
     swapped(entries(8, 23), sheet::ChannelOrder::Gbr)},
    {"RotateToBrg",
     {"swap-channels", "--range", "8-23", "--order", "brg"},
     "Rotate channels RGB \u2192 BRG on entries 8\u201323",
     swapped(entries(8, 23), sheet::ChannelOrder::Brg)},
    {"GradientRgb",
     {"gradient", "--range", "64-95"},
     "Gradient on entries 64\u201395",
     [](sheet::SheetBuffer& b) {
       sheet::fillGradient(b, entries(64, 95), sheet::GradientSpace::Rgb);
     }},
    {"GradientOkLab",
     {"gradient", "--oklab", "--range", "64-95"},
     "Gradient in OKLab on entries 64\u201395",
     [](sheet::SheetBuffer& b) {
       sheet::fillGradient(b, entries(64, 95), sheet::GradientSpace::OkLab);
     }},
    {"SortByLightness",
     {"sort", "--range", "48-79", "--by", "lightness"},
     "Sort by lightness on entries 48\u201379",
     [](sheet::SheetBuffer& b) {
       sheet::sortRange(b, entries(48, 79), sheet::SortKey::Lightness);
     }},
    {"SortByHue",
     {"sort", "--range", "48-79", "--by", "hue"},
     "Sort by hue on entries 48\u201379",
     [](sheet::SheetBuffer& b) { sheet::sortRange(b, entries(48, 79), sheet::SortKey::Hue); }},
    // Overlapping its source: every source is read before anything is written.
    {"CopyRangeOverItself",
     {"copy-range", "--range", "32-47", "--to", "40"},
     "Copy range to 40",
     [](sheet::SheetBuffer& b) { sheet::copyRange(b, entries(32, 47), 40); }},
    // The entries that would land past 255 are left out.
    {"CopyRangeOverTheEnd",
     {"copy-range", "--range", "16-31", "--to", "250"},
     "Copy range to 250",
     [](sheet::SheetBuffer& b) { sheet::copyRange(b, entries(16, 31), 250); }},
    // The picture's colours quantised for the range's 16 entries; the reserved bytes stay.
    {"ColoursFromPicture",
     {"colours-from", "banner.png", "--range", "32-47"},
     "Colours from banner.png into entries 32\u201347",
     [](sheet::SheetBuffer& b) {
       const std::vector<sheet::DisplayColor> colours = bannerColours(16);
       for (std::size_t k = 0; k < colours.size(); ++k)
         sheet::storeEntryColor(b, static_cast<std::uint8_t>(32 + k), colours[k]);
     }},
    // Named lower entry first, whichever comes first on the command line.
    {"SwapEntriesRemapsThePixels",
     {"swap-entries", "200", "10"},
     "Swap entries 10 and 200",
     [](sheet::SheetBuffer& b) { sheet::swapEntriesAndRemap(b, 10, 200); }},
};

class CommandTest : public ToolTest, public ::testing::WithParamInterface<CommandCase> {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    palettefile::writePaletteFile(file("team.gpl").string(), palettefile::Format::Gpl, kTeam,
                                  "team");
    palettefile::writePaletteFile(file("team.hex").string(), palettefile::Format::Hex, kTeam,
                                  "team");
    std::vector<palettefile::Rgb> whole;
    for (std::size_t i = 0; i < sheet::kPaletteEntries; ++i) whole.push_back(wholeColour(i));
    palettefile::writePaletteFile(file("whole.gpl").string(), palettefile::Format::Gpl, whole,
                                  "whole");
    writeBytes(file("banner.png"), bannerPicture());
  }
};

// The dry run says what the edit then does; the edit leaves the bytes the window's command leaves
// and one step in the journal, named as the window names it with the tool's mark; undo takes it
// back to the byte.
TEST_P(CommandTest, BytesAreTheWindowCommandsAndTheStepIsJournalled) {
  const CommandCase& c = GetParam();
  const Bytes original = seededSheet(1);
  const fs::path sheet = writeSheet("sheet.bmp", original);
  const Bytes expected = transformed(original, c.expected);
  const std::size_t changed = differing(original, expected);
  ASSERT_GT(changed, 0u) << "the fixture must show the change";
  std::vector<std::string> args = c.args;
  args.push_back("sheet.bmp");

  std::vector<std::string> dry = args;
  dry.insert(dry.begin() + 1, "--dry-run");
  const ToolRun trial = tool(dry);
  EXPECT_EQ(trial.status, 0) << trial.err;
  EXPECT_EQ(trial.out,
            "sheet.bmp: " + c.step + ": " + std::to_string(changed) + " bytes would change\n");
  EXPECT_TRUE(sameBytes(original, readBytes(sheet)));
  EXPECT_FALSE(fs::exists(journalOf(sheet))) << "a dry run wrote the journal";

  const ToolRun run = tool(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "sheet.bmp: " + c.step + ": " + std::to_string(changed) + " bytes changed\n");
  // Rows at once are a group, whose id is said besides (see ImportRowsIsOneGroup...).
  std::string said = run.err;
  EXPECT_EQ(takeGroupLine(said).has_value(),
            std::find(args.begin(), args.end(), "--rows") != args.end());
  EXPECT_EQ(said, c.said);
  EXPECT_TRUE(sameBytes(expected, readBytes(sheet)));
  EXPECT_EQ(historyRows(sheet), (std::vector<std::string>{"Opened sheet.bmp", c.step + kSuffix}));

  const ToolRun undo = tool({"undo", "sheet.bmp"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, "sheet.bmp: Undo " + c.step + kSuffix + "\n");
  EXPECT_TRUE(sameBytes(original, readBytes(sheet)));
}

INSTANTIATE_TEST_SUITE_P(Tool, CommandTest, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return info.param.name; });

// The picture is read and quantised once: every sheet gets the same colours. One that cannot be
// read is refused before any sheet is touched.
TEST_F(ToolTest, ColoursFromAPictureGoIntoEverySheetOrNone) {
  const Bytes a = seededSheet(2);
  const Bytes b = seededSheet(3);
  writeSheet("a.bmp", a);
  writeSheet("b.bmp", b);
  writeBytes(file("banner.png"), bannerPicture());
  writeBytes(file("notes.txt"), {'h', 'i'});
  struct Refused {
    std::string picture;
    std::string err;
  };
  for (const Refused& r :
       {Refused{"notes.txt", "palette-tool: notes.txt: it is neither a BMP, a PNG nor a JPEG\n"},
        Refused{"missing.png",
                "palette-tool: missing.png: cannot open for reading: No such file or "
                "directory\n"}}) {
    const ToolRun refused = tool({"colours-from", r.picture, "--range", "0-7", "a.bmp", "b.bmp"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, r.err);
  }
  EXPECT_TRUE(sameBytes(a, readBytes(file("a.bmp"))));
  EXPECT_TRUE(sameBytes(b, readBytes(file("b.bmp"))));
  EXPECT_FALSE(fs::exists(journalOf(file("a.bmp"))));

  const ToolRun run =
      tool({"colours-from", "banner.png", "--range", "100", "-j", "2", "a.bmp", "b.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto one = [](sheet::SheetBuffer& buffer) {
    sheet::storeEntryColor(buffer, 100, bannerColours(1).front());
  };
  EXPECT_TRUE(sameBytes(transformed(a, one), readBytes(file("a.bmp"))));
  EXPECT_TRUE(sameBytes(transformed(b, one), readBytes(file("b.bmp"))));
  EXPECT_EQ(historyRows(file("b.bmp")).back(), "Colours from banner.png into entry 100"s + kSuffix);
}

// Run again on what it left, a command changes nothing and records no step.
TEST_F(ToolTest, ARepeatedPreviewChangesNothingAndAddsNoStep) {
  const fs::path sheet = writeSheet("sheet.bmp", seededSheet(2));
  ASSERT_EQ(tool({"preview", "--sprite-row", "1", "sheet.bmp"}).status, 0);
  const Bytes once = readBytes(sheet);
  const ToolRun again = tool({"preview", "--sprite-row", "1", "sheet.bmp"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "sheet.bmp: Preview rows 1 and 9: nothing changed\n");
  EXPECT_TRUE(sameBytes(once, readBytes(sheet)));
  EXPECT_EQ(historyRows(sheet).size(), 2u);
}

// A range slider's command on many sheets starts from each sheet's colours as it is edited: a
// sheet named twice is shifted twice, as two drags in the window would shift it.
TEST_F(ToolTest, ASliderCommandStartsFromEachSheetsOwnColours) {
  const Bytes a = seededSheet(2);
  const Bytes b = seededSheet(3);
  writeSheet("a.bmp", a);
  writeSheet("b.bmp", b);
  const auto shift = slid(sheet::shiftHue, entries(20, 90), 75);
  const ToolRun run =
      tool({"hue", "--range", "20-90", "--degrees", "75", "-j", "2", "a.bmp", "b.bmp", "a.bmp"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(sameBytes(transformed(transformed(a, shift), shift), readBytes(file("a.bmp"))));
  EXPECT_TRUE(sameBytes(transformed(b, shift), readBytes(file("b.bmp"))));
  const std::string step = "Hue +75\u00B0 on entries 20\u201390"s + kSuffix;
  EXPECT_EQ(historyRows(file("a.bmp")), (std::vector<std::string>{"Opened a.bmp", step, step}));
}

// --- Export and info: read only ------------------------------------------------------------------

struct ExportCase {
  std::string name;
  std::vector<std::string> options;
  std::string output;
  palettefile::Format format;
  int row;  // -1: the whole palette
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

const ExportCase kExports[] = {
    {"JascByExtension", {}, "out.pal", palettefile::Format::Jasc, -1},
    {"GimpRow", {"--row", "5"}, "out.gpl", palettefile::Format::Gpl, 5},
    {"GimpPalette", {}, "all.gpl", palettefile::Format::Gpl, -1},
    {"RiffByName", {"--format", "riff"}, "out.pal", palettefile::Format::Riff, -1},
    {"Act", {}, "out.act", palettefile::Format::Act, -1},
    {"HexRow", {"--row", "15"}, "out.hex", palettefile::Format::Hex, 15},
    {"PaintNetRow", {"--row", "0"}, "out.txt", palettefile::Format::PaintNet, 0},
};

class ExportTest : public ToolTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportTest, WritesTheSheetsColoursAndLeavesTheSheet) {
  const ExportCase& c = GetParam();
  const Bytes original = seededSheet(3);
  const fs::path sheet = writeSheet("sheet.bmp", original);
  std::vector<std::string> args{"export"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {"-o", c.output, "sheet.bmp"});
  const ToolRun run = tool(args);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<palettefile::Rgb> colours;
  const int first = c.row < 0 ? 0 : c.row * 16;
  const int count = c.row < 0 ? 256 : 16;
  for (int i = first; i < first + count; ++i) {
    const editor::test::Entry e = editor::test::entryAt(original, i);
    colours.push_back({e.red, e.green, e.blue});
  }
  // The palette is named by the sheet's file and the row, where the format has a name.
  const std::string name = c.row < 0 ? "sheet.bmp" : "sheet.bmp row " + std::to_string(c.row);
  EXPECT_TRUE(
      sameBytes(palettefile::writePalette(c.format, colours, name), readBytes(file(c.output))));
  EXPECT_TRUE(sameBytes(original, readBytes(sheet)));
}

INSTANTIATE_TEST_SUITE_P(Tool, ExportTest, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return info.param.name; });

TEST_F(ToolTest, InfoCountsThePixelsOfEachRowAndEntry) {
  // Every pixel in row 0 at column (x & 15): 488 * 16 pixels an entry; one pixel moved to entry
  // 201 puts row 12 in use.
  Bytes bytes = seededSheet(4);
  for (std::size_t r = 0; r < sheet::kStoredRows; ++r)
    for (std::size_t x = 0; x < sheet::kRowStride; ++x)
      bytes[sheet::storedRowOffset(r, x)] = static_cast<std::uint8_t>(x & 15);
  bytes[sheet::storedRowOffset(0, 0)] = 201;
  editor::test::setEntry(bytes, 201, {0x30, 0x20, 0x10, 0x99});
  writeSheet("sheet.bmp", bytes);

  const ToolRun json = tool({"info", "--json", "sheet.bmp"});
  ASSERT_EQ(json.status, 0) << json.err;
  for (const char* part : {"\"path\": \"sheet.bmp\"", "\"size\": 126006", "\"pixelOffset\": 1078",
                           "{\"row\": 0, \"used\": true, \"pixels\": 124927}",
                           "{\"row\": 1, \"used\": false, \"pixels\": 0}",
                           "{\"row\": 12, \"used\": true, \"pixels\": 1}",
                           "{\"index\": 0, \"colour\": \"#000000\", \"pixels\": 7807}",
                           "{\"index\": 201, \"colour\": \"#102030\", \"pixels\": 1}"})
    EXPECT_TRUE(editor::test::mentions(json.out, part));
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '#'), 256 + 17);

  const ToolRun text = tool({"info", "sheet.bmp"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(editor::test::mentions(text.out, "row 12: used, 1 pixels"));
  EXPECT_TRUE(editor::test::mentions(text.out, "entry 201 #102030: 1 pixels"));
}

// "-o -" is standard output, for export and info alike, and no file named "-" is made; "-o FILE"
// puts the report into FILE instead.
TEST_F(ToolTest, OutputDashIsStandardOutput) {
  const Bytes original = seededSheet(3);
  writeSheet("sheet.bmp", original);
  std::vector<palettefile::Rgb> row;
  for (int i = 16 * 7; i < 16 * 8; ++i) {
    const editor::test::Entry e = editor::test::entryAt(original, i);
    row.push_back({e.red, e.green, e.blue});
  }
  const ToolRun exported =
      tool({"export", "--row", "7", "--format", "act", "-o", "-", "sheet.bmp"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  EXPECT_TRUE(sameBytes(palettefile::writePalette(palettefile::Format::Act, row, "sheet"),
                        Bytes(exported.out.begin(), exported.out.end())));

  const ToolRun report = tool({"info", "--json", "sheet.bmp"});
  ASSERT_EQ(report.status, 0) << report.err;
  const ToolRun dash = tool({"info", "--json", "-o", "-", "sheet.bmp"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, report.out);
  EXPECT_FALSE(fs::exists(fs::symlink_status(file("-"))));

  const ToolRun toFile = tool({"info", "--json", "-o", "report.json", "sheet.bmp"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  const Bytes written = readBytes(file("report.json"));
  EXPECT_EQ(std::string(written.begin(), written.end()), report.out);
  EXPECT_TRUE(sameBytes(original, readBytes(file("sheet.bmp"))));
}

// The report stays valid UTF-8 JSON whatever bytes the file's name holds: "path" with U+FFFD for
// each bad sequence, and "path_bytes" with the name's bytes, only for a name that needs it.
TEST_F(ToolTest, InfoJsonOfANameThatIsNotUtf8) {
  const std::string latin1 = "knight\xFF.bmp";
  writeSheet(latin1, seededSheet(4));
  writeSheet(
      "r\xC3\xB8"
      "dt.bmp",
      seededSheet(4));
  const ToolRun bad = tool({"info", "--json", latin1});
  ASSERT_EQ(bad.status, 0) << bad.err;
  EXPECT_TRUE(editor::test::mentions(bad.out,
                                     "  \"path\": \"knight\xEF\xBF\xBD.bmp\",\n"
                                     "  \"path_bytes\": [107, 110, 105, 103, 104, 116, "
                                     "255, 46, 98, 109, 112],\n"));
  EXPECT_EQ(bad.out.find('\xFF'), std::string::npos) << "a raw byte 0xFF in the JSON";

  const ToolRun good = tool({"info", "--json",
                             "r\xC3\xB8"
                             "dt.bmp"});
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(editor::test::mentions(good.out,
                                     "  \"path\": \"r\xC3\xB8"
                                     "dt.bmp\",\n  \"size\""));
  EXPECT_FALSE(editor::test::mentions(good.out, "path_bytes"));
}

// --- Teams: read only ----------------------------------------------------------------------------

constexpr colour::Srgb8 kRed = {200, 40, 40};
constexpr colour::Srgb8 kGreen = {60, 136, 40};

// Sprite rows of greys, row k of lightness 0.1 + 0.12 k: every two apart by more than 0.1 under
// every vision. The sprite is 10 pixels of entry 0 and 30 of entry 1, 20 of them drawn in row 5
// and the others in row 0; every other pixel is in portrait row 9, which does not count. With
// `redAndGreen`, rows 2 and 3 are a red team and a green team, black at entry 0.
Bytes teamsSheet(bool redAndGreen) {
  return transformed(makeSheet(), [redAndGreen](sheet::SheetBuffer& b) {
    for (int row = 0; row < colour::kTeamRows; ++row) {
      const double lightness = 0.1 + 0.12 * row;
      const double y = lightness * lightness * lightness;
      for (int i = 0; i < colour::kTeamEntries; ++i)
        sheet::storeEntryColor(b, static_cast<std::uint8_t>(16 * row + i),
                               sheet::displayColorOf(colour::toSrgb8({y, y, y})));
    }
    if (redAndGreen) {
      sheet::storeEntryColor(b, 32, 0);
      sheet::storeEntryColor(b, 33, sheet::displayColorOf(kRed));
      sheet::storeEntryColor(b, 48, 0);
      sheet::storeEntryColor(b, 49, sheet::displayColorOf(kGreen));
    }
    for (std::size_t at = sheet::kPixelOffset; at < sheet::kSheetSize; ++at) b[at] = 0x9F;
    for (std::size_t k = 0; k < 40; ++k)
      b[sheet::kPixelOffset + 3 * k] = k < 10 ? 0x00 : k < 20 ? 0x01 : 0x51;
  });
}

// Rows 2 and 3 of teamsSheet(true) under deuteranopia: entry 0 is black in both, entry 1 counts
// 30 of the 40 pixels.
double redGreenUnderDeuteranopia() {
  const auto seen = [](colour::Srgb8 c) {
    return colour::toOkLab(colour::simulate(colour::toLinear(c), colour::Vision::Deutan));
  };
  return colour::deltaE(seen(kRed), seen(kGreen)) * 30 / 40;
}

std::string threeDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// A table per sheet and vision; the pairs under the threshold named with their vision, status 1
// for any; every sheet's report though one has close teams.
TEST_F(ToolTest, TeamsNamesThePairsUnderTheThreshold) {
  writeSheet("teams.bmp", teamsSheet(true));
  writeSheet("greys.bmp", teamsSheet(false));
  const double close = redGreenUnderDeuteranopia();
  ASSERT_LT(close, colour::kDefaultTeamThreshold);

  const ToolRun both = tool({"teams", "--vision", "normal,deutan", "teams.bmp", "greys.bmp"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, "");
  for (const std::string sheet : {"teams.bmp", "greys.bmp"})
    for (const char* vision : {"normal vision", "deuteranopia"})
      EXPECT_TRUE(editor::test::mentions(
          both.out, sheet + ": team distances under " + vision +
                        "\n         0      1      2      3      4      5      6      7\n"));
  EXPECT_TRUE(editor::test::mentions(
      both.out, "\nteams.bmp: rows 2 and 3: " + threeDecimals(close) + " under deuteranopia\n"));
  EXPECT_EQ(occurrences(both.out, ": rows "), 1u);

  const ToolRun normal = tool({"teams", "teams.bmp", "greys.bmp"});
  EXPECT_EQ(normal.status, 0);
  EXPECT_EQ(occurrences(normal.out, ": team distances under normal vision\n"), 2u);
  EXPECT_EQ(occurrences(normal.out, ": team distances under "), 2u);
  EXPECT_EQ(occurrences(normal.out, ": rows "), 0u);

  // A threshold over every distance names all 28 pairs, one of 0 none, identical rows included.
  const ToolRun wide = tool({"teams", "--threshold", "5", "greys.bmp"});
  EXPECT_EQ(wide.status, 1);
  EXPECT_EQ(occurrences(wide.out, "greys.bmp: rows "), 28u);
  EXPECT_TRUE(editor::test::mentions(wide.out, "greys.bmp: rows 6 and 7: "));
  const ToolRun none =
      tool({"teams", "--vision", "all", "--threshold", "0", "-"}, "teams.bmp\ngreys.bmp\n");
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(occurrences(none.out, ": team distances under "), 10u);
  EXPECT_EQ(occurrences(none.out, ": rows "), 0u);
}

// The JSON report: the threshold and the visions, then one element per sheet in the order given,
// its tables by vision and its close pairs, or the reason it failed.
TEST_F(ToolTest, TeamsJsonShape) {
  const Bytes bytes = teamsSheet(true);
  writeSheet("teams.bmp", bytes);
  colour::TeamColours colours;
  for (int e = 0; e < colour::kTeamRows * colour::kTeamEntries; ++e) {
    const editor::test::Entry entry = editor::test::entryAt(bytes, e);
    colours[e] = {entry.red, entry.green, entry.blue};
  }
  colour::EntryWeights weights{};
  weights[0] = 10;
  weights[1] = 30;
  const auto table = [&](colour::Vision vision, const char* name) {
    const colour::TeamTable t = colour::teamTable(colours, weights, vision);
    std::string out = std::string("        \"") + name + "\": [";
    for (int a = 0; a < colour::kTeamRows; ++a) {
      out += a == 0 ? "\n          [" : ",\n          [";
      for (int b = 0; b < colour::kTeamRows; ++b) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.6f", b == 0 ? "" : ", ", t[a][b]);
        out += number;
      }
      out += "]";
    }
    return out + "\n        ]";
  };
  char close[32];
  std::snprintf(close, sizeof close, "%.6f", redGreenUnderDeuteranopia());

  const ToolRun run = tool({"teams", "--json", "--vision", "deutan,normal", "--threshold", "0.05",
                            "teams.bmp", "missing.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "palette-tool: missing.bmp: cannot open for reading: No such file or "
            "directory\n");
  EXPECT_EQ(run.out,
            "{\n"
            "  \"threshold\": 0.05,\n"
            "  \"visions\": [\"normal\", \"deutan\"],\n"
            "  \"sheets\": [\n"
            "    {\n"
            "      \"path\": \"teams.bmp\",\n"
            "      \"tables\": {\n" +
                table(colour::Vision::Normal, "normal") + ",\n" +
                table(colour::Vision::Deutan, "deutan") +
                "\n"
                "      },\n"
                "      \"close\": [\n"
                "        {\"rows\": [2, 3], \"vision\": \"deutan\", \"distance\": " +
                close +
                "}\n"
                "      ]\n"
                "    },\n"
                "    {\"path\": \"missing.bmp\", \"error\": \"cannot open for reading: "
                "No such file or directory\"}\n"
                "  ]\n"
                "}\n");

  const ToolRun apart = tool({"teams", "--json", "teams.bmp"});
  EXPECT_EQ(apart.status, 0);
  EXPECT_TRUE(editor::test::mentions(apart.out, "      \"close\": []\n    }\n  ]\n}\n"));
}

// --- Errors --------------------------------------------------------------------------------------

struct ErrorCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string err;  // standard error, whole
  std::string out = {};
  std::string input = {};  // standard input
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

std::string hint(const std::string& command) {
  return "Run 'palette-tool" + (command.empty() ? "" : " " + command) +
         " --help' for more information.\n";
}

const ErrorCase kErrors[] = {
    {"MissingFile",
     {"preview", "--sprite-row", "2", "missing.bmp"},
     1,
     "palette-tool: missing.bmp: cannot open for reading: No such file or directory\n"},
    {"Directory",
     {"null", "folder"},
     1,
     "palette-tool: folder: cannot open for reading: it is a directory\n"},
    {"Fifo",
     {"copy-row", "1", "2", "fifo"},
     1,
     "palette-tool: fifo: cannot open for reading: it is a FIFO\n"},
    {"CheckFifo",
     {"check", "fifo"},
     1,
     "palette-tool: fifo: cannot open for reading: it is a FIFO\n"},
    {"InfoDevice",
     {"info", "--json", "/dev/null"},
     1,
     "palette-tool: /dev/null: cannot open for reading: it is a device\n"},
    {"SetEntryDevice",
     {"set-entry", "3", "#102030", "/dev/null"},
     1,
     "palette-tool: /dev/null: cannot open for reading: it is a device\n"},
    // The system refuses to open a socket at all.
    {"CheckSocket",
     {"check", "socket"},
     1,
     "palette-tool: socket: cannot open for reading: it is a socket\n"},
    {"InfoSocket",
     {"info", "socket"},
     1,
     "palette-tool: socket: cannot open for reading: it is a socket\n"},
    // A path cut at its NUL byte would name another file: the whole list is refused.
    {"NulByteInAPathFromStandardInput",
     {"set-entry", "3", "#102030", "-"},
     2,
     "palette-tool: standard input line 3: a path cannot contain a NUL byte\n" + hint("set-entry"),
     "",
     "sheet.bmp\n\nsheet.bmp\0notes.txt\n"s},
    {"NulByteAtTheEndOfTheLastLine",
     {"check", "-"},
     2,
     "palette-tool: standard input line 1: a path cannot contain a NUL byte\n" + hint("check"),
     "",
     "sheet.bmp\0"s},
    {"NotASheet",
     {"set-entry", "3", "#102030", "notes.txt"},
     1,
     "palette-tool: notes.txt: not a sheet: it is not a BMP at all (it begins with \"hi\", a BMP "
     "with \"BM\")\n"},
    {"CheckNotASheet",
     {"check", "sheet.bmp", "notes.txt"},
     1,
     "",
     "sheet.bmp: ok\nnotes.txt: not a sheet: it is not a BMP at all (it begins with \"hi\", a BMP "
     "with \"BM\")\n"},
    {"MissingPalette",
     {"import", "nothing.gpl", "sheet.bmp"},
     1,
     "palette-tool: Cannot import nothing.gpl: No such file or directory\n"},
    // --strict drops no colour: the whole import is refused, every sheet left, no history step.
    {"StrictRowOfALongerFile",
     {"import", "--strict", "--row", "3", "twenty.hex", "sheet.bmp"},
     1,
     "palette-tool: twenty.hex: 20 colours, row 3 has room for 16: --strict refuses to drop 4, "
     "nothing written\n"},
    {"StrictRowsTakenFromTheirPlaces",
     {"import", "--strict", "--rows", "0", "twenty.hex", "sheet.bmp", "sheet.bmp"},
     1,
     "palette-tool: twenty.hex: 20 colours, row 0 has room for 16: --strict refuses to drop 4, "
     "nothing written\n"},
    {"NothingToUndo", {"undo", "sheet.bmp"}, 1, "palette-tool: sheet.bmp: nothing to undo\n"},
    {"BadIndex",
     {"set-entry", "256", "#102030", "sheet.bmp"},
     2,
     "palette-tool: INDEX: Value 256 not in range 0 to 255\n" + hint("set-entry")},
    {"BadRow",
     {"copy-row", "3", "16", "sheet.bmp"},
     2,
     "palette-tool: TO: Value 16 not in range 0 to 15\n" + hint("copy-row")},
    {"BadSpriteRow",
     {"preview", "--sprite-row", "8", "sheet.bmp"},
     2,
     "palette-tool: --sprite-row: Value 8 not in range 0 to 7\n" + hint("preview")},
    {"BadColour",
     {"set-entry", "3", "#10203G", "sheet.bmp"},
     2,
     "palette-tool: COLOUR: expected #RRGGBB, found \"#10203G\"\n" + hint("set-entry")},
    {"ShortColour",
     {"set-entry", "3", "#10203", "sheet.bmp"},
     2,
     "palette-tool: COLOUR: expected #RRGGBB, found \"#10203\"\n" + hint("set-entry")},
    {"BadOption",
     {"null", "--frob", "sheet.bmp"},
     2,
     "palette-tool: The following argument was not expected: --frob\n" + hint("null")},
    {"UnknownCommand",
     {"recolour", "sheet.bmp"},
     2,
     "palette-tool: unknown command 'recolour'\n" + hint("")},
    {"NoCommand", {}, 2, "palette-tool: A subcommand is required\n" + hint("")},
    {"ExportOverTheSheet",
     {"export", "--format", "jasc", "-o", "./sheet.bmp", "sheet.bmp"},
     1,
     "palette-tool: ./sheet.bmp: cannot export over the sheet it is read from\n"},
    {"RangePastTheLastEntry",
     {"reverse", "--range", "250-256", "sheet.bmp"},
     2,
     "palette-tool: --range: the palette's entries are 0-255, found \"250-256\"\n" +
         hint("reverse")},
    {"RangeBackwards",
     {"gradient", "--range", "47-32", "sheet.bmp"},
     2,
     "palette-tool: --range: \"47-32\" runs backwards: give the first entry first, as in "
     "32-47\n" +
         hint("gradient")},
    {"RangeOfNoEntries",
     {"sort", "--range", "32-", "--by", "hue", "sheet.bmp"},
     2,
     "palette-tool: --range: expected an entry 0-255 or a range of them such as 32-47, found "
     "\"32-\"\n" +
         hint("sort")},
    {"NegativeRange",
     {"reverse", "--range=-3", "sheet.bmp"},
     2,
     "palette-tool: --range: expected an entry 0-255 or a range of them such as 32-47, found "
     "\"-3\"\n" +
         hint("reverse")},
    {"NoRange",
     {"reverse", "sheet.bmp"},
     2,
     "palette-tool: --range is required\n" + hint("reverse")},
    {"HuePastHalfATurn",
     {"hue", "--range", "0-15", "--degrees", "181", "sheet.bmp"},
     2,
     "palette-tool: --degrees: Value 181 not in range -180 to 180\n" + hint("hue")},
    {"AmountPastBlack",
     {"lightness", "--range", "0-15", "--amount", "-101", "sheet.bmp"},
     2,
     "palette-tool: --amount: Value -101 not in range -100 to 100\n" + hint("lightness")},
    {"NoAmount",
     {"saturation", "--range", "0-15", "sheet.bmp"},
     2,
     "palette-tool: --amount is required\n" + hint("saturation")},
    // Keeping the channels is no tool of the window's.
    {"ChannelOrderThatKeeps",
     {"swap-channels", "--range", "0-15", "--order", "rgb", "sheet.bmp"},
     2,
     "palette-tool: --order: rgb not in {bgr,brg,gbr,grb,rbg}\n" + hint("swap-channels")},
    {"UnknownSortKey",
     {"sort", "--range", "0-15", "--by", "red", "sheet.bmp"},
     2,
     "palette-tool: --by: red not in {hue,lightness}\n" + hint("sort")},
    {"CopyRangePastTheLastEntry",
     {"copy-range", "--range", "0-15", "--to", "256", "sheet.bmp"},
     2,
     "palette-tool: --to: Value 256 not in range 0 to 255\n" + hint("copy-range")},
    {"SwapAnEntryWithItself",
     {"swap-entries", "7", "7", "sheet.bmp"},
     2,
     "palette-tool: A and B must be two different entries, not 7 twice\n" + hint("swap-entries")},
    {"TeamsNotASheet",
     {"teams", "notes.txt"},
     1,
     "palette-tool: notes.txt: not a sheet: it is not a BMP at all (it begins with \"hi\", a BMP "
     "with \"BM\")\n"},
    {"TeamsUnknownVision",
     {"teams", "--vision", "normal,red", "sheet.bmp"},
     2,
     "palette-tool: --vision: red not in {all,normal,protan,deutan,tritan,achroma}\n" +
         hint("teams")},
    {"TeamsNegativeThreshold",
     {"teams", "--threshold", "-0.1", "sheet.bmp"},
     2,
     "palette-tool: --threshold: expected a distance of 0 or more, such as 0.1, found \"-0.1\"\n" +
         hint("teams")},
    {"UndoGroupNotAnId",
     {"undo", "--group", "12ab", "sheet.bmp"},
     2,
     "palette-tool: --group: expected a group id of 16 hex digits, as import --rows prints it, "
     "found \"12ab\"\n" +
         hint("undo")},
    {"UndoGroupAndSteps",
     {"undo", "--group", "0123456789abcdef", "--steps", "2", "sheet.bmp"},
     2,
     "palette-tool: --steps excludes --group\n" + hint("undo")},
    {"PaintNetWholePalette",
     {"export", "-o", "out.txt", "sheet.bmp"},
     2,
     "palette-tool: a Paint.NET palette holds at most 96 colours: give --row to export one row\n" +
         hint("export")},
};

class ErrorTest : public ToolTest, public ::testing::WithParamInterface<ErrorCase> {};

// Each refusal has its status and its message, and leaves every file as it was, the journal
// folder included.
TEST_P(ErrorTest, RefusesWithStatusAndMessageAndChangesNothing) {
  const ErrorCase& c = GetParam();
  writeSheet("sheet.bmp", seededSheet(5));
  writeBytes(file("notes.txt"), Bytes{'h', 'i', '\n'});
  // Twenty colours: four more than a row holds.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "#10" + std::to_string(10 + i) + "30\n";
  writeBytes(file("twenty.hex"), Bytes(twenty.begin(), twenty.end()));
  fs::create_directory(file("folder"));
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(test_support::makeSocket(file("socket")));
  const std::map<std::string, Bytes> before = contents(dir_);
  const std::size_t journals = journalCount();

  const ToolRun run = tool(c.args, c.input);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(contents(dir_), before);
  // Only undo opens the sheet's history, which starts its journal.
  if (c.name != "NothingToUndo") {
    EXPECT_EQ(journalCount(), journals);
  }
}

INSTANTIATE_TEST_SUITE_P(Tool, ErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return info.param.name; });

TEST_F(ToolTest, HelpAndVersionExitZero) {
  const ToolRun version = tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("palette-tool ") + PALETTE_EDITOR_VERSION + "\n");
  const ToolRun help = tool({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command :
       {"check",         "info",     "preview", "null",       "convert",      "set-entry",
        "copy-entry",    "copy-row", "reverse", "hue",        "saturation",   "lightness",
        "swap-channels", "gradient", "sort",    "copy-range", "swap-entries", "export",
        "import",        "demo",     "history", "undo",       "redo",         "teams"})
    EXPECT_TRUE(editor::test::mentions(help.out, std::string("\n  ") + command + " "));
  const ToolRun commandHelp = tool({"preview", "--help"});
  EXPECT_EQ(commandHelp.status, 0);
  EXPECT_TRUE(editor::test::mentions(commandHelp.out, "--sprite-row"));
}

// --- Many files ----------------------------------------------------------------------------------

// One bad file among good ones: reported on its own line, the others changed, status 1.
TEST_F(ToolTest, OneBadFileAmongManyFailsAloneAndTheOthersGoOn) {
  const Bytes a = seededSheet(6);
  const Bytes c = seededSheet(7);
  writeSheet("a.bmp", a);
  writeBytes(file("b.bmp"), Bytes(100, 'B'));
  writeSheet("c.bmp", c);
  const auto preview = [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 4, 12, false); };

  const ToolRun run = tool({"preview", "--sprite-row", "3", "-j", "3", "a.bmp", "b.bmp", "c.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.out,
      "a.bmp: Preview rows 3 and 11: " + std::to_string(differing(a, transformed(a, preview))) +
          " bytes changed\nc.bmp: Preview rows 3 and 11: " +
          std::to_string(differing(c, transformed(c, preview))) + " bytes changed\n");
  EXPECT_EQ(run.err,
            "palette-tool: b.bmp: not a sheet: it is not a BMP at all (it begins with \"BB\", a "
            "BMP with \"BM\")\n");
  EXPECT_TRUE(sameBytes(transformed(a, preview), readBytes(file("a.bmp"))));
  EXPECT_TRUE(sameBytes(Bytes(100, 'B'), readBytes(file("b.bmp"))));
  EXPECT_TRUE(sameBytes(transformed(c, preview), readBytes(file("c.bmp"))));
}

// The same batch with one worker and with eight: the same bytes, lines and order, also for a file
// named twice (its two edits follow each other) and one bad file. Paths come from standard input.
TEST_F(ToolTest, JobsGiveTheSameBytesAndOutputAsOneWorker) {
  std::string list;
  for (const char* folder : {"one", "eight"}) {
    fs::create_directory(file(folder));
    for (int i = 0; i < 24; ++i)
      writeBytes(file(folder) / ("s" + std::to_string(i) + ".bmp"), seededSheet(10 + i));
    writeBytes(file(folder) / "bad.bmp", Bytes(60, 0));
  }
  for (int i = 0; i < 24; ++i) {
    list += "s" + std::to_string(i) + ".bmp\n";
    if (i == 12) list += "bad.bmp\n./s3.bmp\n";
  }
  struct Step {
    std::vector<std::string> args;
    std::string again;  // the line of the file named twice, the second time
  };
  const Step steps[] = {
      {{"copy-entry", "17", "3"}, "./s3.bmp: Copy entry 17 to 3: nothing changed\n"},
      {{"preview", "--sprite-row", "5"}, "./s3.bmp: Preview rows 5 and 13: nothing changed\n"}};
  for (const Step& step : steps) {
    std::vector<ToolRun> runs;
    for (const auto& [folder, jobs] : {std::pair{"one", "1"}, std::pair{"eight", "8"}}) {
      std::vector<std::string> args = step.args;
      args.insert(args.end(), {"-j", jobs, "-"});
      runs.push_back(runTool(args, file(folder), list));
    }
    EXPECT_EQ(runs[0].status, 1);
    EXPECT_EQ(runs[0].err,
              "palette-tool: bad.bmp: not a sheet: it is not a BMP at all (it begins with "
              "\"\\x00\\x00\", a BMP with \"BM\")\n");
    EXPECT_EQ(std::count(runs[0].out.begin(), runs[0].out.end(), '\n'), 25);
    EXPECT_TRUE(editor::test::mentions(runs[0].out, step.again));
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
  }
  EXPECT_EQ(contents(file("one")), contents(file("eight")));
  // The file named twice has each command's step once, in order.
  EXPECT_EQ(historyRows(file("eight") / "s3.bmp"),
            (std::vector<std::string>{"Opened s3.bmp", std::string("Copy entry 17 to 3") + kSuffix,
                                      std::string("Preview rows 5 and 13") + kSuffix}));
}

// --- The history shared with the window ----------------------------------------------------------

TEST_F(ToolTest, UndoRedoAndHistoryWorkOnTheWindowsJournal) {
  const Bytes original = seededSheet(8);
  const fs::path sheet = writeSheet("sheet.bmp", original);
  const Bytes previewed = transformed(
      original, [](sheet::SheetBuffer& b) { sheet::assignPaletteRows(b, 3, 11, false); });
  ASSERT_EQ(tool({"preview", "--sprite-row", "2", "sheet.bmp"}).status, 0);
  ASSERT_EQ(tool({"copy-entry", "5", "6", "sheet.bmp"}).status, 0);

  ToolRun history = tool({"history", "sheet.bmp"});
  EXPECT_EQ(history.status, 0);
  EXPECT_EQ(history.out,
            "  0  Opened sheet.bmp\n"
            "  1  Preview rows 2 and 10 (palette-tool)\n"
            "> 2  Copy entry 5 to 6 (palette-tool)\n");

  const ToolRun undo = tool({"undo", "--steps", "2", "sheet.bmp"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out,
            "sheet.bmp: Undo Copy entry 5 to 6 (palette-tool)\n"
            "sheet.bmp: Undo Preview rows 2 and 10 (palette-tool)\n");
  EXPECT_TRUE(sameBytes(original, readBytes(sheet)));
  const ToolRun tooMany = tool({"redo", "--steps", "3", "sheet.bmp"});
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_EQ(tooMany.err, "palette-tool: sheet.bmp: only 2 steps to redo\n");
  EXPECT_TRUE(sameBytes(original, readBytes(sheet)));

  const ToolRun redo = tool({"redo", "sheet.bmp"});
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_EQ(redo.out, "sheet.bmp: Redo Preview rows 2 and 10 (palette-tool)\n");
  EXPECT_TRUE(sameBytes(previewed, readBytes(sheet)));
  history = tool({"history", "sheet.bmp"});
  EXPECT_EQ(history.out,
            "  0  Opened sheet.bmp\n"
            "> 1  Preview rows 2 and 10 (palette-tool)\n"
            "  2  Copy entry 5 to 6 (palette-tool)  [undone]\n");
}

// The editor behind the window opens the sheet the tool changed: its History panel lists the
// tool's step, and its Undo takes it back.
TEST_F(ToolTest, TheWindowListsAndUndoesTheToolsStep) {
  const Bytes original = seededSheet(9);
  const fs::path sheet = writeSheet("sheet.bmp", original);
  ASSERT_EQ(tool({"null", "sheet.bmp"}).status, 0);

  editor::test::FakeWindowHost host;
  editor::PaletteEditor editor(host);
  host.dialogAnswers.push_back(sheet.string());
  editor.windowCreated();
  editor.windowActivated();
  ASSERT_EQ(host.errors, std::vector<std::string>{});
  const editor::HistoryView view = editor.historyView();
  EXPECT_EQ(view.rows,
            (std::vector<std::string>{"Opened sheet.bmp", "Null palette (palette-tool)"}));
  EXPECT_EQ(view.current, 1u);
  EXPECT_EQ(view.undoText, "Undo Null palette (palette-tool)");
  editor.undo();
  EXPECT_EQ(host.errors, std::vector<std::string>{});
  EXPECT_TRUE(sameBytes(original, readBytes(sheet)));
}

// Rows imported into many sheets are one group: its id is said once, every sheet's step carries
// it, and `undo --group` takes the group back in each sheet that still holds its step, naming
// the others with why and failing.
TEST_F(ToolTest, ImportRowsIsOneGroupThatUndoGroupTakesBack) {
  const std::vector<std::string> names = {"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
  std::vector<Bytes> originals;
  for (std::size_t i = 0; i < names.size(); ++i) {
    originals.push_back(seededSheet(40 + static_cast<int>(i)));
    writeSheet(names[i], originals.back());
  }
  writeSheet("knight.bmp", seededSheet(60));
  std::vector<std::string> args = {"import", "knight.bmp", "--rows", "0-7", "-j", "2"};
  args.insert(args.end(), names.begin(), names.end());
  const ToolRun run = tool(args);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string err = run.err;
  const std::optional<document::GroupId> group = takeGroupLine(err);
  ASSERT_TRUE(group.has_value()) << run.err;
  EXPECT_FALSE(takeGroupLine(err).has_value()) << "said twice: " << run.err;
  const std::string step = "Import knight.bmp into rows 0\u20137 (palette-tool)";
  for (const std::string& name : names) {
    sheet::SheetBuffer buffer;
    document::SheetDocument doc(buffer);
    doc.open(file(name).string());
    ASSERT_EQ(doc.history().size(), 1u) << name;
    EXPECT_EQ(doc.history().name(0), step) << name;
    EXPECT_EQ(doc.history().group(0), *group) << name;
  }
  // b is written by a program that keeps no history; c takes a step of the tool's after the
  // group's.
  Bytes elsewhere = readBytes(file("b.bmp"));
  elsewhere[sheet::kPixelOffset + 9] ^= 0x55;
  writeBytes(file("b.bmp"), elsewhere);
  ASSERT_EQ(tool({"set-entry", "200", "#102030", "c.bmp"}).status, 0);
  const Bytes edited = readBytes(file("c.bmp"));

  std::vector<std::string> undo = {"undo", "--group", document::groupText(*group)};
  undo.insert(undo.end(), names.begin(), names.end());
  undo.push_back("missing.bmp");
  const ToolRun undone = tool(undo);
  EXPECT_EQ(undone.status, 1);
  EXPECT_EQ(undone.out, "a.bmp: Undo " + step + "\nd.bmp: Undo " + step + "\n");
  EXPECT_EQ(undone.err,
            "palette-tool: b.bmp: skipped: changed since by another program\n"
            "palette-tool: c.bmp: skipped: its history has moved on\n"
            "palette-tool: missing.bmp: cannot open for reading: No such file or directory\n");
  EXPECT_TRUE(sameBytes(originals[0], readBytes(file("a.bmp"))));
  EXPECT_TRUE(sameBytes(elsewhere, readBytes(file("b.bmp"))));
  EXPECT_TRUE(sameBytes(edited, readBytes(file("c.bmp"))));
  EXPECT_TRUE(sameBytes(originals[3], readBytes(file("d.bmp"))));

  // Once more: the group's steps are undone already.
  const ToolRun again = tool({"undo", "--group", document::groupText(*group), "a.bmp"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "palette-tool: a.bmp: skipped: its step of the group is undone already\n");
}

// --- Demo tools ----------------------------------------------------------------------------------

// The tool's demo commands write what the window's demo buttons write.
TEST_F(ToolTest, DemoCommandsWriteWhatTheWindowsToolsWrite) {
  for (const char* folder : {"tool", "window"}) {
    const fs::path root = file(folder);
    fs::create_directories(root / "raw demo");
    fs::create_directories(root / "raw");
    fs::create_directories(root / "release");
    writeBytes(root / "raw demo" / "knight.bmp", seededSheet(11));
    writeBytes(root / "raw" / "knight.bmp", seededSheet(12));
    writeBytes(root / "open.bmp", seededSheet(13));
  }
  const ToolRun standard = tool({"demo", "standard", "tool"});
  EXPECT_EQ(standard.status, 0) << standard.err;
  const ToolRun custom = tool({"demo", "custom", "tool", "tool/open.bmp"});
  EXPECT_EQ(custom.status, 0) << custom.err;
  EXPECT_EQ(custom.out, "tool/demosprite.bmp: written\n");

  sheet::SheetBuffer sheetBuffer;
  sheet::SheetBuffer newSheet;
  demo::DemoSprites tools(sheetBuffer, newSheet);
  tools.standardClick(file("window").string());
  sheet::SheetFile(sheetBuffer).readWhole(file("window/open.bmp").string());
  tools.CustomClick(file("window").string());

  const std::map<std::string, Bytes> written = contents(file("tool"));
  EXPECT_EQ(written.size(), 3u + 16u + 1u);
  EXPECT_EQ(written, contents(file("window")));
}

}  // namespace
}  // namespace cli_test
