#include "cli/Tool.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Batch.h"
#include "cli/Info.h"
#include "cli/SheetTasks.h"
#include "cli/Teams.h"
#include "colour/Vision.h"
#include "demo/DemoSprites.h"
#include "document/RangeCommands.h"
#include "document/RowsBatch.h"
#include "palettefile/FormatTable.h"
#include "palettefile/PaletteFile.h"
#include "palettefile/SheetExchange.h"
#include "picture/Picture.h"
#include "picture/Quantise.h"
#include "sheet/SheetError.h"
#include "version/Version.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "palette-tool";
constexpr int kLastEntry = static_cast<int>(sheet::kPaletteEntries) - 1;
constexpr int kLastRow = static_cast<int>(sheet::kPaletteRows) - 1;
// The sprite rows, numbered as the grid shows them; each has its portrait row this far below.
constexpr int kLastSpriteRow = kLastRow / 2;
constexpr int kPortraitRowDistance = kLastSpriteRow + 1;

// The channel orders of the window's Range menu, by the old channels the new red, green and blue
// are taken from; "rgb" would keep them.
const std::map<std::string, sheet::ChannelOrder> kChannelOrders = {
    {"rbg", sheet::ChannelOrder::Rbg},
    {"grb", sheet::ChannelOrder::Grb},
    {"bgr", sheet::ChannelOrder::Bgr},
    {"gbr", sheet::ChannelOrder::Gbr},
    {"brg", sheet::ChannelOrder::Brg}};
const std::map<std::string, sheet::SortKey> kSortKeys = {{"lightness", sheet::SortKey::Lightness},
                                                         {"hue", sheet::SortKey::Hue}};

template <typename Value>
std::vector<std::string> namesOf(const std::map<std::string, Value>& names) {
  std::vector<std::string> keys;
  for (const auto& [name, value] : names) keys.push_back(name);
  return keys;
}

// "#RRGGBB", or the same without the '#' (which a shell takes for a comment unless quoted).
const CLI::Validator kColour(
    [](std::string& text) {
      return sheet::parseHexColour(text) ? std::string()
                                         : "expected #RRGGBB, found \"" + text + "\"";
    },
    "#RRGGBB", "colour");

// A distance in OKLab: a finite number, 0 or more.
const CLI::Validator kDistance(
    [](std::string& text) {
      double value = 0;
      const char* end = text.data() + text.size();
      const auto [stop, error] = std::from_chars(text.data(), end, value);
      return error == std::errc() && stop == end && value >= 0 && std::isfinite(value)
                 ? std::string()
                 : "expected a distance of 0 or more, such as 0.1, found \"" + text + "\"";
    },
    "D", "distance");

// "32-47" is 32 to 47, both included; "32" is 32 alone: entries, or palette rows.
struct Bounds {
  int first = 0;
  int last = 0;
  // Why the text names no range; empty when it does.
  std::string problem;
};

// `what` names the things counted ("entry", "entries"), `last` the highest one there is.
Bounds parseBounds(const std::string& text, int last, const char* one, const char* many) {
  const auto number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const char* end = digits.data() + digits.size();
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
  };
  const std::string_view whole(text);
  const std::size_t dash = whole.find('-');
  const std::optional<int> from = number(whole.substr(0, dash));
  const std::optional<int> to =
      dash == std::string_view::npos ? from : number(whole.substr(dash + 1));
  const std::string span = "0-" + std::to_string(last);
  Bounds bounds;
  if (!from || !to) {
    bounds.problem = std::string("expected an ") + one + " " + span +
                     " or a range of them such as " + (last > 15 ? "32-47" : "0-7") + ", found \"" +
                     text + "\"";
  } else if (*from > last || *to > last) {
    bounds.problem =
        std::string("the palette's ") + many + " are " + span + ", found \"" + text + "\"";
  } else if (*from > *to) {
    bounds.problem = "\"" + text + "\" runs backwards: give the first " + one + " first, as in " +
                     std::to_string(*to) + "-" + std::to_string(*from);
  } else {
    bounds.first = *from;
    bounds.last = *to;
  }
  return bounds;
}

struct EntryRange {
  sheet::Selection selection;
  std::string problem;
};

EntryRange parseRange(const std::string& text) {
  const Bounds bounds = parseBounds(text, kLastEntry, "entry", "entries");
  EntryRange range{{}, bounds.problem};
  if (bounds.problem.empty())
    for (int i = bounds.first; i <= bounds.last; ++i)
      range.selection.push_back(static_cast<std::uint8_t>(i));
  return range;
}

Bounds parseRows(const std::string& text) { return parseBounds(text, kLastRow, "row", "rows"); }

// The id `import --rows` prints.
const CLI::Validator kGroup(
    [](std::string& text) {
      return document::parseGroupText(text)
                 ? std::string()
                 : "expected a group id of 16 hex digits, as import --rows prints it, found \"" +
                       text + "\"";
    },
    "ID", "group id");

const CLI::Validator kRange([](std::string& text) { return parseRange(text).problem; }, "A-B",
                            "entry range");
const CLI::Validator kRows([](std::string& text) { return parseRows(text).problem; }, "A-B",
                           "row range");

// A list of paths on standard input that cannot be taken as given: a usage error.
struct InputProblem {
  std::string message;
};

// The file arguments with each "-" replaced by the lines of `in`; standard input is read once. A
// line holding a NUL byte is refused: the system would take the path only up to it, another file.
std::vector<std::string> expandPaths(const std::vector<std::string>& given, std::istream& in) {
  std::vector<std::string> paths;
  bool readInput = false;
  for (const std::string& path : given) {
    if (path != "-") {
      paths.push_back(path);
      continue;
    }
    if (readInput) continue;
    readInput = true;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line.find('\0') != std::string::npos)
        throw InputProblem{"standard input line " + std::to_string(number) +
                           ": a path cannot contain a NUL byte"};
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) paths.push_back(line);
    }
  }
  return paths;
}

// "-o -" is standard output.
bool toStandardOutput(const std::string& output) { return output.empty() || output == "-"; }

// The options every command on many files takes.
struct Batch {
  std::vector<std::string> files;
  unsigned jobs = document::defaultJobs();
  bool dryRun = false;
  double wait = 5;
};

// How long a command waits for another program's lock on a sheet, in seconds.
constexpr double kDefaultWait =
    std::chrono::duration<double>(document::SheetLock::kDefaultWait).count();
constexpr double kLongestWait = 24 * 60 * 60;

// The amount of the Saturation and Lightness tools, within their sliders' range.
void addAmount(CLI::App* command, int& amount, const char* help) {
  command->add_option("--amount", amount, help)
      ->required()
      ->check(CLI::Range(-document::kAmountLimit, document::kAmountLimit));
}

void addWait(CLI::App* command, double& seconds) {
  command
      ->add_option("--wait", seconds,
                   "seconds to wait for another program changing a sheet before that sheet "
                   "fails (default 5)")
      ->check(CLI::Range(0.0, kLongestWait));
}

void addFiles(CLI::App* command, Batch& batch, bool changesSheets, bool locksSheets = true) {
  command->add_option("FILE", batch.files, "sheets; - reads their paths from standard input")
      ->required();
  command
      ->add_option("-j,--jobs", batch.jobs,
                   "files worked on at once (default: the processor's cores)")
      ->check(CLI::PositiveNumber);
  if (changesSheets)
    command->add_flag("--dry-run", batch.dryRun, "say what would change and write nothing");
  if (locksSheets) addWait(command, batch.wait);
}

struct Options {
  Batch batch;
  std::string file;
  bool json = false;
  int spriteRow = 0;
  std::optional<int> portraitRow;
  bool oldLayout = false;
  std::string layout;
  int index = 0;
  std::string colour;
  int from = 0;
  int to = 0;
  std::optional<int> row;
  std::string rows;
  std::optional<std::string> format;
  std::string output;
  std::string palette;
  std::string directory;
  std::size_t steps = 1;
  std::string group;
  std::string range;
  int degrees = 0;
  int amount = 0;
  std::string order;
  bool oklab = false;
  std::string sortKey;
  std::vector<std::string> visions = {"normal"};
  double threshold = colour::kDefaultTeamThreshold;
  std::vector<std::string> pictures;
  bool force = false;
  bool strict = false;
};

void addRange(CLI::App* command, std::string& range) {
  command->add_option("--range", range, "entries A to B, 0-255 (A-B, both included), or A alone")
      ->required()
      ->check(kRange);
}

class Tool {
 public:
  Tool(std::istream& in, std::ostream& out, std::ostream& err) : in_(in), out_(out), err_(err) {
    documentOptions_.nameSuffix = kSuffix;
    define();
  }

  int run(const std::vector<std::string>& args);

 private:
  // What a subcommand does once the command line is parsed; returns the exit status.
  using Handler = std::function<int()>;

  // The subcommands, a group at a time, in the order --help lists them.
  void define();
  void defineReports();
  void defineLayoutCommands();
  void definePaletteCommands();
  void defineRecolourTools();
  void defineEntryTools();
  void definePaletteFiles();
  void defineMakeSheet();
  void defineDemo();
  void defineHistory();
  CLI::App* command(const char* name, const char* description, Handler handler);
  // One of the window's Range tools: a command on the entries of --range.
  CLI::App* rangeTool(const char* name, const char* description, Handler handler);

  // The command line into the options; the exit status when that ends the run (help, the
  // version, a usage error), nothing when a handler is to run. `named` is the command the first
  // argument names, empty when it names none.
  std::optional<int> parse(const std::vector<std::string>& args, const std::string& named);
  int usage(const std::string& message, const std::string& command);
  int fileFailure(const std::string& path, const std::exception& error);

  // Each sheet's step is of `group` when it is not 0.
  int edit(const std::function<document::SheetCommand(Worker&)>& command,
           document::GroupId group = 0);
  int edit(const document::SheetCommand& command, document::GroupId group = 0);
  // The entries --range names, as the window's selection.
  sheet::Selection selection() const;
  int onFiles(const FileTask& task);
  int previewRows();
  int convertLayout();
  int swapTwoEntries();
  int writeInfo();
  int compareTeams();
  int exportPalette();
  // The palette file's bytes onto standard output, for "-o -".
  int exportToStandardOutput(palettefile::Format format,
                             const std::vector<palettefile::Rgb>& colours);
  int importPalette();
  // The range's entries from the colours of the picture named, quantised once for every sheet.
  int coloursFromPicture();
  int makeSheets();
  // One picture of make-sheet into the sheet `target`; false when it failed, which it says.
  bool makeSheet(document::SheetDocument& document, const std::string& picture,
                 const std::string& target);
  int runDemo();
  int showHistory();
  // `move` (undoSheet or redoSheet) on every file, --steps steps.
  int moveSteps(FileReport (*move)(Worker&, const std::string&, std::size_t));
  // `undo`: --steps steps, or the step of --group.
  int undoSteps();

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  document::SheetDocument::Options documentOptions_;
  CLI::App app_{
      "The palette editor's sheet commands on many sheets at once, each change an edit "
      "of its own recorded in the sheet's history as the window records it.",
      kName};
  Options o_;
  // What each subcommand does, by its name: the names a first argument may give.
  std::map<std::string, Handler> handlers_;
  CLI::App* demoStandard_ = nullptr;
};

CLI::App* Tool::command(const char* name, const char* description, Handler handler) {
  handlers_.emplace(name, std::move(handler));
  return app_.add_subcommand(name, description);
}

CLI::App* Tool::rangeTool(const char* name, const char* description, Handler handler) {
  CLI::App* tool = command(name, description, std::move(handler));
  addRange(tool, o_.range);
  return tool;
}

void Tool::define() {
  app_.set_version_flag("--version", std::string(kName) + " " + PALETTE_EDITOR_VERSION);
  app_.require_subcommand(1);
  app_.footer(
      "Exit status: 0 when every file succeeded, 1 when any failed, 2 for a usage error.\n"
      "Run 'palette-tool COMMAND --help' for a command's options.");
  defineReports();
  defineLayoutCommands();
  definePaletteCommands();
  defineRecolourTools();
  defineEntryTools();
  definePaletteFiles();
  defineMakeSheet();
  defineDemo();
  defineHistory();
}

// What a sheet holds, changing nothing.
void Tool::defineReports() {
  CLI::App* check =
      command("check", "the sheet check: \"FILE: ok\" or \"FILE: not a sheet: <reason>\"", [this] {
        return onFiles([](Worker&, const std::string& path) { return checkSheet(path); });
      });
  addFiles(check, o_.batch, false, false);

  CLI::App* info =
      command("info", "size, layout, the palette rows and entries the pixels use, the palette",
              [this] { return writeInfo(); });
  info->add_flag("--json", o_.json,
                 "one JSON object; a path that is not UTF-8 has U+FFFD for each bad sequence in "
                 "\"path\", and its bytes as numbers in \"path_bytes\"");
  info->add_option("-o,--output", o_.output,
                   "the file to write the report to; - (the default) "
                   "is standard output");
  info->add_option("FILE", o_.file, "a sheet")->required();

  CLI::App* teams =
      command("teams",
              "how far apart the eight sprite rows' teams look, as a table per vision; status 1 "
              "when two are closer than the threshold",
              [this] { return compareTeams(); });
  std::vector<std::string> visions = {"all"};
  for (const colour::Vision vision : colour::kVisions)
    visions.emplace_back(colour::visionKeyword(vision));
  teams
      ->add_option("--vision", o_.visions,
                   "normal, protan, deutan, tritan, achroma (the full deficiency each) or all; "
                   "several with commas or again (default normal)")
      ->delimiter(',')
      // One value a use, so that the sheets after it are not taken for visions.
      ->allow_extra_args(false)
      ->check(CLI::IsMember(visions));
  teams
      ->add_option("--threshold", o_.threshold,
                   "the distance in OKLab under which two teams are too alike (default 0.1)")
      ->check(kDistance);
  teams->add_flag("--json", o_.json, "one JSON object on all the sheets");
  teams->add_option("FILE", o_.batch.files, "sheets; - reads their paths from standard input")
      ->required();
}

// The sheet commands on the pixels: into other palette rows, or into the other layout.
void Tool::defineLayoutCommands() {
  CLI::App* preview = command("preview",
                              "what a Color Edit release does: every pixel into a sprite row, the "
                              "portrait into a portrait row",
                              [this] { return previewRows(); });
  preview->add_option("--sprite-row", o_.spriteRow, "0-7, row 0 at the top as the grid shows it")
      ->required()
      ->check(CLI::Range(0, kLastSpriteRow));
  preview->add_option("--portrait-row", o_.portraitRow, "0-15 (default: the sprite row + 8)")
      ->check(CLI::Range(0, kLastRow));
  preview->add_flag("--old-layout", o_.oldLayout, "find the portrait in the old layout's place");
  addFiles(preview, o_.batch, true);

  CLI::App* null =
      command("null", "Null palette: every pixel, portrait included, into palette row 0",
              [this] { return edit(document::nullPalette(o_.oldLayout)); });
  null->add_flag("--old-layout", o_.oldLayout, "find the portrait in the old layout's place");
  addFiles(null, o_.batch, true);

  CLI::App* convert = command("convert", "Convert to new lurvan, or Revert to old lurvan",
                              [this] { return convertLayout(); });
  convert->add_option("--to", o_.layout, "new or old")
      ->required()
      ->check(CLI::IsMember({"new", "old"}));
  addFiles(convert, o_.batch, true);
}

// The sheet commands on palette entries and rows.
void Tool::definePaletteCommands() {
  CLI::App* setEntry =
      command("set-entry", "one palette entry from #RRGGBB, on the sliders' 32 levels", [this] {
        return edit(document::setEntryOnLevels(static_cast<std::uint8_t>(o_.index),
                                               *sheet::parseHexColour(o_.colour)));
      });
  setEntry->add_option("INDEX", o_.index, "entry 0-255")
      ->required()
      ->check(CLI::Range(0, kLastEntry));
  setEntry->add_option("COLOUR", o_.colour, "#RRGGBB (quote it: a shell reads # as a comment)")
      ->required()
      ->check(kColour);
  addFiles(setEntry, o_.batch, true);

  CLI::App* copyEntry =
      command("copy-entry", "all four bytes of entry FROM over entry TO, as stored", [this] {
        return edit(document::copyEntry(static_cast<std::uint8_t>(o_.from),
                                        static_cast<std::uint8_t>(o_.to)));
      });
  copyEntry->add_option("FROM", o_.from, "entry 0-255")
      ->required()
      ->check(CLI::Range(0, kLastEntry));
  copyEntry->add_option("TO", o_.to, "entry 0-255")->required()->check(CLI::Range(0, kLastEntry));
  addFiles(copyEntry, o_.batch, true);

  CLI::App* copyRow =
      command("copy-row", "the 16 entries of palette row FROM over row TO, as stored",
              [this] { return edit(document::copyRow(o_.from, o_.to)); });
  copyRow->add_option("FROM", o_.from, "row 0-15")->required()->check(CLI::Range(0, kLastRow));
  copyRow->add_option("TO", o_.to, "row 0-15")->required()->check(CLI::Range(0, kLastRow));
  addFiles(copyRow, o_.batch, true);
}

// The window's Range tools that give the range's entries new colours.
void Tool::defineRecolourTools() {
  CLI::App* reverse = rangeTool("reverse", "Reverse: the range's colours in the opposite order",
                                [this] { return edit(document::reverse(selection())); });
  addFiles(reverse, o_.batch, true);

  CLI::App* hue = rangeTool("hue", "Hue shift: the range's hues turned, the greys kept",
                            [this] { return edit(document::hueShift(selection(), o_.degrees)); });
  hue->add_option("--degrees", o_.degrees, "-180 to 180, as the Hue slider")
      ->required()
      ->check(CLI::Range(-document::kHueShiftLimit, document::kHueShiftLimit));
  addFiles(hue, o_.batch, true);

  CLI::App* saturation =
      rangeTool("saturation", "Saturation: the range's colours toward full colour or grey",
                [this] { return edit(document::saturation(selection(), o_.amount)); });
  addAmount(saturation, o_.amount,
            "-100 (grey) to 100 (fully saturated), as the Saturation slider");
  addFiles(saturation, o_.batch, true);

  CLI::App* lightness =
      rangeTool("lightness", "Lightness: the range's colours toward white or black",
                [this] { return edit(document::lightness(selection(), o_.amount)); });
  addAmount(lightness, o_.amount, "-100 (black) to 100 (white), as the Lightness slider");
  addFiles(lightness, o_.batch, true);

  CLI::App* swapChannels = rangeTool(
      "swap-channels", "the range's red, green and blue swapped or rotated",
      [this] { return edit(document::swapChannels(selection(), kChannelOrders.at(o_.order))); });
  swapChannels
      ->add_option("--order", o_.order,
                   "the old channels the new red, green and blue are taken from: rbg, grb or bgr "
                   "swap two, gbr and brg rotate all three")
      ->required()
      ->check(CLI::IsMember(namesOf(kChannelOrders)));
  addFiles(swapChannels, o_.batch, true);

  CLI::App* gradient = rangeTool(
      "gradient", "Gradient: an even ramp from the range's first colour to its last", [this] {
        return edit(document::gradient(
            selection(), o_.oklab ? sheet::GradientSpace::OkLab : sheet::GradientSpace::Rgb));
      });
  gradient->add_flag("--oklab", o_.oklab, "Gradient in OKLab: even steps as the eye sees them");
  addFiles(gradient, o_.batch, true);

  CLI::App* sort =
      rangeTool("sort", "Sort by lightness or by hue: the range's colours in ascending order",
                [this] { return edit(document::sort(selection(), kSortKeys.at(o_.sortKey))); });
  sort->add_option("--by", o_.sortKey, "lightness or hue (greys first)")
      ->required()
      ->check(CLI::IsMember(namesOf(kSortKeys)));
  addFiles(sort, o_.batch, true);

  CLI::App* coloursFrom = rangeTool("colours-from",
                                    "Colours from picture: the range's entries take as many "
                                    "colours quantised from a picture, dark to light",
                                    [this] { return coloursFromPicture(); });
  coloursFrom->add_option("PICTURE", o_.palette, "a BMP, PNG or JPEG, of up to 16 million pixels")
      ->required();
  addFiles(coloursFrom, o_.batch, true);
}

// The window's Range tools that move entries: their colours, and for a swap their pixels too.
void Tool::defineEntryTools() {
  CLI::App* copyRange = rangeTool(
      "copy-range",
      "Copy range to T: the range's entries, all four bytes, to the entries from T on; those past "
      "255 are left out",
      [this] { return edit(document::copyRange(selection(), static_cast<std::uint8_t>(o_.to))); });
  copyRange->add_option("--to", o_.to, "entry 0-255")->required()->check(CLI::Range(0, kLastEntry));
  addFiles(copyRange, o_.batch, true);

  CLI::App* swapEntries = command("swap-entries",
                                  "Swap entries A and B: their colours exchanged and every pixel "
                                  "of one turned into the other, so the picture looks the same",
                                  [this] { return swapTwoEntries(); });
  swapEntries->add_option("A", o_.from, "entry 0-255")
      ->required()
      ->check(CLI::Range(0, kLastEntry));
  swapEntries->add_option("B", o_.to, "entry 0-255")->required()->check(CLI::Range(0, kLastEntry));
  addFiles(swapEntries, o_.batch, true);
}

void Tool::definePaletteFiles() {
  CLI::App* exporting =
      command("export", "the sheet's palette, or one row of it, as a palette file",
              [this] { return exportPalette(); });
  exporting->add_option("--row", o_.row, "palette row 0-15 (default: all 256 entries)")
      ->check(CLI::Range(0, kLastRow));
  exporting
      ->add_option(
          "--format", o_.format,
          palettefile::orList(palettefile::shortNames(true)) + " (default: by OUT's extension)")
      ->check(CLI::IsMember(palettefile::shortNames(true)));
  exporting
      ->add_option("-o,--output", o_.output,
                   "the palette file to write; - is standard output (give --format)")
      ->required();
  exporting->add_option("FILE", o_.file, "a sheet")->required();

  CLI::App* importing = command("import",
                                "a palette file's colours into the sheet, on the sliders' 32 "
                                "levels, the reserved bytes kept",
                                [this] { return importPalette(); });
  importing
      ->add_option("--row", o_.row,
                   "palette row 0-15 takes the first 16 colours (default: "
                   "the first 256 from entry 0)")
      ->check(CLI::Range(0, kLastRow));
  importing
      ->add_option("--rows", o_.rows,
                   "palette rows A-B (0-15) at once: from the same rows of a sheet or a whole "
                   "palette, else from the file's first colours; the sheets' steps are one group, "
                   "its id said on standard error (\"group 0123456789abcdef\") for undo --group")
      ->check(kRows)
      ->excludes("--row");
  importing->add_flag("--strict", o_.strict,
                      "fail, writing nothing, when the target has no room for all the file's "
                      "colours");
  importing
      ->add_option("PALETTE", o_.palette,
                   "any palette file: " + palettefile::orList(palettefile::shortNames(false)))
      ->required();
  addFiles(importing, o_.batch, true);
}

void Tool::defineMakeSheet() {
  CLI::App* make = command("make-sheet",
                           "a sheet from a 256x488 picture: an indexed BMP or PNG, or one of at "
                           "most 256 colours",
                           [this] { return makeSheets(); });
  make->add_option("PICTURE", o_.pictures,
                   "BMPs (1-, 2-, 4- or 8-bit, RLE, any header; 24- or 32-bit) or PNGs")
      ->required();
  make->add_option("-o,--output", o_.output,
                   "the sheet to write, or an existing folder to write NAME.bmp into for each "
                   "picture")
      ->required();
  make->add_flag("--force", o_.force, "replace files that exist already");
  addWait(make, o_.batch.wait);
}

void Tool::defineDemo() {
  CLI::App* demo =
      command("demo", "the two demo tools on a start directory", [this] { return runDemo(); });
  demo->require_subcommand(1);
  demoStandard_ = demo->add_subcommand(
      "standard", "Create default demo sprites: DIR/raw demo/*.bmp into DIR/release/");
  demoStandard_->add_option("DIR", o_.directory, "the start directory")->required();
  CLI::App* custom = demo->add_subcommand(
      "custom", "Custom demo sprite: DIR/demosprite.bmp with SHEET's header and palette");
  custom->add_option("DIR", o_.directory, "the start directory")->required();
  custom->add_option("SHEET", o_.file, "the sheet whose palette it takes")->required();
}

void Tool::defineHistory() {
  CLI::App* history =
      command("history", "the sheet's history as the window's History panel lists it",
              [this] { return showHistory(); });
  history->add_option("FILE", o_.file, "a sheet")->required();
  addWait(history, o_.batch.wait);

  CLI::App* undo = command("undo",
                           "undo the last steps of each sheet's history, or a group's step in each "
                           "sheet; status 1 when a sheet's step of the group is not its last",
                           [this] { return undoSteps(); });
  CLI::Option* steps =
      undo->add_option("--steps", o_.steps, "how many (default 1)")->check(CLI::PositiveNumber);
  undo->add_option("--group", o_.group,
                   "the step of the group import --rows named, in each sheet that still holds it "
                   "as its last step; the others are named with why")
      ->check(kGroup)
      ->excludes(steps);
  addFiles(undo, o_.batch, false);

  CLI::App* redo = command("redo", "redo undone steps of each sheet's history",
                           [this] { return moveSteps(redoSheet); });
  redo->add_option("--steps", o_.steps, "how many (default 1)")->check(CLI::PositiveNumber);
  addFiles(redo, o_.batch, false);
}

int Tool::usage(const std::string& message, const std::string& command) {
  err_ << toolMessage(message) << "Run '" << kName << (command.empty() ? "" : " " + command)
       << " --help' for more information.\n";
  return kExitUsage;
}

int Tool::fileFailure(const std::string& path, const std::exception& error) {
  err_ << toolMessage(path + ": " + reasonOf(error, path));
  return kExitFailure;
}

int Tool::run(const std::vector<std::string>& args) {
  const std::string first = args.size() > 1 ? args[1] : std::string();
  const bool named = !first.empty() && first.front() != '-';
  if (named && handlers_.count(first) == 0) return usage("unknown command '" + first + "'", "");
  if (const std::optional<int> status = parse(args, named ? first : std::string())) return *status;
  documentOptions_.lockWait = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double>(o_.batch.wait));
  const std::vector<CLI::App*> given = app_.get_subcommands();
  if (given.empty()) return usage("no command given", "");
  return handlers_.at(given.front()->get_name())();
}

std::optional<int> Tool::parse(const std::vector<std::string>& args, const std::string& named) {
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    if (!reversed.empty()) reversed.pop_back();
    app_.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    return app_.exit(e, out_, err_);
  } catch (const CLI::CallForAllHelp& e) {
    return app_.exit(e, out_, err_);
  } catch (const CLI::CallForVersion& e) {
    return app_.exit(e, out_, err_);
  } catch (const CLI::ParseError& e) {
    return usage(e.what(), named);
  }
  return std::nullopt;
}

int Tool::onFiles(const FileTask& task) {
  std::vector<std::string> paths;
  try {
    paths = expandPaths(o_.batch.files, in_);
  } catch (const InputProblem& problem) {
    return usage(problem.message, app_.get_subcommands().front()->get_name());
  }
  return runOnFiles(paths, o_.batch.jobs, documentOptions_, task, out_, err_) ? kExitSuccess
                                                                              : kExitFailure;
}

sheet::Selection Tool::selection() const { return parseRange(o_.range).selection; }

int Tool::previewRows() {
  const int portrait = o_.portraitRow.value_or(o_.spriteRow + kPortraitRowDistance);
  return edit(document::previewRows(o_.spriteRow, portrait, o_.oldLayout));
}

int Tool::convertLayout() {
  const bool toNew = o_.layout == "new";
  return edit([toNew](Worker& w) {
    return toNew ? document::convertToNewLayout(w.scratch) : document::revertToOldLayout(w.scratch);
  });
}

int Tool::swapTwoEntries() {
  // The window offers the swap only with two entries selected.
  if (o_.from == o_.to)
    return usage("A and B must be two different entries, not " + std::to_string(o_.from) + " twice",
                 "swap-entries");
  return edit(
      document::swapEntries(static_cast<std::uint8_t>(o_.from), static_cast<std::uint8_t>(o_.to)));
}

int Tool::edit(const document::SheetCommand& command, document::GroupId group) {
  return edit([&command](Worker&) { return command; }, group);
}

int Tool::edit(const std::function<document::SheetCommand(Worker&)>& command,
               document::GroupId group) {
  const bool dryRun = o_.batch.dryRun;
  return onFiles([&command, dryRun, group](Worker& w, const std::string& path) {
    return editSheet(w, path, command(w), dryRun, group);
  });
}

int Tool::moveSteps(FileReport (*move)(Worker&, const std::string&, std::size_t)) {
  return onFiles([move, steps = o_.steps](Worker& w, const std::string& path) {
    return move(w, path, steps);
  });
}

int Tool::undoSteps() {
  if (o_.group.empty()) return moveSteps(undoSheet);
  return onFiles([group = *document::parseGroupText(o_.group)](Worker& w, const std::string& path) {
    return undoGroupSheet(w, path, group);
  });
}

int Tool::showHistory() {
  Worker worker(documentOptions_);
  try {
    const FileReport report = listHistory(worker, o_.file);
    out_ << report.out;
    err_ << report.err;
  } catch (const std::exception& e) {
    return fileFailure(o_.file, e);
  }
  return kExitSuccess;
}

int Tool::writeInfo() {
  sheet::SheetBuffer buffer;
  sheet::SheetFile file(buffer);
  try {
    file.readWhole(o_.file);
  } catch (const std::exception& e) {
    return fileFailure(o_.file, e);
  }
  std::error_code ec;
  const std::uintmax_t length = fs::file_size(o_.file, ec);
  const std::uint64_t fileLength = ec ? static_cast<std::uint64_t>(buffer.bytesRead) : length;
  const std::string report =
      o_.json ? infoJson(o_.file, buffer, fileLength) : infoText(o_.file, buffer, fileLength);
  if (toStandardOutput(o_.output)) {
    out_ << report;
    return kExitSuccess;
  }
  // Never over the sheet the report is about.
  std::vector<sheet::FileIdentity> keep;
  if (const std::optional<sheet::FileIdentity> sheetFile = sheet::identityOf(o_.file))
    keep.push_back(*sheetFile);
  try {
    sheet::replaceFile(o_.output,
                       {reinterpret_cast<const std::uint8_t*>(report.data()), report.size()}, keep);
  } catch (const std::exception& e) {
    return fileFailure(o_.output, e);
  }
  return kExitSuccess;
}

int Tool::compareTeams() {
  std::vector<std::string> paths;
  try {
    paths = expandPaths(o_.batch.files, in_);
  } catch (const InputProblem& problem) {
    return usage(problem.message, "teams");
  }
  // Each vision once, in the order the reports list them.
  const auto asked = [this](colour::Vision vision) {
    return std::find_if(o_.visions.begin(), o_.visions.end(), [vision](const std::string& name) {
             return name == "all" || name == colour::visionKeyword(vision);
           }) != o_.visions.end();
  };
  std::vector<colour::Vision> visions;
  for (const colour::Vision vision : colour::kVisions)
    if (asked(vision)) visions.push_back(vision);

  if (o_.json) out_ << teamsJsonOpening(o_.threshold, visions);
  bool failed = false;
  sheet::SheetBuffer buffer;
  sheet::SheetFile file(buffer);
  for (std::size_t k = 0; k < paths.size(); ++k) {
    const std::string& path = paths[k];
    try {
      file.readWhole(path);
    } catch (const std::exception& e) {
      failed = true;
      fileFailure(path, e);
      if (o_.json) out_ << teamsJsonFailure(path, reasonOf(e, path), k == 0);
      continue;
    }
    const TeamsReport report = cli::compareTeams(buffer, visions, o_.threshold);
    failed = failed || !report.close.empty();
    out_ << (o_.json ? teamsJsonSheet(path, report, k == 0) : teamsText(path, report))
         << std::flush;
  }
  if (o_.json) out_ << teamsJsonClosing();
  return failed ? kExitFailure : kExitSuccess;
}

int Tool::exportPalette() {
  std::optional<palettefile::Format> format = o_.format
                                                  ? palettefile::formatFromName(*o_.format)
                                                  : palettefile::formatFromExtension(o_.output);
  if (!format || !palettefile::writable(*format))
    return usage("cannot tell the palette format from the name " + o_.output + ": give --format " +
                     palettefile::orList(palettefile::shortNames(true)),
                 "export");
  if (const palettefile::FormatInfo& info = palettefile::formatInfo(*format);
      info.maxColours < sheet::kPaletteEntries && !o_.row)
    return usage(std::string(info.title) + " holds at most " + std::to_string(info.maxColours) +
                     " colours: give --row to export one row",
                 "export");
  sheet::SheetBuffer buffer;
  sheet::SheetFile file(buffer);
  try {
    file.readWhole(o_.file);
  } catch (const std::exception& e) {
    return fileFailure(o_.file, e);
  }
  const std::vector<palettefile::Rgb> colours = exportColours(buffer, o_.row.value_or(-1));
  if (toStandardOutput(o_.output)) return exportToStandardOutput(*format, colours);
  // The palette file must not take the sheet's place: a writer replaces whatever OUT names.
  const std::optional<sheet::FileIdentity> sheetFile = sheet::identityOf(o_.file);
  if (sheetFile && sheet::identityOf(o_.output) == sheetFile) {
    err_ << toolMessage(o_.output + ": cannot export over the sheet it is read from");
    return kExitFailure;
  }
  try {
    palettefile::writePaletteFile(o_.output, *format, colours,
                                  palettefile::exportName(o_.file, o_.row.value_or(-1)));
  } catch (const std::exception& e) {
    err_ << toolMessage(e.what());
    return kExitFailure;
  }
  out_ << o_.file << ": " << colours.size() << " colours written to " << o_.output << " ("
       << palettefile::formatName(*format) << ")\n";
  return kExitSuccess;
}

int Tool::exportToStandardOutput(palettefile::Format format,
                                 const std::vector<palettefile::Rgb>& colours) {
  // The palette's bytes alone: no line about them, which would join them on standard output.
  try {
    const std::vector<std::uint8_t> bytes = palettefile::writePalette(
        format, colours, palettefile::exportName(o_.file, o_.row.value_or(-1)));
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    out_.flush();
  } catch (const std::exception& e) {
    err_ << toolMessage(std::string("Cannot export to standard output: ") + e.what());
    return kExitFailure;
  }
  if (!out_) {
    err_ << toolMessage("Cannot export to standard output: the write failed");
    return kExitFailure;
  }
  return kExitSuccess;
}

int Tool::importPalette() {
  palettefile::Palette palette;
  try {
    palette = palettefile::readPaletteFile(o_.palette);
  } catch (const std::exception& e) {
    err_ << toolMessage(e.what());
    return kExitFailure;
  }
  std::vector<sheet::DisplayColor> colours;
  for (const palettefile::Rgb& c : palette.colours)
    colours.push_back(sheet::joinChannels({c.red, c.green, c.blue}));
  const std::string name = fs::path(o_.palette).filename().string();
  palettefile::ImportTarget target{0, sheet::kPaletteEntries, 0, "the palette"};
  if (!o_.rows.empty()) {
    const Bounds rows = parseRows(o_.rows);
    target.first = static_cast<std::size_t>(rows.first) * sheet::kEntriesPerRow;
    target.room = static_cast<std::size_t>(rows.last - rows.first + 1) * sheet::kEntriesPerRow;
    // A file that holds those rows gives them from their own places, as one sheet to another;
    // a shorter one gives its first colours.
    if (colours.size() >= target.first + target.room) target.skip = target.first;
    target.name = rows.first == rows.last
                      ? "row " + std::to_string(rows.first)
                      : "rows " + std::to_string(rows.first) + "\u2013" + std::to_string(rows.last);
  } else if (o_.row) {
    target = {static_cast<std::size_t>(*o_.row) * sheet::kEntriesPerRow, sheet::kEntriesPerRow, 0,
              "row " + std::to_string(*o_.row)};
  }
  const std::string note = palettefile::importNote(palette, target);
  if (const palettefile::ImportFit fit = palettefile::importFit(colours.size(), target);
      o_.strict && fit.dropped > 0) {
    err_ << toolMessage(name + ": " + std::to_string(colours.size()) + " colours, " + target.name +
                        " has room for " + std::to_string(fit.used) +
                        ": --strict refuses to drop " + std::to_string(fit.dropped) +
                        ", nothing written");
    return kExitFailure;
  }
  // Said once, before the sheets: it is the same for each.
  if (!note.empty()) err_ << toolMessage(name + ": " + note);
  if (!o_.rows.empty()) {
    colours.erase(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(target.skip));
    // The sheets' steps are one group, undone as one by `undo --group`; its id is said before
    // the sheets, so that a run cut short can be undone too.
    const document::GroupId group = o_.batch.dryRun ? 0 : document::newGroupId();
    if (group != 0) err_ << toolMessage("group " + document::groupText(group)) << std::flush;
    return edit(document::placeColours(colours, static_cast<std::uint8_t>(target.first),
                                       target.room, "Import " + name + " into " + target.name),
                group);
  }
  return edit(document::importPalette(colours, o_.row.value_or(-1), name));
}

int Tool::coloursFromPicture() {
  const sheet::Selection entries = selection();
  std::vector<sheet::DisplayColor> colours;
  try {
    colours = picture::coloursFromPictureFile(o_.palette, entries.size());
  } catch (const picture::PictureError& e) {
    err_ << toolMessage(o_.palette + ": " + e.reason());
    return kExitFailure;
  } catch (const std::exception& e) {
    return fileFailure(o_.palette, e);
  }
  return edit(document::coloursFromPicture(entries, std::move(colours),
                                           fs::path(o_.palette).filename().string()));
}

int Tool::makeSheets() {
  std::error_code ec;
  const bool intoFolder = fs::is_directory(o_.output, ec);
  if (o_.pictures.size() > 1 && !intoFolder)
    return usage(
        "several pictures need -o to name an existing folder, which " + o_.output + " is not",
        "make-sheet");
  sheet::SheetBuffer buffer;
  document::SheetDocument document(buffer, documentOptions_);
  // Each sheet made so far, with the picture it was made from.
  std::map<std::string, std::string> made;
  bool failed = false;
  for (const std::string& picture : o_.pictures) {
    const std::string target =
        intoFolder ? (fs::path(o_.output) / fs::path(picture).stem()).string() + ".bmp" : o_.output;
    const std::string key = fs::weakly_canonical(target, ec).string();
    if (const auto earlier = made.find(key); earlier != made.end()) {
      err_ << toolMessage(picture + ": its sheet " + target +
                          " would replace the one just made from " + earlier->second);
      failed = true;
      continue;
    }
    if (makeSheet(document, picture, target))
      made.emplace(key, picture);
    else
      failed = true;
  }
  return failed ? kExitFailure : kExitSuccess;
}

bool Tool::makeSheet(document::SheetDocument& document, const std::string& picture,
                     const std::string& target) {
  try {
    const picture::Picture read = picture::readPictureFile(picture);
    // Never over the picture itself, --force or not.
    std::vector<sheet::FileIdentity> keep;
    if (const std::optional<sheet::FileIdentity> source = sheet::identityOf(picture))
      keep.push_back(*source);
    document.create(target, picture::sheetBytes(read), picture::madeFromRow(picture),
                    o_.force ? document::SheetDocument::Creation::Replace
                             : document::SheetDocument::Creation::New,
                    keep);
    out_ << picture << ": made " << target << "\n";
    for (const std::string& note : read.notes) err_ << toolMessage(picture + ": " + note);
    if (!document.journalProblem().empty())
      err_ << toolMessage(target + ": " + document.journalProblem());
    return true;
  } catch (const picture::PictureError& e) {
    err_ << toolMessage(picture + ": " + e.reason());
  } catch (const sheet::FileError& e) {
    // The error names its own file, the picture or the sheet.
    std::string text = e.what();
    if (e.path() == target && e.code() == EEXIST)
      text = target + " exists already: --force replaces it";
    else if (text.rfind("Cannot ", 0) == 0)
      text[0] = 'c';
    err_ << toolMessage(picture + ": " + text);
  } catch (const std::exception& e) {
    err_ << toolMessage(picture + ": " + e.what());
  }
  return false;
}

int Tool::runDemo() {
  sheet::SheetBuffer sheetBuffer;
  sheet::SheetBuffer newSheetBuffer;
  demo::DemoSprites tools(sheetBuffer, newSheetBuffer);
  try {
    if (demoStandard_->parsed()) {
      tools.standardClick(o_.directory);
      return kExitSuccess;
    }
    sheet::SheetFile file(sheetBuffer);
    try {
      file.readWhole(o_.file);
    } catch (const std::exception& e) {
      return fileFailure(o_.file, e);
    }
    tools.setOpenSheet(o_.file);
    tools.CustomClick(o_.directory);
    out_ << (fs::path(o_.directory) / "demosprite.bmp").string() << ": written\n";
  } catch (const std::exception& e) {
    err_ << toolMessage(e.what());
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  Tool tool(in, out, err);
  return tool.run(args);
}

}  // namespace cli
